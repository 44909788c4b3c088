// Invoice upload against the simulator over HTTPS: the bytes each
// marketplace receives are the filed XML's (both folder layouts), failures
// are not "sent", Mercado Livre's already-sent check, cross-docking and pack
// upload, each order at most once per step and kept sent once uploaded.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "atendimento_fixture.h"

using namespace norvik;

namespace {

// Adds three helpers over the fulfilment fixture. Enviar runs the invoice step for the profile a
// test has just selected. Marcado reads back what the database recorded for an order. Recebido
// reads back the bytes the simulated marketplace stored for it.
class NFe : public test::Atendimento {
 protected:
  // Fills q with the orders due for the invoice step and then uploads them. The profile check
  // comes first: ASSERT_EQ returns from this void method on failure, so a mismatched profile fails
  // the test before anything is sent.
  void Enviar(int perfil) {
    engine->FiltrarPedidos(q, TPasso::EnviarDadosNFe);
    ASSERT_EQ(engine->PerfilIntegracao(), perfil);
    engine->EnviarNFeECommerce(q);
  }
  // Joins the sent flag and the stored key, as in "S|" plus the 44-digit key after an upload, or
  // "N|" while the order is unsent.
  QString Marcado(const QString& numero) {
    return Coluna(numero, "NF_ENVIADA_PE") + "|" + Coluna(numero, "CHAVE_NFE_PE");
  }
  // This is the invoice the simulator holds for the order; tests compare it with the filed XML
  // byte for byte.
  std::string Recebido(const QString& numero) { return mp->Get(numero.toStdString())->nota; }
};

// Four marketplaces times two folder layouts give eight orders. Each order has its own id, its own
// profile 100 + id and its own key.
TEST_F(NFe, EachMarketplaceReceivesTheFiledBytesInEitherFolderLayout) {
  struct Caso {
    int integrador;
    const char* marketplace;
    const char* numero;
  };
  const Caso casos[] = {{itShopee, "shopee", "SHP1"},
                        {itShein, "shein", "GSH1"},
                        {itTiktok, "tiktok", "5770001"},
                        {itMercadoLivre, "ml", "2000001"}};
  // The id keeps counting across both passes: ids 1 to 4 use the flat layout and ids 5 to 8 use
  // the per-branch layout. Id 8 is therefore Mercado Livre's per-branch order, number "2000001" +
  // "0" = "20000010", which is the pack checked below.
  int id = 0;
  for (const bool porFilial : {false, true}) {
    // The layout must be chosen before this pass's invoices are filed.
    SepararXmlPorFilial(porFilial ? "S" : "N");
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.marketplace) + (porFilial ? " per branch" : ""));
      ++id;
      // The trailing "0" keeps the per-branch pass's order numbers apart from the flat pass's.
      const QString numero = QString(c.numero) + (porFilial ? "0" : "");
      SelectProfile(100 + id, c.integrador);
      const bool ml = c.integrador == itMercadoLivre;
      // Each marketplace starts from its own status: "1" for Shein, "paid" for Mercado Livre and
      // "READY_TO_SHIP" for the others. Only Mercado Livre gets a shipment id, "44" + number, and
      // these values must match the simulator state set just below.
      Convertido(id, 100 + id, c.integrador, numero, c.marketplace,
                 c.integrador == itShein ? "1"
                 : ml                    ? "paid"
                                         : "READY_TO_SHIP",
                 {{"PLP_NUMBER_PE", "PKG" + numero},
                  {"PRIM_COD_CLASS_DEST_PE", ml ? "44" + numero : QString()},
                  {"STATUS_ECOMMERCE_PE", c.integrador == itShein ? "1" : ""}});
      // The simulator's order is given the same package, shipment and key as the database row. The
      // expected key lets it refuse an invoice that belongs to another order, as the refusal test
      // further down shows.
      mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
        e.pacote = ("PKG" + numero).toStdString();
        e.envio = ml ? ("44" + numero).toStdString() : "";
        e.chave = Chave(id).toStdString();
      });
      // The fourth argument files the XML in the per-branch layout. The returned bytes are what
      // the marketplace must receive unchanged.
      const QByteArray xml = Faturar(id, Chave(id), true, porFilial);
      Enviar(100 + id);
      EXPECT_EQ(Recebido(numero), xml.toStdString()) << Entries().join("\n").toStdString();
      EXPECT_EQ(Marcado(numero), "S|" + Chave(id));
    }
  }
  // Mercado Livre's pack upload: multipart with the part "fiscal_document".
  for (const auto& r : Pedidos("POST", "/ml/packs/20000010/fiscal_documents"))
    EXPECT_EQ(r.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
  // After the uploads, a copy named by id 8's key exists under XmlMP.
  EXPECT_TRUE(QFile::exists(dir.file("XmlMP/" + Chave(8) + "-NFe-protocolo.xml")));
}

