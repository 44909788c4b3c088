// A staged order converted in one transaction on the demo database: the
// exact rows of the sales order, its allocation and stock output in both
// stock modes, and the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <limits>

#include "common/error.h"
#include "erp/alocacao_estoque.h"
#include "erp/clientes.h"
#include "erp/estoque_sql.h"
#include "erp/pedido_venda.h"
#include "erp/transacao.h"
#include "support/banco_demo.h"
#include "support/fuso_horario.h"

using namespace norvik;

namespace {

// Builds a profile of group 1 whose order branch and default representative, carrier, price table
// and payment term are all 1; the two flags pick the stock mode, so Perfil(3, true) is profile 3
// in movement mode with stock not unified.
TPerfilPedido Perfil(int perfil, bool movimento = false, bool unificado = false) {
  TPerfilPedido p;
  p.Perfil = perfil;
  p.Grupo = 1;
  p.FilialPedido = 1;
  p.IdRepresPadrao = 1;
  p.IdTranspPadrao = 1;
  p.IdTabPrecosPadrao = 1;
  p.IdPrazoPadrao = 1;
  p.ProdEstoqueMov = movimento;
  p.EstoqueUnificado = unificado;
  return p;
}

// Unit prices from Shopee's line totals.
TItemPedidoVenda Item(int id, const QString& sku, const QString& variacao, double qtde,
                      double totalOriginal, double total) {
  TItemPedidoVenda i;
  i.IdItem = id;
  i.Sku = sku;
  i.CodVariacao = variacao;
  i.Qtde = qtde;
  // The chained assignment gives Preco and PrecoBruto the same unit price: Item(1001, ..., 3, 150,
  // 120) has 150/3 = 50 original and 120/3 = 40 net. A quantity of 0 would divide by zero here,
  // which is why the quantity cases build with 1 and overwrite Qtde afterwards.
  i.PrecoBruto = i.Preco = totalOriginal / qtde;
  i.PrecoLiquido = total / qtde;
  return i;
}

// SetUp calls NovoPedido, so every test starts on a fresh database that already holds the pending
// staged order 100 and a filled header.
class PedidoVenda : public test::BancoDemo {
 protected:
  void SetUp() override { NovoPedido(); }

  // A fresh database with the staged order 100 of the Shopee profile.
  void NovoPedido() {
    NovoBanco();
    // NUM_PEDVENDA_PE is left NULL, which is what makes row 100 pending; a successful conversion
    // links it to the new sales order, and EsperaNadaGravado checks that it is still NULL.
    ExecSql(db_,
            "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
            "NUM_PEDIDO_PE) VALUES (100, 3, 3, '240725KQ3M8T1F')");
    // These header values show up again in the expected PEDVENDA row: Emissao as EMISSAO_PV, 12.5
    // and 5 as freight and discount, Digitado as USUARIO_INC_PV. RotuloAuditoria appears as an
    // audit field of the grid rows.
    cabecalho_.IdEPedido = 100;
    cabecalho_.NumPedidoMarketplace = "240725KQ3M8T1F";
    cabecalho_.Emissao = QDateTime(QDate(2024, 7, 25), QTime(14, 2, 11));
    cabecalho_.VrFrete = 12.5;
    cabecalho_.VrDescto = 5;
    cabecalho_.Digitado = "SHOPEE";
    cabecalho_.RotuloAuditoria = "INSERIDO - SHOPEE";
  }

  // ConverterPedido receives the client as a callback run with the conversion's commands; this one
  // always resolves the same document number, and the expected rows show client 2 (CODCLI_PV,
  // COD_CLI_PE).
  TPedidoVendaGravado Converter(const TPerfilPedido& perfil,
                                const std::vector<TItemPedidoVenda>& itens) {
    return ConverterPedido(db_, perfil, cabecalho_, itens,
                           [](TComandosErp& c) { return VerificaCliente(c, "529.982.247-25"); });
  }

