// Profile selection and validation, the profile group, ERP lookups.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>

#include "common/error.h"
#include "common/sql.h"
#include "config/erp_connections.h"
#include "config/firebird.h"
#include "config/erp_parameters.h"
#include "config/http_client.h"
#include "erp/staging.h"
#include "integration/integracao.h"
#include "integration/marketplace.h"
#include "platform/main_thread.h"

namespace norvik {
namespace {
// Parses a whole number after trimming and throws Erro instead of falling back to zero, e.g. " 45
// " gives 45 and "4.5" throws.
int WholeNumber(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok) throw Erro("'" + text + "' is not a valid integer value");
  return n;
}
}  // namespace

// Always the same value: midnight of 1 January 2000.
QDateTime ExpiracaoZerada() {
  return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

// FTokens points at profile 0's token slot until a profile is selected. One marketplace object is
// made for id 0 and for each listed integrator.
TIntegracao::TIntegracao()
    : FTokens(&FTokensPerfis[0]), FIdHttp(std::make_unique<HttpClient>()) {
  for (int integrador :
       {0, int(itSkyHub), int(itMercadoLivre), int(itShopee), int(itShein), int(itTiktok)})
    FMarketplaces[integrador] = CriarMarketplace(integrador, *this);
}

TIntegracao::~TIntegracao() = default;

// Clears every profile field when the profile row doesn't exist. The two flags get the defaults N
// and S, and the group goes to 0, which rebuilds the group list unless the group was 0 already.
void TIntegracao::ResetarPerfil() {
  FIntegrador = 0;
  FDescricao.clear();
  FIdTabPrecosPadrao = FIdPrazoPadrao = FIdRepresPadrao = FIdTranspPadrao = 0;
  FNiveisEnvioProd = FFilialPedido = 0;
  FTokenAcesso.clear();
  FSenhaAcesso.clear();
  FDocumentoAcesso.clear();
  FConta.clear();
  FLogistic.clear();
  FTipoEtiqueta.clear();
  FDtAlterPedVenda = FDtAlterPedVendaCanc = FDtUltSincProduto = QDateTime();
  FDtUltSincPagamento = FDtUltSincDevolucoes = QDateTime();
  FIncEstoquePadrao = 0;
  FTipoFretePadrao = 0;
  FDesctoNaoDestacNFPedido = QStringLiteral("N");
  FEnviarNFe = QStringLiteral("S");
  SetGrupo(0);
}

// Loads the selected profile's row and resolves the default payment term and price table codes to
// their ids, or 0 when none matches. The order branch resolves to its CGC, or '*' when the branch
// number is 100 or more.
void TIntegracao::CarregarPerfil() {
  QStringList sql{
      "SELECT ID_PI, ID_INTEGRACAO_PI, DESCRICAO_PI, DTALTER_PEDVENDA_PI, "
      "DATA_ULT_SINC_PRODUTOS_PI, NIVEIS_ENVIO_PROD_PI, ID_REPRES_PADRAO_PI, ",
      "    COALESCE((SELECT PP.ID_PP FROM PRAZOPAGTO PP WHERE PP.COD_PP = "
      "COD_PRAZO_PADRAO_PI),0) ID_PRAZO_PAGTO, COD_PRAZO_PADRAO_PI, ",
      "    COALESCE((SELECT TP.ID_TP FROM TABELA_PRECOS TP WHERE TP.COD_TP = "
      "COD_TAB_PRECO_PADRAO_PI),0) ID_TAB_PRECO, COD_TAB_PRECO_PADRAO_PI, ",
      "    TOKEN_ACESSO_PI, SENHA_ACESSO_PI, STATUS_PI, ID_TRANSP_PADRAO_PI, FILIAL_PEDVENDA_PI, "
      "DT_ULT_SINC_PAGAMENTO_PI, CONTA_PI, LOGISTIC_PI, DT_ULT_SINC_DEVOLUCOES_PI, "
      "ENVIAR_NFE_PI, ",
      "    DESCTO_N_DESTAC_NF_PI, GRUPO_PERFIL_PI, INC_ESTOQUE_PADRAO_PI, "
      "DTALTER_PEDVENDA_CANC_PI, TIPO_FRETE_PADRAO_PI, COALESCE(ETIQ_TIPO_PI, '') ETIQ_TIPO_PI, ",
      "    IIF(FILIAL_PEDVENDA_PI < 100,(SELECT F.CGC_FI FROM FILIAL F WHERE F.COD_FI = "
      "FILIAL_PEDVENDA_PI),'*') AS DOCUMENTO_FILIAL "};
  // With unified stock, the shipping level comes from the profile's group (2 when the group
  // doesn't set it) instead of from the profile's own column.
  if (FEstoqueUnificado)
    sql << "    , (SELECT COALESCE(G.NIVEL_ENVIO_PROD_GP, 2) FROM E_GRUPO_PERFIL G WHERE G.ID_GP = "
           "GRUPO_PERFIL_PI) NIVEL_GRUPO";
  sql << "FROM E_PERFIL_INTEGRACAO";
  // The id is spliced into the text as a quoted number, and only an int can reach it.
  sql << "WHERE ID_PI = '" + QString::number(FPerfilIntegracao) + "'";

  QSqlQuery q = ExecSql(FConnection, sql.join('\n'));
  if (!q.next()) {
    ResetarPerfil();
    return;
  }
  FIntegrador = IntOf(q, "ID_INTEGRACAO_PI");
  FDescricao = TextOf(q, "DESCRICAO_PI");
  FIdTabPrecosPadrao = IntOf(q, "ID_TAB_PRECO");
  FIdPrazoPadrao = IntOf(q, "ID_PRAZO_PAGTO");
  FIdRepresPadrao = IntOf(q, "ID_REPRES_PADRAO_PI");
  FNiveisEnvioProd = IntOf(q, FEstoqueUnificado ? "NIVEL_GRUPO" : "NIVEIS_ENVIO_PROD_PI");
  FIdTranspPadrao = IntOf(q, "ID_TRANSP_PADRAO_PI");
  FFilialPedido = IntOf(q, "FILIAL_PEDVENDA_PI");
  FTokenAcesso = TextOf(q, "TOKEN_ACESSO_PI");
  FSenhaAcesso = TextOf(q, "SENHA_ACESSO_PI");
  FDocumentoAcesso = TextOf(q, "DOCUMENTO_FILIAL");
  FDtAlterPedVenda = DateOf(q, "DTALTER_PEDVENDA_PI");
  FDtAlterPedVendaCanc = DateOf(q, "DTALTER_PEDVENDA_CANC_PI");
  FDtUltSincProduto = DateOf(q, "DATA_ULT_SINC_PRODUTOS_PI");
  FDtUltSincPagamento = DateOf(q, "DT_ULT_SINC_PAGAMENTO_PI");
  FDtUltSincDevolucoes = DateOf(q, "DT_ULT_SINC_DEVOLUCOES_PI");
  FConta = TextOf(q, "CONTA_PI");
  FLogistic = TextOf(q, "LOGISTIC_PI");
  FDesctoNaoDestacNFPedido = TextOf(q, "DESCTO_N_DESTAC_NF_PI");
  const int grupo = IntOf(q, "GRUPO_PERFIL_PI");
  FIncEstoquePadrao = IntOf(q, "INC_ESTOQUE_PADRAO_PI");
  FTipoFretePadrao = IntOf(q, "TIPO_FRETE_PADRAO_PI");
  FTipoEtiqueta = TextOf(q, "ETIQ_TIPO_PI");
  FEnviarNFe = TextOf(q, "ENVIAR_NFE_PI");
  q.finish();
  // The group is applied last, after the query is finished. It rebuilds the group's profile list
  // only when the group changed.
  SetGrupo(grupo);
}

// Each missing setting is logged and marks the profile invalid, and the checks go on so every
// problem is reported in one pass. It never sets FPerfilValido back to true; that is left to
// SetPerfilIntegracao.
void TIntegracao::ValidarPerfil() {
  auto check = [this](bool failed, const char* message) {
    if (!failed) return;
    AddLogThread(QString::fromUtf8(message));
    FPerfilValido = false;
  };
  check(FIntegrador == 0, "O Integrador não foi definido para o Perfil selecionado.");
  check(FIdTabPrecosPadrao == 0,
        "A Tabela de Preços padrão não foi definida para o Perfil selecionado.");
  check(FIdPrazoPadrao == 0,
        "O Prazo de Pagamento padrão não foi definido para o Perfil selecionado.");
  check(FIdRepresPadrao == 0, "O Representante padrão não foi definido para o Perfil selecionado.");
  // A Shopee profile without a shipping level gets level 2 rather than failing the check.
  if (FIntegrador == itShopee && FNiveisEnvioProd == 0) FNiveisEnvioProd = 2;
  check(FIdTranspPadrao == 0,
        "A Transportadora padrão não foi definida para o Perfil selecionado.");
  check(FFilialPedido == 0,
        "A Filial de Pedido padrão não foi definida para o Perfil selecionado.");
  check(FTokenAcesso.isEmpty(), "O Token de Acesso não foi definido para o Perfil selecionado.");
  check(FSenhaAcesso.isEmpty(), "A Senha de Acesso não foi definida para o Perfil selecionado.");
  check(FDocumentoAcesso.isEmpty(),
        "O Documento de Acesso não foi definido para o Perfil selecionado.");
  check(FLogistic.isEmpty() && FIntegrador == itShopee,
        "O Canal de Transporte não foi definido para o Perfil selecionado.");
  check(FEstoqueUnificado && FGrupo == 0,
        "O Grupo do Perfil não foi definido para o Perfil selecionado.");
}

// The ERP parameters are read first because CarregarPerfil uses FEstoqueUnificado. If one can't be
// read, the previous profile id and token slot stay in place. The slot is switched before
// ConferirCredenciais compares the loaded credentials, and any exception marks the profile
// invalid.
void TIntegracao::SetPerfilIntegracao(int Value) {
  FPerfilValido = true;
  try {
    FProdEstoqueMov = getParam(FConnection, "PROD_ESTOQUE", "PROD_ESTOQUE_MOV", "") == "S";
    FEstoqueUnificado = getParam(FConnection, "NORVIK_MP", "ESTOQUE_UNIFICADO", "N") == "S";
    // A limit below 1 becomes 1, while non-numeric text throws and invalidates the profile.
    FLimitePedidosConsultas = std::max(
        1, WholeNumber(getParam(FConnection, "NORVIK_MP", "LIMITE_PEDIDOS_CONSULTAS", "30")));
    // The profile finds its own tokens as it left them.
    FPerfilIntegracao = Value;
    FTokens = &FTokensPerfis[Value];
    CarregarPerfil();
    ConferirCredenciais();
    ValidarPerfil();
    // A profile that has never synced products starts from midnight of 1 January 2010.
    if (!FDtUltSincProduto.isValid()) FDtUltSincProduto = QDateTime(QDate(2010, 1, 1), QTime(0, 0));
  } catch (const std::exception& e) {
    FPerfilValido = false;
    AddLogThread("Perfil Invalido: " + MessageOf(e));
    AddLog(TOperacaoLog::SelecionarPerfil, "", TTipoLog::Erro, MessageOf(e));
  }
}

// Drops the tokens kept for a profile when its access token, password or branch document differ
// from those hashed when the slot was last reset. Only a SHA-256 of the three, joined by newlines,
// is kept for the comparison.
void TIntegracao::ConferirCredenciais() {
  const QByteArray credenciais = QCryptographicHash::hash(
      QStringList{FTokenAcesso, FSenhaAcesso, FDocumentoAcesso}.join('\n').toUtf8(),
      QCryptographicHash::Sha256);
  if (FTokens->Credenciais == credenciais) return;
  *FTokens = TTokensPerfil{};
  FTokens->Credenciais = credenciais;
}

// Setting the same group again does nothing; a new group reloads its list of active profiles.
void TIntegracao::SetGrupo(int Value) {
  if (Value == FGrupo) return;
  FGrupo = Value;
  FListaPerfisGrupo.clear();
  for (const TPerfilAtivo& perfil : PerfisAtivos(FConnection, Value))
    FListaPerfisGrupo.push_back({perfil.Id, perfil.Descricao});
}

// Without an order change date there is no start for the order search, so importing stops with a
// message naming the marketplace.
bool TIntegracao::TemCheckpoint(const QString& marketplace) {
  if (FDtAlterPedVenda.isValid()) return true;
  AddLogThread(
      "É necessário configurar a Data de Alteração de Pedidos no Perfil de Integração com a data "
      "de início de monitoramento dos pedidos " +
      marketplace);
  return false;
}

// The profile's own label type wins over the marketplace default.
QString TIntegracao::GetTipoEtiqueta() const {
  if (!FTipoEtiqueta.isEmpty()) return FTipoEtiqueta;
  return Marketplace().TipoEtiquetaPadrao();
}

// The lookup runs inside CallOnMain. If it still fails after the retry, the error is logged first
// and then thrown as an Erro naming the section and parameter.
QString TIntegracao::getParam(const QSqlDatabase& pConexao, const QString& Secao,
                              const QString& Param, const QString& Default) {
  QString result = Default;
  QString erro;
  // A connection belongs to the thread that opened it: on the main thread the
  // lookup uses the caller's connection when it is the main thread's own, and
  // the main ERP connection otherwise.
  const bool daThreadPrincipal =
      pConexao.isValid() && pConexao.driver()->thread() == QCoreApplication::instance()->thread();
  CallOnMain([&] {
    const auto ler = [&] {
      const QSqlDatabase db =
          daThreadPrincipal ? pConexao : QSqlDatabase::database(ErpConnections::kConZPX, false);
      result = getParameter(db, Secao, Param, Default);
    };
    try {
      ler();
      return;
    } catch (const std::exception& e) {
      erro = MessageOf(e);
    }
    // A failure on the caller's own main-thread connection is not retried by reopening the main
    // connection.
    if (daThreadPrincipal) return;
    // The main connection outlives the workers' own: after a server restart
    // it is broken until opened again.
    try {
      ReabrirFirebird(ErpConnections::kConZPX);
      ler();
      erro.clear();
    } catch (const std::exception& e) {
      erro += "; ao reabrir a conexão principal: " + MessageOf(e);
    }
  });
  // A parameter that can't be read is never taken as its default: the work
  // that needed it fails and says why.
  if (!erro.isEmpty()) {
    AddLogThread("Get Param: " + erro);
    throw Erro("Não foi possível ler o parâmetro " + Secao + "/" + Param + " do ERP: " + erro);
  }
  return result;
}

qint64 TIntegracao::getNewGen(const QString& NomeGenerator, const QSqlDatabase& pConexao) {
  return getNewGenerator(NomeGenerator, pConexao);
}

// Returns 0 when no price table has the code.
int TIntegracao::getIdTabPrecos(const QString& pCodigo) {
  QSqlQuery q = ExecSql(FConnection, "select ID_TP from TABELA_PRECOS where COD_TP = :CODIGO",
                        {{":CODIGO", pCodigo}});
  return q.next() ? q.value(0).toInt() : 0;
}

// Returns 0 when no payment term has the code.
int TIntegracao::getIdTabPrazo(const QString& pCodigo) {
  QSqlQuery q = ExecSql(FConnection, "select ID_PP from PRAZOPAGTO where COD_PP = :CODIGO",
                        {{":CODIGO", pCodigo}});
  return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace norvik
