// The work filter over the staged orders of the profile, and the totals of
// pending work per profile.
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "erp/totalizacoes_sql.h"
#include "integration/integracao.h"
#include "log/notificacoes.h"
#include "platform/app_dir.h"
#include "platform/main_thread.h"

namespace norvik {
namespace {
// Keeps only orders whose sales order number starts with EC.
const QString kEC = " AND (NUM_PEDVENDA_PE LIKE 'EC%') ";
// Keeps orders that have at least one ITENSPV item whose SIT_IT and STATUS_IT are both not 'C';
// through COALESCE, a null value counts as not 'C'.
const QString kItens =
    " AND (SELECT COUNT(*) FROM ITENSPV I WHERE ((COALESCE(I.SIT_IT,'') <> 'C') AND "
    "(COALESCE(I.STATUS_IT,'') <> 'C')) AND I.PEDIDO_IT = E.NUM_PEDVENDA_PE ) > 0 ";
// Excludes four closed marketplace statuses. kAberto6 also excludes TO_RETURN and IN_CANCEL. A
// null status becomes '' and so counts as open.
const QString kAberto4 =
    " AND (COALESCE(STATUS_ECOMMERCE_PE, '') NOT IN ('CANCELLED', 'COMPLETED', 'SHIPPED', "
    "'TO_CONFIRM_RECEIVE')) ";
const QString kAberto6 =
    " AND (COALESCE(STATUS_ECOMMERCE_PE, '') NOT IN ('CANCELLED', 'COMPLETED', 'SHIPPED', "
    "'TO_CONFIRM_RECEIVE','TO_RETURN','IN_CANCEL')) ";
// For Shein, steps match the status codes '1' or '2' instead of the open-status lists.
const QString kShein1 = " AND (COALESCE(STATUS_ECOMMERCE_PE, '') IN ('1' )) ";
const QString kShein2 = " AND (COALESCE(STATUS_ECOMMERCE_PE, '') IN ('2' )) ";
const QString kPronta = " AND ETIQ_STATUS_PE = 'READY' ";

// The copy of the last totals statement, beside the executable; the folder
// is created when missing. Main thread only; failures are silent.
void GravarCopiaSQL(const QString& texto) {
  QDir().mkpath(AppPath("SQL"));
  QFile file(AppPath("SQL/Monitor_sqlTotalizarPedidos.sql"));
  // Truncate keeps a shorter statement from leaving the tail of the previous one; if the file
  // cannot be opened, nothing is written or reported.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(texto.toUtf8());
}
}  // namespace

// Builds a step's order selection as a list of SQL fragments that callers join with newlines.
// Every fragment after the WHERE begins with AND, so FiltrarPedidos can append more. The first
// fragment caps the rows at FLimitePedidosConsultas with FIRST and adds the order's situation
// description and the number of its first sale NF-e.
QStringList TIntegracao::SQLPedidos(TPasso pPasso) const {
  QStringList sql{
      "SELECT FIRST " + QString::number(FLimitePedidosConsultas) +
          " E.*, (SELECT * FROM SITUACAO_PEDIDO_DESC( (SELECT * FROM "
          "SITUACAO_PEDIDO(E.NUM_PEDVENDA_PE) ) )) SIT_ZPX, ",
      " (SELECT FIRST 1 N.DOCTO_NS NFE FROM NOTASAI_PEDVEND NP INNER JOIN NOTASAI N ON N.DOCTO_NS "
      "= NP.NUMNOTA_NP AND N.SERIE_NS = NP.SERIENOTA_NP AND N.FILIAL_NS = NP.FILIAL_NP AND "
      "N.TPNOTA_NS = 'V' ",
      "   WHERE NP.NUMPED_NP = E.NUM_PEDVENDA_PE) NFE ",
      "FROM E_PEDIDOS E INNER JOIN E_PERFIL_INTEGRACAO P ON P.ID_PI = E.ID_PERFIL_INTEGRACAO_PE "
      "where ID_PERFIL_INTEGRACAO_PE = " +
          QString::number(FPerfilIntegracao)};
  const bool shein = FIntegrador == itShein;
  switch (pPasso) {
    case TPasso::EnviarDadosNFe:
      sql << kEC << " AND (COALESCE(NF_ENVIADA_PE,'N') = 'N') ";
      // For NF-e sending, Shein needs status '1'. Mercado Livre only excludes cancelled or invalid
      // orders, compared in upper case. Every other integrator needs an open status.
      if (shein)
        sql << kShein1;
      else if (FIntegrador == itMercadoLivre)
        sql << " AND (COALESCE(UPPER(STATUS_ECOMMERCE_PE), '') NOT IN ('CANCELLED', 'INVALID')) ";
      else
        sql << kAberto4;
      sql << kItens;
      break;
    case TPasso::GerarRastreio:
      // Picks orders whose label status is NEW or FAILED (null counts as NEW) and that have no
      // tracking number, or have one with first destination class SELLER, or have a failed label.
      sql << " AND (COALESCE(ETIQ_STATUS_PE,'NEW') IN ('NEW','FAILED') )" << kEC
          << " AND ( ((TRACKING_NUMBER_PE = '') OR (TRACKING_NUMBER_PE IS NULL)) OR "
             "((TRACKING_NUMBER_PE <> '') AND (PRIM_COD_CLASS_DEST_PE = 'SELLER')) OR    "
             "(COALESCE(ETIQ_STATUS_PE,'NEW') = 'FAILED') ) ";
      if (!shein) sql << kAberto4;
      sql << kItens;
      break;
    case TPasso::AtualizarRastreio:
      // For Mercado Livre, the label must be neither shipped nor printed and have no content. For
      // the others, it must not be CANT_PRINT, and must be either not READY or READY with empty
      // content.
      if (FIntegrador == itMercadoLivre)
        sql << " AND ( ((E.ETIQ_STATUS_PE <> 'shipped' ) AND (E.ETIQ_STATUS_PE <> 'printed' )) "
               "AND (COALESCE(ETIQ_CONTEUDO_PE,'') = '') ) ";
      else
        sql << " AND ( (COALESCE(ETIQ_STATUS_PE,'NEW') <> 'CANT_PRINT') AND "
               "((COALESCE(ETIQ_STATUS_PE,'NEW') <> 'READY') OR ((COALESCE(ETIQ_STATUS_PE,'NEW') "
               "= 'READY') AND (COALESCE(OCTET_LENGTH(ETIQ_CONTEUDO_PE),0) = 0) ))) ";
      // Also keeps only orders synced within the last 35 days.
      sql << kEC << (shein ? kShein1 : kAberto6)
          << " AND (CAST(E.DATA_SINC_PE AS DATE) > DATEADD(-35 DAY TO CURRENT_DATE)) " << kItens;
      break;
    case TPasso::SalvarEtiquetas:
      sql << kPronta;
      if (!shein) sql << kAberto4;
      sql << kItens;
      break;
    // The customer-data step only needs a customer code; it adds no EC, item or status filter.
    case TPasso::AtualizarDadosCliente:
      sql << " AND COD_CLI_PE > 0 ";
      break;
    case TPasso::AgendarEnvio:
      sql << kPronta;
      if (shein) sql << kShein2;
      sql << kItens;
      break;
    case TPasso::FiltrarPedidos:
      break;
  }
  return sql;
}

void TIntegracao::FiltrarPedidos(TDataSet& pQuery, TPasso pPasso) {
  // The dataset is closed before it is reopened with the new statement.
  pQuery.Close();
  QStringList sql = SQLPedidos(pPasso);
  switch (pPasso) {
    case TPasso::FiltrarPedidos:
      // Plain filtering lists only orders not yet turned into a sales order. It has no ID paging
      // and no ORDER BY.
      sql << " AND (COALESCE(NUM_PEDVENDA_PE, '') = '') ";
      break;
    case TPasso::GerarRastreio:
    case TPasso::AtualizarRastreio:
      // The tracking steps need the NF-e to have been sent, or a profile that does not send NF-e;
      // a null ENVIAR_NFE_PI counts as sending.
      sql << " AND ((NF_ENVIADA_PE = 'S') OR (COALESCE(P.ENVIAR_NFE_PI, 'S') = 'N')) ";
      break;
    case TPasso::EnviarDadosNFe:
      sql << " AND (NF_AUTORIZADA_ENVIO_PE = 'S') ";
      break;
    default:
      break;
  }
  if (pPasso == TPasso::FiltrarPedidos) {
    pQuery.Open(FConnection, sql.join('\n'));
    return;
  }
  // A fulfilment step's selection starts after the last order the previous
  // full one held, so orders that keep failing never keep the others from
  // their turn; a selection that was not full starts over next time.
  int& depois = FSeguintePasso[{FPerfilIntegracao, pPasso}];
  sql << " AND (E.ID_PE > " + QString::number(depois) + ") ORDER BY E.ID_PE";
  pQuery.Open(FConnection, sql.join('\n'));
  // Rows are ordered by ID_PE, so the last row holds the highest ID. With a limit of 50, a full
  // page whose last ID_PE is 180 stores 180, and the next run starts after it; a run that returns
  // 12 rows stores 0.
  depois = pQuery.RecordCount() >= FLimitePedidosConsultas
               ? pQuery.Value(pQuery.RecordCount() - 1, "ID_PE").toInt()
               : 0;
}

// Reads one totals row for the profile and, when pNotificar is set and work is pending, posts a
// notification. Any std::exception is logged, and the totals read so far are returned; these are
// the defaults if the query failed.
TTotaisPedidos TIntegracao::TotalizarPedidos(const QSqlDatabase& pConnection, int pPerfil,
                                             bool pNotificar) {
  TTotaisPedidos totais;
  try {
    const QString texto = SQLTotaisPedidos(pPerfil);
    // The lambda holds its own copy of the statement, and GravarCopiaSQL runs on the main thread
    // as it requires.
    PostToMain([texto] { GravarCopiaSQL(texto); });

    QSqlQuery q = ExecSql(pConnection, texto);
    // With no row, the default totals are returned and no notification is sent.
    if (!q.next()) return totais;
    totais = LerLinhaTotais(q, pPerfil);
    if (pNotificar && (totais.QtdeNaoFaturados > 0 || totais.QtdeImportadosErro > 0 ||
                       totais.EtiqNaoImpressa > 0)) {
      const QVariant descricao = q.value("DESCRICAO_PI");
      // The description column is only needed when a notification is due. Its absence is thrown
      // and ends up in the log, but the totals already read are still returned.
      if (!descricao.isValid()) throw Erro("Field 'DESCRICAO_PI' not found");
      const QString mensagem =
          "- Pedidos importados ainda não faturados: " + QString::number(totais.QtdeNaoFaturados) +
          "\r" + "- Pedidos importados com erro: " + QString::number(totais.QtdeImportadosErro) +
          "\r" + "- Pedidos para imprimir etiqueta: " + QString::number(totais.EtiqNaoImpressa);
      // The parameter defaults to "S", so notifications are shown unless it is set to something
      // else.
      if (getParam(pConnection, "NORVIK_MP", "EXIBIR_NOTIFICACOES", "S") == "S")
        AdicionarNotificacao(descricao.toString(), mensagem, tnMensagem);
    }
  } catch (const std::exception& e) {
    AddLogThread("Totalizar Pedidos: " + MessageOf(e));
  }
  return totais;
}

}  // namespace norvik