  // What a failed conversion must leave as the demo data had it.
  void EsperaNadaGravado() const {
    // The seeded state a failed conversion must leave: only the demo sales orders and the two
    // reservation orders EPE000001/EPE000002, no links, no audit entries and no outputs.
    EXPECT_EQ(Linhas("SELECT NUM_PV FROM PEDVENDA ORDER BY NUM_PV"),
              (kPedidosVendaDemo + QStringList{"EPE000001", "EPE000002"}));
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM ITENSPV"), 2 + kPedidosVendaDemo.size());
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM ITENSPVGRADE"), 2);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM E_PEDIDOS_ITENS_ITENSPV"), 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM LOG_ALTERACOES"), 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM PROD_ESTOQUE_MOV WHERE ENTSAI_MV = 'S'"), 0);
    // These are the seeded pending quantities of the four entry documents; a failure must leave
    // none of them consumed.
    EXPECT_EQ(Linhas("SELECT CODIGO_MV, QTPEND_MV FROM PROD_ESTOQUE_MOV ORDER BY CODIGO_MV"),
              (QStringList{"9001|3", "9002|4", "9003|6", "9004|12"}));
    // Each of the two reservation lines has both its grid quantity and its line multiplier at 2.
    EXPECT_EQ(Linhas("SELECT G.QTPED_IT, I.MULTGRADE_IT FROM ITENSPVGRADE G JOIN ITENSPV I ON "
                     "I.PEDIDO_IT = G.PEDIDO_IT AND I.ITEM_IT = G.ITEM_IT ORDER BY G.PEDIDO_IT"),
              (QStringList{"2|2", "2|2"}));
    // COALESCE turns the NULL link into the literal 'aberto', so "still pending" can be compared
    // as a string.
    EXPECT_EQ(Texto("SELECT COALESCE(NUM_PEDVENDA_PE, 'aberto') FROM E_PEDIDOS WHERE ID_PE = 100"),
              "aberto");
  }

  // Header shared by every conversion of a test; NovoPedido resets it, and some tests change
  // freight and discount after that reset.
  TCabecalhoPedidoVenda cabecalho_;
};

// NumeroPedidoVenda zero-pads to six digits after EC (123 gives EC000123). Anything above 999999
// throws Erro instead of widening.
TEST(NumeroPedidoVenda, SixDigitsAtLeastAndNeverMoreThanTheStagedRowHolds) {
  EXPECT_EQ(NumeroPedidoVenda(123), "EC000123");
  EXPECT_EQ(NumeroPedidoVenda(999999), "EC999999");
  EXPECT_THROW(NumeroPedidoVenda(1000000), Erro);
  // The table shows how TipoFrete decides. With shein true, every case gives 2. Otherwise a
  // non-zero default of 3 gives 3. With default 0, the freight decides: 0 gives 1 and 12.5 gives
  // 2.
  struct Caso {
    int padrao;
    double frete;
    bool shein;
    int tipo;
  } casos[] = {{0, 0, false, 1}, {0, 12.5, false, 2}, {3, 0, false, 3},
               {0, 0, true, 2},  {3, 0, true, 2},     {1, 12.5, true, 2}};
  for (const Caso& c : casos) EXPECT_EQ(TipoFrete(c.padrao, c.frete, c.shein), c.tipo);
}

