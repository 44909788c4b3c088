/*
 * Turns one staged marketplace order into an ERP sales order. ConverterPedido checks the values,
 * opens the transaction and resolves the customer through the caller's callback. It then hands
 * over to GravarPedidoVenda, which takes the number from a generator and writes the header. For
 * each item, GravarPedidoVenda looks up the stock item, allocates it and writes one line per
 * allocation element through GravarLinha. Finally the staged row receives the number. All writes
 * go through one TComandosErp, and an exception anywhere before Commit leaves the transaction
 * uncommitted.
 */
#include "erp/pedido_venda.h"

#include <cmath>

#include "erp/alocacao_estoque.h"
#include "erp/auditoria.h"
#include "erp/item_estoque.h"
#include "erp/transacao.h"
#include "erp/valores_pedido.h"

namespace norvik {

namespace {

// An invalid date binds as a typed NULL QDateTime, so the column receives NULL rather than an
// invalid value.
QVariant DataOuNula(const QDateTime& data) {
  return data.isValid() ? QVariant(data) : QVariant(QMetaType::fromType<QDateTime>());
}

double Dinheiro(double valor) {
  // Rounds to cents: 19.994 becomes 1999.4, then 1999, then 19.99.
  return std::round(valor * 100) / 100;
}

void GravarCabecalho(TComandosErp& c, const TPerfilPedido& perfil, const TCabecalhoPedidoVenda& cab,
                     int cliente, const QString& numero) {
  QSqlQuery& comissao = c.Exec(
      QStringLiteral("SELECT TXCFAT_RE, TXCREC_RE FROM REPRESENTANTE R WHERE R.cod_re = :REPRES"),
      {{":REPRES", perfil.IdRepresPadrao}});
  // When the representative row is missing, both commissions bind as typed NULL doubles.
  const bool temRepres = comissao.next();
  const QVariant nulo(QMetaType::fromType<double>());
  const QVariant comissFat = temRepres ? comissao.value(0) : nulo;
  const QVariant comissRec = temRepres ? comissao.value(1) : nulo;
  // finish() ends the SELECT's result before the INSERT runs on the same commands object.
  comissao.finish();
  if (cab.Rastro) cab.Rastro(QStringLiteral("Insert pedido"));
  c.Exec(QStringLiteral(
             "INSERT INTO PEDVENDA(NUM_PV, CODCLI_PV, EMISSAO_PV, DTDIGIT_PV, REPRES_PV, "
             "DESCTO_PV, VRDESCTO_PV, TPFRETE_PV, BLOQUEIO_PV, VRFRETE_PV, USUARIO_INC_PV, "
             "ORIGEM_REG_PV, TABELA_PRECOS_PV, IND_PRES_PV, COMISSFAT_PV, COMISSREC_PV, "
             "NUMPEDCLI_PV, PRAZOPAGTO_PV, TRANSP_PV,FILIAL_PV,ID_PERFIL_INTEGRACAO_PV,"
             "DESCTO_PRUNITARIO_PV,ID_E_PEDIDO_PV)\n"
             "VALUES(:NUMERO, :CLIENTE, :EMISSAO, current_timestamp, :REPRES, :DESCTO, "
             ":VRDESCTO,:TPFRETE, 'O', :VRFRETE, :DIGITADO, 'O',:TABPRECO,'2',:COMISSFAT, "
             ":COMISSREC, :NUMPEDCLI, :PRAZO,:TRANSP,:FILIAL,:PERFIL,:DESCTONDESTAC,:ID_E_PEDIDO)"),
         {{":NUMERO", numero},
          {":CLIENTE", cliente},
          {":EMISSAO", DataOuNula(cab.Emissao)},
          {":REPRES", perfil.IdRepresPadrao},
          {":DESCTO", 0},
          {":VRDESCTO", Dinheiro(cab.VrDescto)},
          {":TPFRETE", TipoFrete(perfil.TipoFretePadrao, cab.VrFrete, cab.FreteSempreTipo2)},
          {":VRFRETE", Dinheiro(cab.VrFrete)},
          {":DIGITADO", cab.Digitado},
          {":TABPRECO", perfil.IdTabPrecosPadrao},
          {":COMISSFAT", comissFat},
          {":COMISSREC", comissRec},
          {":NUMPEDCLI", cab.NumPedidoMarketplace},
          {":PRAZO", perfil.IdPrazoPadrao},
          {":TRANSP", perfil.IdTranspPadrao},
          {":FILIAL", perfil.FilialPedido},
          {":PERFIL", perfil.Perfil},
          {":DESCTONDESTAC", perfil.DesctoNaoDestacNFPedido},
          {":ID_E_PEDIDO", cab.IdEPedido}});
  // With no audit label, no audit entries are written; otherwise there is one entry for the
  // inserted row and one for the marketplace order number.
  if (cab.RotuloAuditoria.isEmpty()) return;
  Auditar(c, numero, QStringLiteral("PEDVENDA"), QStringLiteral("INSERIDO"),
          QStringLiteral("INSERIDO"), cab.RotuloAuditoria);
  Auditar(c, numero, QStringLiteral("PEDVENDA"), cab.NumPedidoMarketplace, QString(),
          QStringLiteral("NUMPEDCLI"));
}

// One line, its size row, the reservation release and the link of one
// allocation element.
void GravarLinha(TComandosErp& c, const TCabecalhoPedidoVenda& cab, const QString& numero,
                 const QString& linha, const TItemEstoque& estoque, const TItemPedidoVenda& item,
                 const TItemOrigem& origem) {
  // An allocation element that names a reservation order marks the line "R" and has that
  // reservation released below; any other element gives "B".
  const bool reservado = !origem.Pedido.isEmpty();
  // PRLIQ_IT is the net unit price times this element's quantity, rounded to cents: 9.99 for 3
  // units gives 29.97.
  c.Exec(QStringLiteral("INSERT INTO ITENSPV (PEDIDO_IT, ITEM_IT, PROD_IT, PADRON_IT, "
                        "DTENTREGA_IT, SIT_IT, PRECO_IT, PRLIQ_IT, TAMA_IT, PRECO_BRUTO_IT, "
                        "PRODCLI_IT, MARCA_IT, VRDESCTO_IT, MULTGRADE_IT)\n"
                        "VALUES(:PEDIDO, :ITEM, :PROD, :PADRONIZ, :DTENTREGA, :SIT, :PRECO, "
                        ":PRLIQ, :TAM, :PRBRUTO, :PRODCLI, :MARCA, :VRDESCTO, :MULT)"),
         {{":PEDIDO", numero},
          {":ITEM", linha},
          {":PROD", estoque.Prod},
          {":PADRONIZ", estoque.Padron},
          {":DTENTREGA", DataOuNula(cab.DtEntrega)},
          {":SIT", reservado ? QStringLiteral("R") : QStringLiteral("B")},
          {":PRECO", Dinheiro(item.Preco)},
          {":PRLIQ", Dinheiro(item.PrecoLiquido * origem.Qtde)},
          {":TAM", estoque.TamanhoProduto},
          {":PRBRUTO", Dinheiro(item.PrecoBruto)},
          {":PRODCLI", estoque.Prod},
          {":MARCA", estoque.Marca},
          {":VRDESCTO", 0},
          {":MULT", 1}});
  const bool auditar = !cab.RotuloAuditoria.isEmpty();
  if (auditar) {
    const QString chave = numero + "|" + linha;
    Auditar(c, chave, QStringLiteral("ITENSPV"), QStringLiteral("INSERIDO"),
            QStringLiteral("INSERIDO"), cab.RotuloAuditoria);
    Auditar(c, chave, QStringLiteral("ITENSPV"), estoque.Prod, QString(),
            QStringLiteral("PROD_IT"));
    Auditar(c, chave, QStringLiteral("ITENSPV"), estoque.Padron, QString(),
            QStringLiteral("PADRON_IT"));
  }
  // A stock item of size "*" gets the size row "00", while the audit key below keeps "*".
  c.Exec(
      QStringLiteral("INSERT INTO ITENSPVGRADE(PEDIDO_IT, ITEM_IT, TAM_IT, QTPED_IT, "
                     "ORDEM_IT,CODESTOQUE_IT)\n"
                     "VALUES (:PEDIDO, :ITEM, :TAMANHO, :QTDE, :ORDEM, :CODESTOQUE)"),
      {{":PEDIDO", numero},
       {":ITEM", linha},
       {":TAMANHO", estoque.Tamanho == QLatin1String("*") ? QStringLiteral("00") : estoque.Tamanho},
       {":QTDE", origem.Qtde},
       {":ORDEM", 0},
       {":CODESTOQUE", origem.CodEstoque}});
  if (auditar) {
    const QString chave = numero + "|" + linha + "|" + estoque.Tamanho;
    Auditar(c, chave, QStringLiteral("ITENSPVGRADE"), QStringLiteral("INSERIDO"),
            QStringLiteral("INSERIDO"), cab.RotuloAuditoria);
    Auditar(c, chave, QStringLiteral("ITENSPVGRADE"), QString::number(origem.Qtde), QString(),
            QStringLiteral("QTPED_IT"));
    Auditar(c, chave, QStringLiteral("ITENSPVGRADE"), QString::number(origem.CodEstoque), QString(),
            QStringLiteral("CODESTOQUE_IT"));
  }
  // The release runs only for a reserved element, with that element's order, quantity and item.
  if (reservado) AbaterReserva(c, origem.Pedido, origem.Qtde, origem.Item);
  // Links the ERP line back to the staged item (ID_PI), using an id from its own generator.
  c.Exec(QStringLiteral("INSERT INTO E_PEDIDOS_ITENS_ITENSPV(ID_II, ID_E_PEDIDOS_ITENS_II, "
                        "PEDIDO_II, ITEM_II)\n"
                        "VALUES (gen_id(id_e_pedidos_itens_itenspv,1), :ID_E_PED_ITENS, "
                        ":NUM_PEDVENDA, :ITEM_PEDVENDA)"),
         {{":ID_E_PED_ITENS", item.IdItem}, {":NUM_PEDVENDA", numero}, {":ITEM_PEDVENDA", linha}});
}

}  // namespace

// The message is built by TextoSkuInvalido from the SKU and variation; IdItem keeps the staged
// line so it can be marked.
ErroSkuInvalido::ErroSkuInvalido(const TItemPedidoVenda& pItem)
    : Erro(TextoSkuInvalido(pItem.Sku, pItem.CodVariacao)), IdItem(pItem.IdItem) {}

QString NumeroPedidoVenda(qint64 pGerador) {
  // rightJustified pads but never cuts: 42 gives "EC000042", while 1000000 gives "EC1000000", nine
  // characters, which raises.
  const QString numero = "EC" + QString::number(pGerador).rightJustified(6, '0');
  // NUM_PEDVENDA_PE of the staged row holds eight characters.
  if (pGerador < 0 || numero.size() > 8)
    throw Erro(QStringLiteral("O gerador ID_PEDVENDA_ECOMMERCE chegou a %1: o número %2 não cabe "
                              "nos 8 caracteres de E_PEDIDOS.NUM_PEDVENDA_PE. Nenhum pedido foi "
                              "gravado.")
                   .arg(pGerador)
                   .arg(numero));
  return numero;
}

int TipoFrete(int pTipoFretePadrao, double pVrFrete, bool pSempreTipo2) {
  // Examples: (0, 12.5, false) gives 2, (0, 0, false) gives 1, (3, 0, false) gives 3, and any call
  // with pSempreTipo2 set gives 2.
  if (pSempreTipo2) return 2;
  if (pTipoFretePadrao >= 1) return pTipoFretePadrao;
  return pVrFrete > 0 ? 2 : 1;
}

TPedidoVendaGravado GravarPedidoVenda(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                                      const TCabecalhoPedidoVenda& pCabecalho, int pCliente,
                                      const std::vector<TItemPedidoVenda>& pItens) {
  TPedidoVendaGravado gravado;
  // The number is drawn from the id_pedvenda_ecommerce generator through config and checked to fit
  // before anything is written.
  gravado.NumPedido = NumeroPedidoVenda(
      pComandos
          .Valor(QStringLiteral("select gen_id(id_pedvenda_ecommerce, 1) idpedido from config"))
          .toLongLong());
  if (pCabecalho.Rastro) pCabecalho.Rastro("Inserindo Pedido:" + gravado.NumPedido);
  // The header is written before the items are resolved, so an unknown SKU raises after it exists;
  // only the caller's transaction undoes it.
  GravarCabecalho(pComandos, pPerfil, pCabecalho, pCliente, gravado.NumPedido);
  for (const TItemPedidoVenda& item : pItens) {
    const auto estoque =
        EncontrouProdItemEstoque(pComandos, pPerfil.Perfil, item.CodVariacao, item.Sku);
    // The first item without a stock item stops the whole order with ErroSkuInvalido.
    if (!estoque) throw ErroSkuInvalido(item);
    // Without allocation, each item becomes a single element of its full quantity with no
    // reservation order, so its line is "B" and nothing is released.
    const TListaItemOrigem origens =
        pCabecalho.SemAlocacao
            ? TListaItemOrigem{{QString(), QString(), 0, item.Qtde, QString(), {}}}
            : AllocateStagedItem(pComandos, pPerfil, item.Qtde, *estoque, item.CodVariacao,
                                 gravado.NumPedido);
    for (const TItemOrigem& origem : origens) {
      // Line numbers run across all items: an item split into two elements takes "001" and "002",
      // and the next item starts at "003".
      const QString linha = QString::number(++gravado.Linhas).rightJustified(3, '0');
      GravarLinha(pComandos, pCabecalho, gravado.NumPedido, linha, *estoque, item, origem);
      gravado.Faltas << origem.Faltas;
      // Only under unified stock; each non-empty variation code is listed once, however many lines
      // carry it.
      if (pPerfil.EstoqueUnificado && !origem.NorvikIdEComm.isEmpty() &&
          !gravado.ProdutosUnificados.contains(origem.NorvikIdEComm))
        gravado.ProdutosUnificados << origem.NorvikIdEComm;
    }
  }
  return gravado;
}

TPedidoAnterior PedidoVendaAnterior(TComandosErp& c, const QString& pNumPedCli, int pPerfil) {
  const SqlBinds chave = {{":NUM", pNumPedCli}, {":PERFIL", pPerfil}};
  TPedidoAnterior anterior;
  // Any sales order with lines holds the order, whichever was written first.
  anterior.ComLinhas =
      c.Valor(
           "SELECT FIRST 1 P.NUM_PV FROM PEDVENDA P WHERE P.NUMPEDCLI_PV = :NUM AND "
           "P.ID_PERFIL_INTEGRACAO_PV = :PERFIL AND EXISTS (SELECT 1 FROM ITENSPV I WHERE "
           "I.PEDIDO_IT = P.NUM_PV) ORDER BY P.NUM_PV",
           chave)
          .toString()
          .trimmed();
  // A sales order with lines ends the check at once, and nothing is removed in that case.
  if (!anterior.ComLinhas.isEmpty()) return anterior;
  // Headers a conversion of this monitor left without lines are removed; a
  // header an ERP user keyed in is never touched.
  QSqlQuery& vazios = c.Exec(
      "SELECT P.NUM_PV FROM PEDVENDA P WHERE P.NUMPEDCLI_PV = :NUM AND "
      "P.ID_PERFIL_INTEGRACAO_PV = :PERFIL AND P.NUM_PV STARTING WITH 'EC' AND NOT EXISTS "
      "(SELECT 1 FROM ITENSPV I WHERE I.PEDIDO_IT = P.NUM_PV) ORDER BY P.NUM_PV",
      chave);
  while (vazios.next()) anterior.Removidos << vazios.value(0).toString().trimmed();
  // The empty headers are collected and the SELECT is finished before any delete runs.
  vazios.finish();
  for (const QString& numero : anterior.Removidos)
    c.Exec("DELETE FROM PEDVENDA WHERE NUM_PV = :NUM", {{":NUM", numero}});
  return anterior;
}

void GravarResultadoPedido(TComandosErp& pComandos, int pIdEPedido, const QString& pResultado,
                           int pCliente) {
  // The WHERE clause matches only a row whose NUM_PEDVENDA_PE is NULL or empty; a NULL customer
  // leaves COD_CLI_PE unchanged through COALESCE.
  QSqlQuery& query = pComandos.Exec(
      QStringLiteral("UPDATE E_PEDIDOS SET NUM_PEDVENDA_PE = :RESULTADO, COD_CLI_PE = "
                     "COALESCE(:CLIENTE, COD_CLI_PE) WHERE ID_PE = :ID_PE AND "
                     "COALESCE(NUM_PEDVENDA_PE, '') = ''"),
      {{":RESULTADO", pResultado},
       {":CLIENTE", pCliente > 0 ? QVariant(pCliente) : QVariant(QMetaType::fromType<int>())},
       {":ID_PE", pIdEPedido}});
  // Zero rows affected means the row already holds an outcome; raising here keeps a second sales
  // order from being committed for it.
  if (query.numRowsAffected() != 1)
    throw Erro(QStringLiteral("O pedido %1 não está mais pendente de conversão: nada foi gravado.")
                   .arg(pIdEPedido));
}

TPedidoVendaGravado ConverterPedido(const QSqlDatabase& pConexao, const TPerfilPedido& pPerfil,
                                    const TCabecalhoPedidoVenda& pCabecalho,
                                    const std::vector<TItemPedidoVenda>& pItens,
                                    const TClientePedido& pCliente) {
  // Wraps the connection in a fresh TComandosErp and delegates to the other overload.
  TComandosErp comandos(pConexao);
  return ConverterPedido(comandos, pPerfil, pCabecalho, pItens, pCliente);
}

TPedidoVendaGravado ConverterPedido(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                                    const TCabecalhoPedidoVenda& pCabecalho,
                                    const std::vector<TItemPedidoVenda>& pItens,
                                    const TClientePedido& pCliente) {
  // The values are checked before the transaction opens, so an order that fails the check starts
  // no transaction.
  ValidarValoresPedido(pCabecalho, pItens);
  TTransacao transacao(pComandos.Conexao());
  // The customer callback runs inside the transaction, so its writes stand or fall with the sales
  // order.
  const int cliente = pCliente(pComandos);
  TPedidoVendaGravado gravado = GravarPedidoVenda(pComandos, pPerfil, pCabecalho, cliente, pItens);
  // Zero lines results from an empty item list or from allocations that return no elements; such
  // an order is refused rather than committed without lines.
  if (gravado.Linhas == 0)
    throw Erro(QStringLiteral("Pedido sem itens: nenhum pedido de venda é gravado sem linhas."));
  // The outcome is recorded after the lines, so the staged row names only an order that was fully
  // written.
  GravarResultadoPedido(pComandos, pCabecalho.IdEPedido, gravado.NumPedido, cliente);
  // The audit key joins the profile and the marketplace order number, as in "7|ABC123".
  if (!pCabecalho.RotuloAuditoria.isEmpty())
    Auditar(pComandos, QString::number(pPerfil.Perfil) + "|" + pCabecalho.NumPedidoMarketplace,
            QStringLiteral("E_PEDIDOS"), gravado.NumPedido, QString(),
            QStringLiteral("NUM_PEDVENDA_PE"));
  transacao.Commit();
  return gravado;
}

}  // namespace norvik