// All four orders are prepared first and then sent in one pass. Each must get its own single error
// entry, stay unsent and cause no upload.
TEST_F(NFe, AnOrderWithoutAnAuthorisedInvoiceIsNotSent) {
  struct Caso {
    const char* nome;
    std::function<void(NFe&, int)> preparar;
    const char* texto;  // the local-log error
  };
  const Caso casos[] = {
      {"no invoice", [](NFe&, int) {}, "Erro ao enviar os dados da NFe: Nota não encontrada. "},
      {"key not 44 digits", [](NFe& t, int id) { t.Faturar(id, "12345", false); },
       "Erro ao enviar os dados da NFe: Nota não encontrada. "},
      {"no file", [](NFe& t, int id) { t.Faturar(id, Chave(id), false); },
       "Não foi encontrado o arquivo \""},
      {"file past its bound",
       [this](NFe& t, int id) {
         // The invoice is filed normally and then padded with 1024 spaces, which pushes it past
         // the 1024-byte bound.
         t.Faturar(id, Chave(id));
         QFile f(dir.file("NFe/xml_nfe_prot/202612/" + Chave(id) + "-NFe-protocolo.xml"));
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write(QByteArray(1024, ' '));
       },
       "Erro ao enviar os dados da NFe: SHP4 O arquivo "},
  };
  // TAMANHO_NFE=1 gives a bound of 1024 bytes, as the log text checked below states.
  WriteSettings(true, "[LIMITES]\nTAMANHO_NFE=1\n");
  SelectProfile(3, itShopee);
  int id = 0;
  for (const Caso& c : casos) {
    ++id;
    // Orders SHP1 to SHP4 follow the case order; the check loop rebuilds the same numbers.
    Convertido(id, 3, itShopee, "SHP" + QString::number(id), "shopee", "READY_TO_SHIP");
    c.preparar(*this, id);
  }
  Enviar(3);
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString numero = "SHP" + QString::number(++id);
    EXPECT_EQ(Marcado(numero), "N|");
    // Entries take the form "Enviar NFe|number|E|text", and each order must appear exactly once.
    EXPECT_EQ(Entries().filter("Enviar NFe|" + numero + "|E|" + c.texto).size(), 1)
        << Entries().join("\n").toStdString();
  }
  EXPECT_EQ(Entries().filter("passa do limite de 1024 bytes ([LIMITES] TAMANHO_NFE").size(), 1);
  EXPECT_TRUE(Pedidos("POST", kUpload).empty());
}

// A valid invoice is filed, but dropping a column the lookup reads makes the lookup itself fail.
// That failure is logged as "Tente novamente", not as "Nota não encontrada", and the order stays
// unsent.
TEST_F(NFe, AFailedInvoiceLookupAsksToTryAgain) {
  SelectProfile(3, itShopee);
  Convertido(1, 3, itShopee, "SHP1", "shopee", "READY_TO_SHIP");
  Faturar(1, Chave(1));
  Exec("ALTER TABLE ITENSNS DROP CFOP_SA");
  Enviar(3);
  EXPECT_EQ(Marcado("SHP1"), "N|");
  EXPECT_EQ(
      Entries().filter("Enviar NFe|SHP1|E|Erro ao enviar os dados da NFe: Tente novamente.").size(),
      1);
}

