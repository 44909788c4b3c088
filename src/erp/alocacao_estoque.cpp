/*
 * Records the stock effect of one order item in the ERP database. AllocateStagedItem first takes
 * quantity from reserved items of orders whose number starts with EPE, and sends the rest to
 * MovimentacaoEstoque. The profile's ProdEstoqueMov decides the path there. InserirMovEstoque
 * writes output rows for the item, or one per kit component. SaidaPorDocumento draws the quantity
 * from entry documents through ConsumirDocumentos. Each path appends entries to the
 * TListaItemOrigem it is given. Reductions of reservations and documents are guarded updates that
 * raise Erro when another connection changed the figures, so the order is retried on a later pass.
 */
#include "erp/alocacao_estoque.h"

#include <QDateTime>
#include <algorithm>

#include "common/error.h"
#include "erp/estoque_sql.h"

namespace norvik {

namespace {

// One row of PRODUTO_KIT: the component's product, Padron and size.
struct TComponenteKit {
  QString Prod, Padron, Tamanho;
};

std::vector<TComponenteKit> ComponentesKit(TComandosErp& pComandos, const QString& pProd,
                                           const QString& pPadron, const QString& pTamanho) {
  QSqlQuery& query = pComandos.Exec(QStringLiteral("SELECT K.PRODUTO_KT, K.PADRONIZ_KT, K.TAM_KT\n"
                                                   "FROM PRODUTO_KIT K\n"
                                                   "WHERE K.ID_PRODUTO_KT = :PRODUTO AND "
                                                   "K.ID_PADRONIZ_KT = :PADRONIZ"),
                                    {{":PRODUTO", pProd}, {":PADRONIZ", pPadron}});
  std::vector<TComponenteKit> componentes;
  while (query.next()) {
    // A component size of "*" takes the size of the kit being sold, so one kit row serves every
    // size.
    const QString tam = query.value(2).toString();
    componentes.push_back({query.value(0).toString(), query.value(1).toString(),
                           tam == QLatin1String("*") ? pTamanho : tam});
  }
  return componentes;
}

// One output row of PROD_ESTOQUE_MOV.
void GravarSaida(TComandosErp& pComandos, const TPerfilPedido& pPerfil, int pQtde,
                 const QString& pProd, const QString& pPadron, const QString& pMarca,
                 const QString& pNumeracao, const QString& pNumPedido, int pCodEstoque) {
  // The row code comes from the PROD_ESTOQUE_MOV_CODIGO generator. QTPEND_MV and PRECO_MV start at
  // 0. CODENT holds the entry document only when ProdEstoqueMov is set; otherwise it is written as
  // a null int.
  pComandos.Exec(
      QStringLiteral(
          "INSERT INTO PROD_ESTOQUE_MOV(CODIGO_MV, DOCTO_MV, DATA_MV, ENTSAI_MV, OBS_MV, PROD_MV, "
          "PADRON_MV, MARCA_MV, FILIAL_MV, NUMERACAO_MV, GRADE_MV, CODENT_MV, MULTIPLICADOR_MV, "
          "QTDE_MV, QTPEND_MV, PRECO_MV, USUARIO_MV)\n"
          "VALUES (GEN_ID(PROD_ESTOQUE_MOV_CODIGO, 1), :DOCTO, :DATA, :ENTSAI, :OBS, :PROD, "
          ":PADRON, :MARCA, :FILIAL, :NUMERACAO, :GRADE, :CODENT, :MULTIPLICADOR, :QTDE, :QTPEND, "
          ":PRECO, :USUARIO)"),
      {{":DOCTO", pNumPedido},
       {":DATA", QDateTime::currentDateTime()},
       {":ENTSAI", QStringLiteral("S")},
       {":OBS", QStringLiteral("Saída pelo programa ZivaziVU. Pedido \"%1\"").arg(pNumPedido)},
       {":PROD", pProd},
       {":PADRON", pPadron},
       {":MARCA", pMarca},
       {":FILIAL", pPerfil.FilialPedido},
       {":NUMERACAO", pNumeracao},
       {":GRADE", QStringLiteral("**")},
       {":CODENT",
        pPerfil.ProdEstoqueMov ? QVariant(pCodEstoque) : QVariant(QMetaType::fromType<int>())},
       {":MULTIPLICADOR", 1},
       {":QTDE", pQtde},
       {":QTPEND", 0},
       {":PRECO", 0},
       {":USUARIO", QStringLiteral("ZIVAZIVU")}});
}

// Walks the free stock sources of one product (oldest entry first), writing
// an output row and reducing the document for each quantity taken; returns
// what no source covered.
template <typename PorDocumento>
int ConsumirDocumentos(TComandosErp& pComandos, const TPerfilPedido& pPerfil, int pQtde,
                       const QString& pProd, const QString& pPadron, const QString& pMarca,
                       const QString& pTamanho, PorDocumento porDocumento) {
  // The sources of the mode this profile converts in now: the codes the
  // walk reduces below are those of entry documents.
  QSqlQuery& disp = pComandos.Exec(GerarSqlEstProdEstMovDisp(pPerfil.ProdEstoqueMov),
                                   {{":FILIAL", pPerfil.FilialPedido},
                                    {":PROD", pProd},
                                    {":PADRON", pPadron},
                                    {":MARCA", pMarca},
                                    {":TAM", pTamanho}});
  // All sources are collected, in the order the query returns them, before any update runs.
  std::vector<std::pair<int, int>> fontes;  // stock code, free quantity
  while (disp.next()) fontes.emplace_back(disp.value(0).toInt(), disp.value(1).toInt());
  int restante = pQtde;
  for (const auto& [codigo, saldo] : fontes) {
    if (restante <= 0) break;
    // For example, 10 units wanted over sources with 4, 0 and 9 free: takes 4, skips the 0, then
    // takes 6, leaving 0.
    const int tomar = std::min(restante, saldo);
    // A source with zero or negative free quantity is skipped without writing anything.
    if (tomar <= 0) continue;
    // The caller's output row is written before the document is reduced. If the reduction fails,
    // Erro propagates after that row was already executed on the same connection.
    porDocumento(tomar, codigo);
    QSqlQuery& baixa = pComandos.Exec(
        QStringLiteral("UPDATE PROD_ESTOQUE_MOV P SET P.QTPEND_MV = P.QTPEND_MV - :QTDE_SAIDA "
                       "WHERE P.CODIGO_MV = :COD_ESTOQUE AND P.QTPEND_MV >= :QTDE_MINIMA"),
        {{":QTDE_SAIDA", tomar}, {":COD_ESTOQUE", codigo}, {":QTDE_MINIMA", tomar}});
    // The >= guard makes the update touch no row when another connection took the quantity
    // meanwhile. The pending quantity therefore never goes below zero.
    if (baixa.numRowsAffected() != 1)
      throw Erro(QStringLiteral("O documento de entrada %1 não tem mais %2 unidade(s) pendente(s) "
                                "(estoque alterado durante a conversão); o pedido será convertido "
                                "na próxima execução.")
                     .arg(codigo)
                     .arg(tomar));
    restante -= tomar;
  }
  return restante;
}

}  // namespace

std::vector<TReservaItem> VerificaItensReservados(TComandosErp& pComandos,
                                                  const TPerfilPedido& pPerfil,
                                                  const TItemEstoque& pItem) {
  // Reserved grid lines (SIT_IT = 'R') with quantity left, on orders whose number begins with EPE.
  const QString inicio = QStringLiteral(
      "SELECT I.PEDIDO_IT, I.ITEM_IT, I.PROD_IT, I.PADRON_IT, G.TAM_IT, G.QTPED_IT, "
      "G.CODESTOQUE_IT , P.ID_PERFIL_INTEGRACAO_PV, P.ID_GRUPO_PERFIL_PV \n"
      "FROM ITENSPV I \n"
      "INNER JOIN PEDVENDA P ON I.PEDIDO_IT = P.NUM_PV \n"
      "INNER JOIN ITENSPVGRADE G ON G.PEDIDO_IT = I.PEDIDO_IT AND G.ITEM_IT = I.ITEM_IT \n"
      "WHERE I.PEDIDO_IT LIKE 'EPE%' \n"
      "AND G.QTPED_IT > 0 \n"
      "AND I.SIT_IT = 'R' \n");
  const QString fim = QStringLiteral(
      "AND I.PROD_IT = :PROD \n"
      "AND I.PADRON_IT = :PADRON \n"
      "AND G.TAM_IT = :TAM ");
  // With unified stock, reservations of the whole profile group match. Otherwise only those of
  // this profile match.
  QSqlQuery& query =
      pPerfil.EstoqueUnificado
          ? pComandos.Exec(inicio + "AND P.ID_GRUPO_PERFIL_PV = :GRUPO \n" + fim,
                           {{":GRUPO", pPerfil.Grupo},
                            {":PROD", pItem.Prod},
                            {":PADRON", pItem.Padron},
                            {":TAM", pItem.Tamanho}})
          : pComandos.Exec(inicio + "AND P.ID_PERFIL_INTEGRACAO_PV = :PERFIL \n" + fim,
                           {{":PERFIL", pPerfil.Perfil},
                            {":PROD", pItem.Prod},
                            {":PADRON", pItem.Padron},
                            {":TAM", pItem.Tamanho}});
  std::vector<TReservaItem> reservas;
  while (query.next())
    reservas.push_back({query.value("PEDIDO_IT").toString(), query.value("ITEM_IT").toString(),
                        query.value("QTPED_IT").toDouble(), query.value("CODESTOQUE_IT").toInt()});
  return reservas;
}

TListaItemOrigem AllocateStagedItem(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                                    double pQtde, const TItemEstoque& pItem,
                                    const QString& pVariacao, const QString& pNumPedido) {
  TListaItemOrigem lista;
  double restante = pQtde;
  for (const TReservaItem& reserva : VerificaItensReservados(pComandos, pPerfil, pItem)) {
    if (restante <= 0) break;
    // For example, 5 wanted against reservations of 3 and 4: takes 3, then 2, leaving 0 and no
    // stock movement.
    const double qtde = std::min(reserva.Qtde, restante);
    lista.push_back({reserva.Pedido, reserva.Item, reserva.CodEstoque, qtde, pVariacao, {}});
    restante -= qtde;
  }
  // Only the part no reservation covered moves stock. It is converted to int, dropping any
  // fraction, and passed with stock code 0.
  if (restante > 0)
    MovimentacaoEstoque(pComandos, pPerfil, static_cast<int>(restante), lista, pVariacao,
                        pItem.Tamanho, pItem.Marca, pItem.Padron, pItem.Prod, pNumPedido, 0);
  return lista;
}

void AbaterReserva(TComandosErp& pComandos, const QString& pPedido, double pQtde,
                   const QString& pItem) {
  const SqlBinds valores = {{":QTDE", pQtde}, {":PEDIDO", pPedido}, {":ITEM", pItem}};
  // Counts the sizes of the item, so the grid update below can be checked to have reduced every
  // one of them.
  const int tamanhos =
      pComandos
          .Valor(QStringLiteral("SELECT COUNT(*) FROM ITENSPVGRADE G WHERE G.PEDIDO_IT = :PEDIDO "
                                "AND G.ITEM_IT = :ITEM"),
                 {{":PEDIDO", pPedido}, {":ITEM", pItem}})
          .toInt();
  // A reservation an ERP user took meanwhile never goes below zero: the
  // order fails and is converted on the next pass from fresh figures.
  QSqlQuery& linha = pComandos.Exec(
      QStringLiteral(
          "UPDATE ITENSPV I SET I.MULTGRADE_IT = I.MULTGRADE_IT - :QTDE "
          "WHERE I.PEDIDO_IT = :PEDIDO AND I.ITEM_IT = :ITEM AND I.MULTGRADE_IT >= :QTDE"),
      valores);
  // The item line must change exactly once, and the grid update must change as many rows as were
  // counted. A single size lacking the quantity fails the whole item.
  const bool linhaAbatida = linha.numRowsAffected() == 1;
  QSqlQuery& grade = pComandos.Exec(
      QStringLiteral("UPDATE ITENSPVGRADE G SET G.QTPED_IT = G.QTPED_IT - :QTDE "
                     "WHERE G.PEDIDO_IT = :PEDIDO AND G.ITEM_IT = :ITEM AND G.QTPED_IT >= :QTDE"),
      valores);
  if (!linhaAbatida || grade.numRowsAffected() != tamanhos)
    throw Erro(QStringLiteral("A reserva %1/%2 não tem mais %3 unidade(s) (alterada durante a "
                              "conversão); o pedido será convertido na próxima execução.")
                   .arg(pPedido, pItem)
                   .arg(pQtde));
}

void MovimentacaoEstoque(TComandosErp& pComandos, const TPerfilPedido& pPerfil, int pQtde,
                         TListaItemOrigem& pLista, const QString& pVariacao,
                         const QString& pTamanho, const QString& pMarca, const QString& pPadron,
                         const QString& pProd, const QString& pNumPedido, int pCodEstoque) {
  // When ProdEstoqueMov is set, outputs are tied to entry documents. Otherwise rows are written
  // against pCodEstoque.
  if (pPerfil.ProdEstoqueMov)
    SaidaPorDocumento(pComandos, pPerfil, pNumPedido, pLista, pQtde, pVariacao, pTamanho, pMarca,
                      pPadron, pProd);
  else
    InserirMovEstoque(pComandos, pPerfil, pQtde, pLista, pVariacao, pTamanho, pMarca, pPadron,
                      pProd, pNumPedido, pCodEstoque);
}

void InserirMovEstoque(TComandosErp& pComandos, const TPerfilPedido& pPerfil, int pQtde,
                       TListaItemOrigem& pLista, const QString& pVariacao, const QString& pTamanho,
                       const QString& pMarca, const QString& pPadron, const QString& pProd,
                       const QString& pNumPedido, int pCodEstoque) {
  const auto componentes = ComponentesKit(pComandos, pProd, pPadron, pTamanho);
  // A product that is not a kit gets one output row for itself. A kit gets one row per component,
  // each for the full quantity, and no row for the kit itself.
  if (componentes.empty())
    GravarSaida(pComandos, pPerfil, pQtde, pProd, pPadron, pMarca, pTamanho, pNumPedido,
                pCodEstoque);
  for (const TComponenteKit& c : componentes)
    GravarSaida(pComandos, pPerfil, pQtde, c.Prod, c.Padron, pMarca, c.Tamanho, pNumPedido,
                pCodEstoque);
  // One list entry per call, with no reservation order or item, recording the stock code and the
  // quantity.
  pLista.push_back({QString(), QString(), pCodEstoque, static_cast<double>(pQtde), pVariacao, {}});
}

void SaidaPorDocumento(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                       const QString& pNumPedido, TListaItemOrigem& pLista, int pQtde,
                       const QString& pVariacao, const QString& pTamanho, const QString& pMarca,
                       const QString& pPadron, const QString& pProd) {
  const auto componentes = ComponentesKit(pComandos, pProd, pPadron, pTamanho);
  // For a product that is not a kit, each quantity taken from a document becomes its own
  // InserirMovEstoque call. The list therefore gets one entry per document used.
  if (componentes.empty()) {
    const int falta = ConsumirDocumentos(
        pComandos, pPerfil, pQtde, pProd, pPadron, pMarca, pTamanho, [&](int tomar, int codigo) {
          InserirMovEstoque(pComandos, pPerfil, tomar, pLista, pVariacao, pTamanho, pMarca, pPadron,
                            pProd, pNumPedido, codigo);
        });
    // Quantity that no document covered is still listed, with stock code 0.
    if (falta > 0)
      pLista.push_back({QString(), QString(), 0, static_cast<double>(falta), pVariacao, {}});
    return;
  }
  QStringList faltas;
  for (const TComponenteKit& c : componentes) {
    // Each component walks its own documents for the full kit quantity. A shortage in one
    // component doesn't stop the others.
    const int falta = ConsumirDocumentos(pComandos, pPerfil, pQtde, c.Prod, c.Padron, pMarca,
                                         c.Tamanho, [&](int tomar, int codigo) {
                                           GravarSaida(pComandos, pPerfil, tomar, c.Prod, c.Padron,
                                                       pMarca, c.Tamanho, pNumPedido, codigo);
                                         });
    if (falta > 0)
      faltas << QStringLiteral(
                    "Kit %1: faltou documento de entrada para %2 de %3 unidade(s) do "
                    "componente %4 (padronização %5, tamanho %6); essa saída não foi "
                    "registrada.")
                    .arg(pProd)
                    .arg(falta)
                    .arg(pQtde)
                    .arg(c.Prod, c.Padron, c.Tamanho);
  }
  // A kit adds a single list entry for the whole quantity with code 0, carrying the shortage
  // messages. An empty faltas means every component was covered.
  pLista.push_back({QString(), QString(), 0, static_cast<double>(pQtde), pVariacao, faltas});
}

}  // namespace norvik