TEST_F(PedidoVenda, ConvertsInOneTransactionInBothStockModes) {
  struct Caso {
    const char* nome;
    bool movimento;
    std::vector<TItemPedidoVenda> itens;
    QStringList linhas;     // ITEM_IT|PROD_IT|SIT_IT|PRECO_IT|PRLIQ_IT|PRECO_BRUTO_IT|TAMA_IT
    QStringList grades;     // ITEM_IT|TAM_IT|QTPED_IT|CODESTOQUE_IT
    QStringList vinculos;   // ID_E_PEDIDOS_ITENS_II|ITEM_II
    QStringList saidas;     // PROD_MV|NUMERACAO_MV|QTDE_MV|CODENT_MV|FILIAL_MV
    QStringList pendentes;  // CODIGO_MV|QTPEND_MV of the entry documents
    QString reserva;        // QTPED_IT|MULTGRADE_IT of EPE000001
  } casos[] = {
      {"balance: 3 sandals as 2 reserved + 1 from stock, a kit of three",
       false,
       {Item(1001, "SAND-PRETO-36", "180000000036", 3, 150, 120),
        Item(1002, "PCO-COR-6", "", 2, 120, 100)},
       {"001|1001|R|50|80|50|01", "002|1001|B|50|40|50|01", "003|6001|B|60|100|60|"},
       {"001|36|2|3", "002|36|1|0", "003|00|2|0"},
       {"1001|001", "1001|002", "1002|003"},
       {"1001|36|1|null|1", "6101|*|2|null|1", "6102|*|2|null|1", "6103|U|2|null|1"},
       {"9001|3", "9002|4", "9003|6", "9004|12"},
       "0|0"},
      {"movement: 5 mugs first in first out over documents of 3 and 4, T-shirts by SKU",
       true,
       {Item(1001, "CAN-CER-350", "", 5, 299.5, 250), Item(1002, "CAM-ALG-M-PRT", "", 3, 270, 240)},
       {"001|5001|B|59.9|150|59.9|", "002|5001|B|59.9|100|59.9|", "003|4001|B|90|240|90|02"},
       {"001|00|3|9001", "002|00|2|9002", "003|M|3|9004"},
       {"1001|001", "1001|002", "1002|003"},
       {"5001|*|3|9001|1", "5001|*|2|9002|1", "4001|M|3|9004|1"},
       {"9001|0", "9002|2", "9003|6", "9004|9"},
       "2|2"},
  };
  // The order date is a wall-clock time of the users' zone: it must come back unchanged.
  for (const auto& [fuso, c] : {std::pair<const char*, const Caso&>{"UTC0", casos[0]},
                                {"UTC0", casos[1]},
                                {"<-03>3", casos[0]},
                                {"<-03>3", casos[1]}}) {
    // Both cases run under UTC and under a zone three hours behind it, giving four conversions;
    // each pair holds the case by reference.
    SCOPED_TRACE(std::string(c.nome) + " in " + fuso);
    // The zone object is scoped to this iteration, so the next iteration gets its own zone.
    test::FusoHorario zona(fuso);
    // A fresh database for each iteration is why every run expects EC000001 and the seeded pending
    // quantities.
    NovoPedido();
    const TPedidoVendaGravado r = Converter(Perfil(3, c.movimento), c.itens);
    EXPECT_EQ(r.NumPedido, "EC000001");
    // Linhas is the number of ITENSPV lines written, 3 in both cases.
    EXPECT_EQ(r.Linhas, c.linhas.size());
    // Empty because Perfil(3, c.movimento) never enables unified stock.
    EXPECT_TRUE(r.ProdutosUnificados.isEmpty());
    // TPFRETE_PV 2 matches TipoFrete(0, 12.5, false). EMISSAO_PV equals cabecalho_.Emissao exactly
    // in both zones, so the wall-clock time is stored without any zone shift.
    EXPECT_EQ(Linhas("SELECT NUM_PV, CODCLI_PV, EMISSAO_PV, TPFRETE_PV, VRFRETE_PV, VRDESCTO_PV, "
                     "USUARIO_INC_PV, COMISSFAT_PV, COMISSREC_PV, NUMPEDCLI_PV, FILIAL_PV, "
                     "ID_PERFIL_INTEGRACAO_PV, ID_E_PEDIDO_PV, BLOQUEIO_PV, IND_PRES_PV FROM "
                     "PEDVENDA WHERE NUM_PV = 'EC000001'"),
              QStringList{"EC000001|2|2024-07-25T14:02:11.000|2|12.5|5|SHOPEE|2.5|1|"
                          "240725KQ3M8T1F|1|3|100|O|2"});
    // PRECO_IT and PRECO_BRUTO_IT are unit prices, while PRLIQ_IT is the unit net times the line's
    // quantity: 40 × 2 = 80 and 40 × 1 = 40 for the sandals, 50 × 3 = 150 for the mugs. The kit
    // line is 120/2 = 60 per unit and 100 net.
    EXPECT_EQ(Linhas("SELECT ITEM_IT, PROD_IT, SIT_IT, PRECO_IT, PRLIQ_IT, PRECO_BRUTO_IT, TAMA_IT "
                     "FROM ITENSPV WHERE PEDIDO_IT = 'EC000001' ORDER BY ITEM_IT"),
              c.linhas);
    EXPECT_EQ(Linhas("SELECT ITEM_IT, TAM_IT, QTPED_IT, CODESTOQUE_IT FROM ITENSPVGRADE WHERE "
                     "PEDIDO_IT = 'EC000001' ORDER BY ITEM_IT"),
              c.grades);
    // One link per ITENSPV line, so staged item 1001 appears twice when it was split over two
    // lines.
    EXPECT_EQ(Linhas("SELECT ID_E_PEDIDOS_ITENS_II, ITEM_II FROM E_PEDIDOS_ITENS_ITENSPV WHERE "
                     "PEDIDO_II = 'EC000001' ORDER BY ITEM_II"),
              c.vinculos);
    // In balance mode an output has a NULL CODENT_MV, and the 2 reserved sandals produce no
    // output, only the 1 from stock; the kit leaves as its three components. In movement mode each
    // output names the document it drew from.
    EXPECT_EQ(Linhas("SELECT PROD_MV, NUMERACAO_MV, QTDE_MV, CODENT_MV, FILIAL_MV FROM "
                     "PROD_ESTOQUE_MOV WHERE ENTSAI_MV = 'S' AND DOCTO_MV = 'EC000001' ORDER BY "
                     "CODIGO_MV"),
              c.saidas);
    // Movement mode consumes the documents: 9001 goes from 3 to 0, 9002 from 4 to 2, 9004 from 12
    // to 9. Document 9003 keeps 6 because it is not drawn on. Balance mode leaves all four as they
    // were.
    EXPECT_EQ(Linhas("SELECT CODIGO_MV, QTPEND_MV FROM PROD_ESTOQUE_MOV WHERE ENTSAI_MV = 'E' "
                     "ORDER BY CODIGO_MV"),
              c.pendentes);
    // The balance case used up the 2 reserved sandals, so EPE000001 drops to 0|0. The movement
    // case sells no sandals, so its reservation stays 2|2.
    EXPECT_EQ(Linhas("SELECT G.QTPED_IT, I.MULTGRADE_IT FROM ITENSPVGRADE G JOIN ITENSPV I ON "
                     "I.PEDIDO_IT = G.PEDIDO_IT AND I.ITEM_IT = G.ITEM_IT WHERE G.PEDIDO_IT = "
                     "'EPE000001'"),
              QStringList{c.reserva});
    EXPECT_EQ(Linhas("SELECT NUM_PEDVENDA_PE, COD_CLI_PE FROM E_PEDIDOS WHERE ID_PE = 100"),
              QStringList{"EC000001|2"});
    // Header 2, six per line, the outcome 1.
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM LOG_ALTERACOES"), 2 + 6 * c.linhas.size() + 1);
    EXPECT_EQ(
        Linhas("SELECT CHAVE, ARQ, CAMPO, VRANT, VRATU FROM LOG_ALTERACOES WHERE CAMPO IN "
               "('NUMPEDCLI', 'NUM_PEDVENDA_PE') OR CHAVE = 'EC000001|003|' || :TAM "
               "ORDER BY ID",
               {{":TAM", c.movimento ? "M" : "*"}}),
        (QStringList{"EC000001|PEDVENDA|NUMPEDCLI||240725KQ3M8T1F",
                     "EC000001|003|" + QString(c.movimento ? "M" : "*") +
                         "|ITENSPVGRADE|INSERIDO - SHOPEE|INSERIDO|INSERIDO",
                     "EC000001|003|" + QString(c.movimento ? "M" : "*") +
                         "|ITENSPVGRADE|QTPED_IT||" + QString(c.movimento ? "3" : "2"),
                     "EC000001|003|" + QString(c.movimento ? "M" : "*") +
                         "|ITENSPVGRADE|CODESTOQUE_IT||" + QString(c.movimento ? "9004" : "0"),
                     "3|240725KQ3M8T1F|E_PEDIDOS|NUM_PEDVENDA_PE||EC000001"}));
    // ROWS 1 takes a single output row; the remark quotes the sales order number.
    EXPECT_EQ(Texto("SELECT OBS_MV FROM PROD_ESTOQUE_MOV WHERE ENTSAI_MV = 'S' ROWS 1"),
              QString::fromUtf8("Saída pelo programa ZivaziVU. Pedido \"EC000001\""));
  }
}