// Each case gets order P<id> on its own profile. The faked upload reply matches only requests
// whose query names that order.
TEST_F(NFe, UploadFailuresAreLoggedAndNotSent) {
  struct Caso {
    int integrador;
    const char* marketplace;
    int status;
    const char* corpo;
    const char* texto;
  };
  // The last two cases show that an error status wins over a body that reads as accepted.
  const Caso casos[] = {
      {itShein, "shein", 500, "", "HTTP 500"},
      {itShein, "shein", 200, R"({"code":"1","msg":"pedido bloqueado"})", "pedido bloqueado"},
      {itShopee, "shopee", 200,
       R"({"error":"error_param","message":"Wrong parameters, detail: The invoice status is invalid to upload invoice data. status: INVOICE_STATUS_INVALID"})",
       "Verifique a necessidade de envio de Notas para este perfil."},
      {itShopee, "shopee", 502, "<html>Bad Gateway</html>", "resposta inválida"},
      {itTiktok, "tiktok", 200,
       R"({"message":"Success","data":{"errors":[{"message":"pacote inválido"}]}})",
       "pacote inválido"},
      // A body that reads as accepted under an error status is no success.
      {itShopee, "shopee", 500, R"({"error":"","message":""})", "HTTP 500"},
      {itTiktok, "tiktok", 503, R"({"code":0,"message":"Success","data":{}})", "HTTP 503"},
  };
  int id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(id));
    ++id;
    const QString numero = "P" + QString::number(id);
    SelectProfile(100 + id, c.integrador);
    Convertido(id, 100 + id, c.integrador, numero, c.marketplace,
               c.integrador == itShein ? "1" : "READY_TO_SHIP",
               {{"STATUS_ECOMMERCE_PE", c.integrador == itShein ? "1" : ""}});
    Faturar(id, Chave(id));
    sim->On("POST", kUpload)
        .WhenQueryContains("order=" + numero.toStdString())
        .Reply(c.status, c.corpo);
    Enviar(100 + id);
    EXPECT_EQ(Marcado(numero), "N|");
    // The expected text only has to appear somewhere in that order's error entries.
    EXPECT_TRUE(Entries().filter(numero + "|E|").join("\n").contains(c.texto))
        << Entries().join("\n").toStdString();
  }
}

// An authorised XML filed without its declaration still goes as XML.
TEST_F(NFe, EveryInvoiceGoesWithTheXmlContentType) {
  // Shopee and Shein are run against an invoice filed without its first line.
  struct Caso {
    int integrador;
    const char* marketplace;
    const char* numero;
  };
  const Caso casos[] = {{itShopee, "shopee", "SHP1"}, {itShein, "shein", "GSH1"}};
  int id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.marketplace);
    ++id;
    SelectProfile(100 + id, c.integrador);
    Convertido(id, 100 + id, c.integrador, c.numero, c.marketplace,
               c.integrador == itShein ? "1" : "READY_TO_SHIP",
               {{"STATUS_ECOMMERCE_PE", c.integrador == itShein ? "1" : ""}});
    QByteArray xml = Faturar(id, Chave(id));
    // This drops everything up to the first newline, here the declaration. If there were no
    // newline, indexOf would give -1, mid(0) would keep the whole file, and the test would then
    // check an ordinary file.
    xml = xml.mid(xml.indexOf('\n') + 1);  // "<nfeProc ..." first
    QFile f(dir.file("NFe/xml_nfe_prot/202612/" + Chave(id) + "-NFe-protocolo.xml"));
    // Truncate makes sure no bytes of the longer original remain after the shortened copy is
    // written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();
    Enviar(100 + id);
    EXPECT_EQ(Recebido(c.numero), xml.toStdString()) << Entries().join("\n").toStdString();
    EXPECT_EQ(Marcado(c.numero), "S|" + Chave(id));
    // The last upload is this case's own, and it must still be labelled application/xml.
    const auto envios = Pedidos("POST", kUpload);
    ASSERT_FALSE(envios.empty());
    EXPECT_EQ(envios.back().Header("Content-Type"), "application/xml");
  }
}

// The simulator expects key 99 but receives the invoice carrying key 1. It refuses the invoice, so
// nota_aceita stays false and the order stays unsent.
TEST_F(NFe, TheSimulatorRefusesAnInvoiceThatIsNotTheOrdersWellFormedXml) {
  SelectProfile(3, itShopee);
  Convertido(1, 3, itShopee, "SHP1", "shopee", "READY_TO_SHIP");
  mp->Update("SHP1", [](sim::PedidoEstado& e) { e.chave = Chave(99).toStdString(); });
  Faturar(1, Chave(1));  // another order's key
  Enviar(3);
  EXPECT_EQ(Marcado("SHP1"), "N|");
  EXPECT_FALSE(mp->Get("SHP1")->nota_aceita);
  std::string chave;
  // Crossed tags are not well-formed XML.
  EXPECT_TRUE(sim::RecusaNFe("<a><b></a></b>", "", chave));
  // toLatin1 turns "ç" and "ã" into single bytes, which are invalid inside a UTF-8 document.
  EXPECT_TRUE(sim::RecusaNFe(
      QString("<a><c>Conceição</c><chNFe>" + Chave(1) + "</chNFe></a>").toLatin1().toStdString(),
      "", chave));  // Windows-1252 bytes in a UTF-8 document
  // The fixture's own XML for key 1 is accepted.
  EXPECT_FALSE(sim::RecusaNFe(test::Atendimento::Xml(Chave(1)).toStdString(), "", chave));
}

// Runs every test on Mercado Livre profile 2.
class NFeML : public NFe {
 protected:
  // Order id 1 becomes order "200001" with shipment "44200001". By default the shipment is
  // ready_to_ship/invoice_pending, the state in which an upload is asked for.
  void Pedido(int id, const std::string& tipo, const std::string& status = "ready_to_ship",
              const std::string& subestado = "invoice_pending") {
    const QString numero = "20000" + QString::number(id);
    Convertido(id, 2, itMercadoLivre, numero, "ml", "paid",
               {{"PRIM_COD_CLASS_DEST_PE", "44" + numero}});
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.envio = ("44" + numero).toStdString();
      e.tipo_logistico = tipo;
      e.status_envio = status;
      e.subestado_envio = subestado;
    });
    Faturar(id, Chave(id));
  }
  // Selecting profile 2 here keeps Enviar(2)'s profile check true for every test.
  void SetUp() override {
    NFe::SetUp();
    SelectProfile(2, itMercadoLivre);
  }
};

// The marketplace already holds an invoice with key 77, not the filed key 1. The order is marked
// with the marketplace's key, and neither the pack nor the shipment upload is posted.
TEST_F(NFeML, AnInvoiceTheMarketplaceHoldsIsMarkedWithItsKeyWithoutUpload) {
  Pedido(1, "drop_off");
  mp->Update("200001", [](sim::PedidoEstado& e) {
    e.nota_aceita = true;
    e.chave_aceita = Chave(77).toStdString();
  });
  Enviar(2);
  EXPECT_EQ(Marcado("200001"), "S|" + Chave(77));
  EXPECT_TRUE(Pedidos("POST", "/ml/packs/200001/fiscal_documents").empty());
  EXPECT_TRUE(Pedidos("POST", "/ml/shipments/44200001/invoice_data/").empty());
}