// Asks for 3 units of stock item 16 in every case. Profile 5 finds its own reservation
// EPE000002/001 for 2 units and takes 1 from stock; a row with empty order and item and stock code
// 0 means taken from stock. Profile 3 only sees that reservation when stock is unified.
TEST_F(PedidoVenda, ReservationsOfTheProfileOrOfTheWholeGroupWhenStockIsUnified) {
  struct Caso {
    const char* nome;
    int perfil;
    bool unificado;
    QStringList elementos;  // Pedido|Item|CodEstoque|Qtde
  } casos[] = {
      {"TikTok Shop's own reservation, the rest from stock",
       5,
       false,
       {"EPE000002|001|16|2", "||0|1"}},
      {"another profile's reservation is not used", 3, false, {"||0|3"}},
      {"unified stock: the group's reservations count", 3, true, {"EPE000002|001|16|2", "||0|1"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TComandosErp comandos(db_);
    // The lookup uses an empty variation, so the SKU alone must find the item.
    const auto item = EncontrouProdItemEstoque(comandos, c.perfil, "", "CAM-ALG-M-PRT");
    ASSERT_TRUE(item);
    QStringList elementos;
    // Each allocation element is flattened to Pedido|Item|CodEstoque|Qtde so the whole split
    // compares as one list.
    for (const TItemOrigem& e : AllocateStagedItem(comandos, Perfil(c.perfil, false, c.unificado),
                                                   3, *item, "v1", "EC000009"))
      elementos << QStringList{e.Pedido, e.Item, QString::number(e.CodEstoque),
                               QString::number(e.Qtde)}
                       .join('|');
    EXPECT_EQ(elementos, c.elementos);
  }
}

// Mugs (product 5001) drawn from documents 9001 (3 units) then 9002 (4 units). 9 units take 3 + 4,
// and the 2 left over come back as an element with stock code 0 instead of being dropped.
TEST_F(PedidoVenda, MovementModeTakesOldestDocumentsFirstAndShowsTheShortfall) {
  struct Caso {
    int qtde;
    QStringList elementos;  // CodEstoque|Qtde
  } casos[] = {
      {2, {"9001|2"}},
      {5, {"9001|3", "9002|2"}},
      {9, {"9001|3", "9002|4", "0|2"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.qtde);
    // The transaction is never committed. Each case still expects the full 3 of document 9001, so
    // nothing an earlier case consumed may carry over.
    TTransacao t(db_);
    TComandosErp comandos(db_);
    TListaItemOrigem lista;
    // "*", "01", "001" and "5001" are the size, brand, standardization and product that the stock
    // query test binds as :TAM, :MARCA, :PADRON and :PROD.
    SaidaPorDocumento(comandos, Perfil(3, true), "EC000009", lista, c.qtde, "v", "*", "01", "001",
                      "5001");
    QStringList elementos;
    for (const TItemOrigem& e : lista)
      elementos << QString::number(e.CodEstoque) + "|" + QString::number(e.Qtde);
    EXPECT_EQ(elementos, c.elementos);
  }
}

TEST_F(PedidoVenda, AVariationMappedForTheProfileWinsOverTheSku) {
  TComandosErp c(db_);
  // 180000000036 is the black sandal 36 on Shopee; the SKU names another item.
  EXPECT_EQ(EncontrouProdItemEstoque(c, 3, "180000000036", "BOLSA-PRETA")->Id, 3);
  // Mapped only for Mercado Livre: the SKU decides.
  EXPECT_EQ(EncontrouProdItemEstoque(c, 3, "182736450912", "BOLSA-PRETA")->Id, 13);
  // With an empty SKU the variation mapped for profile 2 alone finds item 16.
  EXPECT_EQ(EncontrouProdItemEstoque(c, 2, "182736450912", "")->Id, 16);
  // With neither a variation nor a SKU, no item is found.
  EXPECT_FALSE(EncontrouProdItemEstoque(c, 2, "", ""));
}

// Each case injects one failure and then demands exactly the seeded state. Sequence values drawn
// before the failure are the only thing allowed to differ.
TEST_F(PedidoVenda, EveryFailureLeavesNothingButGeneratorGaps) {
  struct Caso {
    const char* nome;
    QStringList preparo;  // statements run before the conversion
    std::vector<TItemPedidoVenda> itens;
    const char* mensagem;
  } casos[] = {
      {"an error at the last statement (the outcome's audit entry)",
       {"CREATE EXCEPTION E_TESTE 'falha injetada'",
        "CREATE TRIGGER T_FALHA FOR LOG_ALTERACOES BEFORE INSERT AS BEGIN IF (NEW.ARQ = "
        "'E_PEDIDOS') THEN EXCEPTION E_TESTE; END"},
       {Item(1001, "SAND-PRETO-36", "180000000036", 3, 150, 120),
        Item(1002, "PCO-COR-6", "", 2, 120, 100)},
       "falha injetada"},
      {"an item without stock item",
       {},
       {Item(1001, "SAND-PRETO-36", "", 1, 50, 40), Item(1002, "NAO-EXISTE", "", 1, 10, 10)},
       "Item com SKU inválido. SKU \"NAO-EXISTE\": nenhum item de estoque do ERP tem esse "
       "código. Cadastre o SKU no ERP."},
      {"an order number the staged row cannot hold",
       {"ALTER SEQUENCE ID_PEDVENDA_ECOMMERCE RESTART WITH 999999"},
       {Item(1001, "SAND-PRETO-36", "", 1, 50, 40)},
       "não cabe"},
      {"a reservation an ERP user took meanwhile",
       {"CREATE TRIGGER T_RESERVA FOR ITENSPVGRADE AFTER INSERT AS BEGIN IF (NEW.PEDIDO_IT "
        "STARTING WITH 'EC') THEN UPDATE ITENSPVGRADE SET QTPED_IT = 0 WHERE PEDIDO_IT = "
        "'EPE000001'; END"},
       {Item(1001, "SAND-PRETO-36", "180000000036", 3, 150, 120)},
       "A reserva EPE000001/001"},
      {"a staged row converted meanwhile",
       {"UPDATE E_PEDIDOS SET NUM_PEDVENDA_PE = 'FULL' WHERE ID_PE = 100"},
       {Item(1001, "SAND-PRETO-36", "", 1, 50, 40)},
       "não está mais pendente"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh database per case also drops the triggers and exception the previous case created.
    NovoPedido();
    // The preparation runs in its own statements before the conversion, so it is already in place
    // when the conversion starts.
    for (const QString& sql : c.preparo) ExecSql(db_, sql);
    try {
      Converter(Perfil(3), c.itens);
      // Only Erro is caught below; any other exception escapes and fails the test.
      ADD_FAILURE() << "converted";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
    }
    // The 'FULL' link is cleared again so that EsperaNadaGravado's check for a pending row holds
    // for this case too.
    if (QString(c.nome).startsWith("a staged row")) {
      ExecSql(db_, "UPDATE E_PEDIDOS SET NUM_PEDVENDA_PE = NULL WHERE ID_PE = 100");
    }
    EsperaNadaGravado();
  }
}

// Values no order can have are refused before anything is written, naming
// the field: no line of a negative or truncated quantity, no stock increase
// from an overflow, no amount wrapped around, no sales order without lines.
TEST_F(PedidoVenda, ImpossibleValuesAreRefusedNamingTheFieldAndNothingIsWritten) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The sandal is built with quantity 1, keeping Item's division finite, and only then gets the
  // quantity under test; its original and net totals both equal the price.
  const auto sandalia = [](double qtde, double preco = 50) {
    TItemPedidoVenda i = Item(1001, "SAND-PRETO-36", "", 1, preco, preco);
    i.Qtde = qtde;
    return i;
  };
  struct Caso {
    const char* nome;
    std::vector<TItemPedidoVenda> itens;
    double frete, desconto;
    const char* mensagem;
  } casos[] = {
      {"quantity 1e308", {sandalia(1e308)}, 0, 0, "quantidade do item SAND-PRETO-36 = 1e+308"},
      {"quantity past the integers", {sandalia(3e9)}, 0, 0, "quantidade do item SAND-PRETO-36"},
      {"fractional quantity", {sandalia(2.5)}, 0, 0, "quantidade do item SAND-PRETO-36 = 2.5"},
      {"zero quantity", {sandalia(0)}, 0, 0, "quantidade do item SAND-PRETO-36 = 0"},
      {"negative quantity", {sandalia(-1)}, 0, 0, "quantidade do item SAND-PRETO-36 = -1"},
      {"price 1e308", {sandalia(1, 1e308)}, 0, 0, "preço do item SAND-PRETO-36 = 1e+308"},
      {"price NaN", {sandalia(1, nan)}, 0, 0, "preço do item SAND-PRETO-36 = nan"},
      {"price infinite", {sandalia(1, inf)}, 0, 0, "preço do item SAND-PRETO-36 = inf"},
      {"net line past its column", {sandalia(2000000, 9e6)}, 0, 0, "valor líquido do item"},
      {"freight NaN", {sandalia(1)}, nan, 0, "frete = nan"},
      {"negative discount", {sandalia(1)}, 0, -5, "desconto = -5"},
      {"no items", {}, 0, 0, "Pedido sem itens"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NovoPedido();
    // Freight and discount are set per case after NovoPedido has reset the header.
    cabecalho_.VrFrete = c.frete;
    cabecalho_.VrDescto = c.desconto;
    try {
      Converter(Perfil(3), c.itens);
      ADD_FAILURE() << "converted";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensagem))) << e.message().toStdString();
    }
    EsperaNadaGravado();
  }
}

// The first run fails at the outcome's audit entry and has already drawn EC000001; that number is
// not reused, so the next run gives EC000002. A third run throws because row 100 is now linked.
TEST_F(PedidoVenda, AfterAFailureTheNextRunConvertsOnceWithTheNextNumber) {
  ExecSql(db_, "CREATE EXCEPTION E_TESTE 'falha injetada'");
  ExecSql(db_,
          "CREATE TRIGGER T_FALHA FOR LOG_ALTERACOES BEFORE INSERT AS BEGIN IF (NEW.ARQ = "
          "'E_PEDIDOS') THEN EXCEPTION E_TESTE; END");
  const std::vector<TItemPedidoVenda> itens{Item(1001, "SAND-PRETO-36", "", 3, 150, 120)};
  EXPECT_THROW(Converter(Perfil(3), itens), Erro);
  ExecSql(db_, "DROP TRIGGER T_FALHA");
  EXPECT_EQ(Converter(Perfil(3), itens).NumPedido, "EC000002");
  EXPECT_THROW(Converter(Perfil(3), itens), Erro);
  EXPECT_EQ(Linhas("SELECT NUM_PV FROM PEDVENDA WHERE NUM_PV STARTING WITH 'EC' ORDER BY NUM_PV"),
            (QStringList{"EC000002"} + kPedidosVendaDemo));
  // Two lines, as in the balance case: 2 units from the reservation and 1 from stock.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM ITENSPV WHERE PEDIDO_IT = 'EC000002'"), 2);
}

// The trigger lowers the pending quantity of each document an output draws on by 2 more. The
// conversion must notice the change and fail, and the trigger's own updates must not survive
// either, since EsperaNadaGravado expects 9001|3 and 9002|4.
TEST_F(PedidoVenda, APendingQuantityTakenMeanwhileFailsTheOrderForTheNextRun) {
  // An ERP user consumes 2 units of the document while the order is converted.
  ExecSql(db_,
          "CREATE TRIGGER T_CONSUMO FOR PROD_ESTOQUE_MOV AFTER INSERT AS BEGIN IF (NEW.ENTSAI_MV = "
          "'S') THEN UPDATE PROD_ESTOQUE_MOV SET QTPEND_MV = QTPEND_MV - 2 WHERE CODIGO_MV = "
          "NEW.CODENT_MV; END");
  try {
    Converter(Perfil(3, true), {Item(1001, "CAN-CER-350", "", 5, 299.5, 250)});
    ADD_FAILURE() << "converted";
  } catch (const Erro& e) {
    EXPECT_TRUE(e.message().contains(QString::fromUtf8("próxima execução")))
        << e.message().toStdString();
  }
  EsperaNadaGravado();
}

}  // namespace

namespace {

// A second size row of 3 is added to the reservation. Releasing 1 lowers the line multiplier from
// 2 to 1 and every size row by 1: 36 goes 2 to 1 and 37 goes 3 to 2.
TEST_F(PedidoVenda, ReleasingAReservationReducesTheLineAndEverySizeRowOfIt) {
  ExecSql(db_,
          "INSERT INTO ITENSPVGRADE (PEDIDO_IT, ITEM_IT, TAM_IT, QTPED_IT, ORDEM_IT, "
          "CODESTOQUE_IT) VALUES ('EPE000001', '001', '37', 3, 1, 4)");
  TComandosErp c(db_);
  AbaterReserva(c, "EPE000001", 1, "001");
  EXPECT_EQ(Texto("SELECT MULTGRADE_IT FROM ITENSPV WHERE PEDIDO_IT = 'EPE000001'"), "1");
  EXPECT_EQ(Linhas("SELECT TAM_IT, QTPED_IT FROM ITENSPVGRADE WHERE PEDIDO_IT = 'EPE000001' "
                   "ORDER BY TAM_IT"),
            (QStringList{"36|1", "37|2"}));
}

// The two sandals are sold by variation only, with empty SKUs. With unified stock each sold
// variation is reported once; otherwise the list is empty.
TEST_F(PedidoVenda, UnifiedStockListsEachSoldVariationOnceForThePublishingPass) {
  for (bool unificado : {false, true}) {
    SCOPED_TRACE(unificado);
    NovoPedido();
    const auto r = Converter(
        Perfil(3, false, unificado),
        {Item(1001, "", "180000000036", 3, 150, 120), Item(1002, "", "180000000037", 1, 50, 40)});
    const QStringList esperados =
        unificado ? QStringList{"180000000036", "180000000037"} : QStringList{};
    EXPECT_EQ(r.ProdutosUnificados, esperados);
  }
}

}  // namespace