// A cross-docking shipment in pending/buffered is refused with a logged entry. Once the shipment
// asks for the invoice, the next pass uploads it exactly once, as XML.
TEST_F(NFeML, CrossDockingWaitsUntilTheShipmentAsksForTheInvoice) {
  Pedido(1, "cross_docking", "pending", "buffered");
  Enviar(2);
  EXPECT_EQ(Marcado("200001"), "N|");
  EXPECT_EQ(Entries()
                .filter("Enviar NFe|200001|E|Pedido não autorizado para o Envio de Nota Fiscal.")
                .size(),
            1);
  mp->Update("200001", [](sim::PedidoEstado& e) {
    e.status_envio = "ready_to_ship";
    e.subestado_envio = "invoice_pending";
  });
  Enviar(2);
  EXPECT_EQ(Marcado("200001"), "S|" + Chave(1));
  const auto envios = Pedidos("POST", "/ml/shipments/44200001/invoice_data/");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(envios[0].Header("Content-Type"), "application/xml");
  EXPECT_EQ(envios[0].body, test::Atendimento::Xml(Chave(1)).toStdString());
}

// Order 1's invoice read keeps answering 404 even after its upload, but the order stays marked
// sent.
TEST_F(NFeML, AnUploadedInvoiceStaysSentWhileTheMarketplaceLagsAndRequestsStayBounded) {
  const int n = 4;
  for (int id = 1; id <= n; ++id) Pedido(id, "xd_drop_off");
  // The marketplace's own state lags: its invoice read still finds none after the upload.
  sim->On("GET", "/ml/shipments/44200001/invoice_data").Reply(404, R"({"message":"not found"})");
  Enviar(2);
  for (int id = 1; id <= n; ++id) {
    const QString numero = "20000" + QString::number(id);
    EXPECT_EQ(Pedidos("POST", "/ml/shipments/44" + numero.toStdString() + "/invoice_data/").size(),
              1u)
        << numero.toStdString();
    EXPECT_EQ(Marcado(numero), "S|" + Chave(id));
  }
  // One refresh before the walk, and after each upload that order's alone: per order
  // at most the invoice data, the pack's documents, the order, the shipment and its label.
  EXPECT_LE(sim->Requests().size(), static_cast<size_t>(n * 5 + n * (3 + 1 + 5) + 10));
  // Despite the lagging 404, the second pass posts nothing new for order 1.
  Enviar(2);  // the next cycle uploads nothing again
  EXPECT_EQ(Pedidos("POST", "/ml/shipments/44200001/invoice_data/").size(), 1u);
  // "No invoice there yet" (404) is the answer the already-sent check expects:
  // the uploads leave no error entry of theirs behind.
  const QStringList entradas = Entries();
  EXPECT_TRUE(entradas.filter("|HTTP Request|").isEmpty()) << entradas.join("\n").toStdString();
  EXPECT_TRUE(entradas.filter(QRegularExpression("\\|Enviar NFe\\|.*\\|E\\|")).isEmpty())
      << entradas.join("\n").toStdString();
}

// A read of the marketplace's invoice that is not a JSON object is a failed
// read: the order is not uploaded and waits for the next cycle.
TEST_F(NFeML, AnUnreadableInvoiceReadIsNoReasonToUpload) {
  // A 200 reply whose body is not JSON leaves the order unsent and unposted, with an error entry
  // logged.
  Pedido(1, "xd_drop_off");
  sim->On("GET", "/ml/shipments/44200001/invoice_data").NotJson(200);
  Enviar(2);
  EXPECT_EQ(Marcado("200001"), "N|");
  EXPECT_TRUE(Pedidos("POST", "/ml/shipments/44200001/invoice_data/").empty());
  EXPECT_FALSE(Entries().filter("Enviar NFe|200001|E|").isEmpty())
      << Entries().join("\n").toStdString();
}

}  // namespace