namespace {

// Headers an earlier run or an ERP user left for the same marketplace order
// of the profile: a header with lines always holds the order, and only the
// monitor's own headers without lines are removed, inside the conversion.
TEST_F(PedidoVenda, AnEarlierSalesOrderWithLinesHoldsTheOrderAndOnlyTheMonitorsEmptyHeadersGo) {
  struct Cabecalho {
    const char* numero;
    bool comLinha;
  };
  struct Caso {
    const char* nome;
    std::vector<Cabecalho> cabecalhos;  // in the order they were written
    QString vinculado;                  // the outcome on the staged row
    QStringList restantes;              // the headers of the order afterwards
  } casos[] = {
      {"an empty header written before the full one",
       {{"EC000050", false}, {"EC000060", true}},
       "EC000060",
       {"EC000050", "EC000060"}},
      {"only an empty header of the monitor", {{"EC000050", false}}, "EC000001", {"EC000001"}},
      {"an empty header an ERP user keyed in",
       {{"PV777", false}},
       "EC000001",
       {"EC000001", "PV777"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NovoPedido();
    for (const Cabecalho& h : c.cabecalhos) {
      // The header carries the same marketplace number and profile 3 that PedidoVendaAnterior
      // looks up.
      ExecSql(db_,
              "INSERT INTO PEDVENDA (NUM_PV, CODCLI_PV, NUMPEDCLI_PV, ID_PERFIL_INTEGRACAO_PV) "
              "VALUES (:N, 2, '240725KQ3M8T1F', 3)",
              {{":N", h.numero}});
      // One line is enough to make the header count as "with lines".
      if (h.comLinha)
        ExecSql(db_,
                "INSERT INTO ITENSPV (PEDIDO_IT, ITEM_IT, PROD_IT, PADRON_IT, SIT_IT, "
                "MULTGRADE_IT) VALUES (:N, '001', '1001', '01', 'B', 1)",
                {{":N", h.numero}});
    }
    QString resultado;
    try {
      // The callback runs inside the conversion. When it finds an earlier header with lines, it
      // throws that header's number, so the test's result is the linked order. Nothing of this
      // conversion remains, and even the empty EC000050 is kept.
      resultado = ConverterPedido(db_, Perfil(3), cabecalho_,
                                  {Item(1001, "SAND-PRETO-36", "180000000036", 1, 50, 40)},
                                  [](TComandosErp& cmd) {
                                    const QString anterior =
                                        PedidoVendaAnterior(cmd, "240725KQ3M8T1F", 3).ComLinhas;
                                    if (!anterior.isEmpty()) throw Erro(anterior);
                                    return VerificaCliente(cmd, "529.982.247-25");
                                  })
                      .NumPedido;
    } catch (const Erro& e) {
      resultado = e.message();  // linked: nothing of this conversion stays
    }
    EXPECT_EQ(resultado, c.vinculado);
    // The monitor's empty EC000050 is gone once the conversion succeeds, which is why the new
    // order can still be EC000001. The user's PV777 stays.
    EXPECT_EQ(Linhas("SELECT NUM_PV FROM PEDVENDA WHERE NUMPEDCLI_PV = '240725KQ3M8T1F' ORDER "
                     "BY NUM_PV"),
              c.restantes);
  }
}

}  // namespace

namespace {

// A kit leaves stock as its components; in movement mode what no entry
// document covers for a component leaves no output row and is reported for
// the order's log instead of vanishing.
TEST_F(PedidoVenda, AKitInMovementModeReportsWhatNoDocumentCoveredForEachComponent) {
  // Entry document 9101 holds 1 pending unit of kit component 6101, size *, in branch 1; no other
  // component has a document.
  ExecSql(db_,
          "INSERT INTO PROD_ESTOQUE_MOV (CODIGO_MV, DOCTO_MV, DATA_MV, ENTSAI_MV, OBS_MV, PROD_MV, "
          "PADRON_MV, MARCA_MV, FILIAL_MV, NUMERACAO_MV, GRADE_MV, CODENT_MV, MULTIPLICADOR_MV, "
          "QTDE_MV, QTPEND_MV, PRECO_MV, USUARIO_MV) VALUES (9101, 'NF9101', CURRENT_TIMESTAMP, "
          "'E', 'ENTRADA', '6101', '001', '01', 1, '*', '**', NULL, 1, 1, 1, 5, 'ERP')");
  // Two kits need 2 of each component. Component 6101 gets 1 from 9101 and is short 1; 6102 and
  // 6103 are short 2 of 2.
  const TPedidoVendaGravado r =
      Converter(Perfil(3, true), {Item(1002, "PCO-COR-6", "", 2, 120, 100)});
  // Faltas has one message per component with a shortfall, in component order, naming the kit, the
  // uncovered count, the standardization and the size.
  EXPECT_EQ(r.Faltas,
            (QStringList{QString::fromUtf8("Kit 6001: faltou documento de entrada para 1 de 2 "
                                           "unidade(s) do componente 6101 (padronização 001, "
                                           "tamanho *); essa saída não foi registrada."),
                         QString::fromUtf8("Kit 6001: faltou documento de entrada para 2 de 2 "
                                           "unidade(s) do componente 6102 (padronização 001, "
                                           "tamanho *); essa saída não foi registrada."),
                         QString::fromUtf8("Kit 6001: faltou documento de entrada para 2 de 2 "
                                           "unidade(s) do componente 6103 (padronização 001, "
                                           "tamanho U); essa saída não foi registrada.")}));
  // The only output of this order is the 1 unit drawn from 9101; the uncovered units appear in
  // Faltas instead.
  EXPECT_EQ(Linhas("SELECT PROD_MV, QTDE_MV, CODENT_MV FROM PROD_ESTOQUE_MOV WHERE ENTSAI_MV = "
                   "'S' AND DOCTO_MV = :N",
                   {{":N", r.NumPedido}}),
            QStringList{"6101|1|9101"});
}

}  // namespace
