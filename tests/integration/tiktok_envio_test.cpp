// TikTok Shop ship package requests and labels against the simulator's
// gateway and file host.
#include <gtest/gtest.h>

#include "envio_etiquetas_fixture.h"

using namespace norvik;

namespace {

// Fixture for the TikTok Shop ship and label steps; every order it creates gets a package, so the
// ship and label requests have a package id to send.
class TiktokEnvio : public test::EnvioEtiquetas {
 public:
  // A TikTok Shop order of the profile awaiting shipment, with its package.
  void Pedido(int id, const QString& numero, std::map<QString, QVariant> colunas = {},
              const std::string& status = "AWAITING_SHIPMENT", int perfil = 5) {
    // The status and extra columns go straight to the converted order, so a test can start an
    // order from a label state or an order status other than awaiting shipment.
    Convertido(id, perfil, itTiktok, numero, "tiktok", status, colunas);
    // The package id follows the order id, so order 3 becomes "PKG-3"; tests that need a seller
    // shipment overwrite tipo_envio afterwards.
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.pacote = "PKG-" + std::to_string(id);
      e.tipo_envio = "TIKTOK";
    });
  }
  // Profile 5 is selected as a TikTok profile, which matches the default perfil of Pedido.
  void SetUp() override {
    EnvioEtiquetas::SetUp();
    SelectProfile(5, itTiktok);
  }
};

// Each order's handover data is set on the simulator before one GerarRastreio pass, and the ship
// request bodies are then compared in order.
TEST_F(TiktokEnvio, ShipsSellerPackagesWithTheStoredTrackingAndOthersAsProposed) {
  struct Caso {
    const char* numero;
    const char* tipo;      // "shipping_type"
    const char* entrega;   // "handover_method" proposed
    long long coleta;      // pickup slot start; 0: none proposed
    const char* esperado;  // the ship request
  };
  // SELLER sends self_shipment built from the order's stored tracking and carrier columns; a
  // proposed PICKUP also carries its slot; DROP_OFF sends only the method.
  const Caso casos[] = {
      {"TTS1", "SELLER", "", 0,
       R"({"package_id":"PKG-1","self_shipment":{"tracking_number":"BR1","shipping_provider_id":"7117"}})"},
      {"TTS2", "TIKTOK", "PICKUP", 1797080400,
       R"({"package_id":"PKG-2","handover_method":"PICKUP","pickup_slot":{"start_time":1797080400,"end_time":1797087600}})"},
      {"TTS3", "TIKTOK", "DROP_OFF", 0, R"({"package_id":"PKG-3","handover_method":"DROP_OFF"})"},
  };
  // Ids count from 1, so the nth case gets package "PKG-n" and tracking "BRn", which the expected
  // bodies spell out.
  int id = 0;
  for (const Caso& c : casos) {
    ++id;
    Pedido(id, c.numero,
           {{"TRACKING_NUMBER_PE", "BR" + QString::number(id)}, {"TRANSP_ID_PE", "7117"}});
    mp->Update(c.numero, [&](sim::PedidoEstado& e) {
      e.tipo_envio = c.tipo;
      e.entrega = c.entrega;
      e.coleta_inicio = c.coleta;
      // The slot is two hours long: 1797080400 + 7200 = 1797087600, the end_time in the TTS2 body;
      // with no slot both bounds stay 0.
      e.coleta_fim = c.coleta ? c.coleta + 7200 : 0;
    });
  }
  Selecionar(5);
  engine->Marketplace().GerarRastreio(q);

  // The tracking-parameter body has its own spacing, unlike the compact ship bodies, so the
  // comparison is exact text.
  EXPECT_EQ(Corpos("pedido/param_rastreio")[0], R"({"package_id": "PKG-1" })");
  const std::vector<std::string> envios = Corpos("pedido/agendar_envio");
  // One ship request per case, sent in case order, so envios[i] pairs with casos[i].
  ASSERT_EQ(envios.size(), std::size(casos));
  for (size_t i = 0; i < envios.size(); ++i) {
    const Caso& c = casos[i];
    SCOPED_TRACE(c.numero);
    EXPECT_EQ(envios[i], c.esperado);
    // The third element of Etiqueta is the label state, which moves to REQUESTED once the ship is
    // accepted.
    EXPECT_EQ(std::get<2>(Etiqueta(c.numero)), "REQUESTED");
    EXPECT_TRUE(mp->Get(c.numero)->pacote_enviado);
    // Log entries read profile|step|order|level|text; "I" marks an information entry.
    EXPECT_TRUE(Entries().contains(QString("5|Gerar Rastreio|") + c.numero +
                                   "|I|Solicitada a geração do código de rastreio. Processando."));
  }
  EXPECT_TRUE(EngineLines().contains("Gerar Rastreio: TTS2 ID PACOTE: PKG-2"));
}

// Every refused ship must leave the order as it was, with its label still NEW and its package not
// shipped.
TEST_F(TiktokEnvio, ARefusedShipIsLoggedAndLeavesTheLabelState) {
  struct Caso {
    const char* numero;
    const char* tipo;
    const char* status;
    const char* linha;  // the text-log line
    const char* erro;   // the error entry; empty: none
  };
  // TTR1 is a seller shipment with no tracking columns stored; TTR4 is cancelled, so it is only
  // noted in the text log, gets no error entry and sends no request.
  const Caso casos[] = {
      {"TTR1", "SELLER", "AWAITING_SHIPMENT",
       "Resultado: Não foi possível agendar envio: self_shipment.tracking_number and "
       "self_shipment.shipping_provider_id are required for seller shipping.",
       "Não foi possível agendar envio: self_shipment.tracking_number and "
       "self_shipment.shipping_provider_id are required for seller shipping."},
      {"TTR2", "TIKTOK", "AWAITING_SHIPMENT",  // pickup without a slot offered
       "Resultado: Não foi possível agendar envio: pickup_slot is not one offered for the "
       "package.",
       "Não foi possível agendar envio: pickup_slot is not one offered for the package."},
      {"TTR3", "TIKTOK", "IN_TRANSIT",
       "Resultado: Não foi possível agendar envio: Package status IN_TRANSIT does not allow "
       "shipping.",
       "Não foi possível agendar envio: Package status IN_TRANSIT does not allow shipping."},
      {"TTR4", "TIKTOK", "CANCELLED", "Pedido cancelado: TTR4", ""},
  };
  int id = 0;
  for (const Caso& c : casos) {
    // The label starts as NEW so the test can check that a refusal does not move it.
    Pedido(++id, c.numero, {{"ETIQ_STATUS_PE", "NEW"}}, c.status);
    mp->Update(c.numero, [&](sim::PedidoEstado& e) { e.tipo_envio = c.tipo; });
  }
  Selecionar(5);
  engine->Marketplace().GerarRastreio(q);
  const QStringList linhas = EngineLines();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    EXPECT_TRUE(linhas.contains(c.linha)) << linhas.join('\n').toStdString();
    const QStringList erros = Entries().filter(QString("5|Gerar Rastreio|") + c.numero + "|E|");
    // The first character of erro decides the case: an empty string expects no error entry for the
    // order, otherwise exactly one with that text.
    EXPECT_EQ(erros, *c.erro ? QStringList{QString("5|Gerar Rastreio|") + c.numero + "|E|" + c.erro}
                             : QStringList{});
    EXPECT_EQ(std::get<2>(Etiqueta(c.numero)), "NEW");
    EXPECT_FALSE(mp->Get(c.numero)->pacote_enviado);
  }
  EXPECT_EQ(Corpos("pedido/param_rastreio").size(), 3u);  // none for the cancelled order
}

// Each case uses its own profile and order, so the label type of one case cannot reach another.
TEST_F(TiktokEnvio, StoresTheServedLabelAsItIsAndMarksItReady) {
  struct Caso {
    const char* tipo;  // the profile's label type
    const char* formato;
    bool redireciona;  // the address sends to where the file is
  };
  // An empty label type is stored as empty and asked for with an empty document_format; in that
  // case the file is reached through a redirect.
  const Caso casos[] = {{"PDF", "PDF", false}, {"", "", true}, {"ZPL", "ZPL", false}};
  // Starting at 10 gives orders TTE11 to TTE13, each on the profile with the same number and with
  // package PKG-11 to PKG-13.
  int id = 10;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    const QString numero = "TTE" + QString::number(++id);
    SelectProfile(id, itTiktok);  // one profile per label type
    Pedido(id, numero, {{"ETIQ_STATUS_PE", "REQUESTED"}, {"NF_ENVIADA_PE", "S"}},
           "AWAITING_SHIPMENT", id);
    // PublicarPdf returns the file's address and its bytes; the bytes are what the stored label
    // must equal.
    std::pair<std::string, QByteArray> arquivo = PublicarPdf(numero);
    // For ZPL the served file is replaced by a plain-text ZPL label, so both the expected content
    // and the address change.
    if (QString(c.tipo) == "ZPL") {
      arquivo.second = "^XA\n^FO50,50^A0N,40,40^FD" + numero.toUtf8() + "^FS\n^XZ\n";
      arquivos->Publicar(numero.toStdString() + ".zpl", arquivo.second.toStdString(), "text/plain");
      arquivo.first = sim::HospedagemArquivos::Caminho(numero.toStdString() + ".zpl");
    }
    // The redirecting address points at the PDF already published, so the stored content is still
    // those PDF bytes.
    if (c.redireciona) {
      arquivos->Falhar("r-" + numero.toStdString(), sim::HospedagemArquivos::Falha::Redireciona,
                       numero.toStdString() + ".pdf");
      arquivo.first = sim::HospedagemArquivos::Caminho("r-" + numero.toStdString());
    }
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.pacote_enviado = true;
      e.doc_url = arquivo.first;
    });
    TipoEtiqueta(id, c.tipo);
    // The tracking step's selection must pick exactly this order before the step runs.
    engine->FiltrarPedidos(q, TPasso::AtualizarRastreio);  // the tracking step's selection
    ASSERT_EQ(q.RecordCount(), 1);
    engine->Marketplace().AtualizarRastreio(q);

    // The requested format copies the profile's label type, including the empty one.
    EXPECT_EQ(Corpos("pedido/etiqueta").back(), "{\"package_id\": \"PKG-" + std::to_string(id) +
                                                    "\", \"document_format\": \"" + c.formato +
                                                    "\" }");
    const auto [conteudo, tipo, estado] = Etiqueta(numero);
    EXPECT_EQ(conteudo, arquivo.second);
    // Only the ZPL label is plain text; both PDF-served cases carry binary bytes.
    EXPECT_EQ(TemBytesBinarios(conteudo), QString(c.tipo) != "ZPL");
    EXPECT_EQ(tipo, c.tipo);
    EXPECT_EQ(estado, "READY");
    EXPECT_TRUE(EngineLines().contains(QString("TipoEtiq: ") + c.tipo));
    engine->FiltrarPedidos(q, TPasso::AtualizarRastreio);  // a stored label is not fetched again
    EXPECT_EQ(q.RecordCount(), 0);
  }
  // No case may leave an error entry behind.
  EXPECT_TRUE(Entries().filter("|E|").isEmpty()) << Entries().join('\n').toStdString();
}

// A label address that serves no usable file leaves that order REQUESTED with one error entry,
// while later orders still get their labels.
TEST_F(TiktokEnvio, AnAddressServingNoLabelIsLoggedAndStoresNothing) {
  using F = sim::HospedagemArquivos::Falha;
  struct Caso {
    F falha;
    const char* motivo;
  };
  // Each kind of failure the file host can simulate, paired with the text its error entry must
  // contain.
  const Caso casos[] = {{F::NaoEncontrado, "HTTP 404 em "},
                        {F::PaginaErro, "não é uma etiqueta PDF: <!DOCTYPE html>"},
                        {F::PaginaErro502, "HTTP 502 em "},
                        {F::Vazio, "Etiqueta vazia em "}};
  TipoEtiqueta(5, "PDF");
  // Starting at 20 gives orders TTF21 to TTF24; the check loop below counts the same way.
  int id = 20;
  for (const Caso& c : casos) {
    const QString numero = "TTF" + QString::number(++id);
    Pedido(id, numero, {{"ETIQ_STATUS_PE", "REQUESTED"}});
    const std::string endereco = PublicarPdf(numero).first;
    // The failure is set on the same file the order's address points to.
    arquivos->Falhar(numero.toStdString() + ".pdf", c.falha);
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.pacote_enviado = true;
      e.doc_url = endereco;
    });
  }
  Pedido(30, "TTF30", {{"ETIQ_STATUS_PE", "REQUESTED"}});  // the walk goes on after them
  const auto [endereco, pdf] = PublicarPdf("TTF30");
  mp->Update("TTF30", [&](sim::PedidoEstado& e) {
    e.pacote_enviado = true;
    e.doc_url = endereco;
  });
  Selecionar(5);
  engine->Marketplace().AtualizarRastreio(q);

  // Reset so the check loop builds the same order numbers as the setup loop.
  id = 20;
  for (const Caso& c : casos) {
    const QString numero = "TTF" + QString::number(++id);
    SCOPED_TRACE(numero.toStdString());
    // Nothing is stored: empty content and type, and the state stays REQUESTED.
    EXPECT_EQ(Etiqueta(numero), std::make_tuple(QByteArray(), QString(), QString("REQUESTED")));
    const QStringList erros = Entries().filter("5|Atualizar Rastreio|" + numero + "|E|");
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(
        erros[0].startsWith("5|Atualizar Rastreio|" + numero + "|E|Erro ao salvar a etiqueta: "));
    EXPECT_TRUE(erros[0].contains(c.motivo)) << erros[0].toStdString();
    EXPECT_TRUE(EngineLines().contains("Pedido: " + numero));
  }
  EXPECT_EQ(std::get<0>(Etiqueta("TTF30")), pdf);
}

// For PDF_ITENS the label is still asked as PDF and is then converted to ZPL together with the
// invoice items; a converter failure is logged and stores nothing.
TEST_F(TiktokEnvio, PdfItensStoresTheLabelWithItsItemsOrLogsTheConverterFailure) {
  struct Caso {
    const char* numero;
    QByteArray conversor;  // empty: the project's own
  };
  // The second converter writes to stderr and exits with 2, and both the exit code and that
  // message must show up in the error entry.
  const Caso casos[] = {{"TTZ41", {}}, {"TTZ42", "echo 'pdf2zpl: sem memoria' >&2\nexit 2\n"}};
  int id = 40;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    SelectProfile(++id, itTiktok);  // one pass each
    TipoEtiqueta(id, "PDF_ITENS");
    Pedido(id, c.numero, {{"ETIQ_STATUS_PE", "REQUESTED"}}, "AWAITING_SHIPMENT", id);
    // The invoice has two items, so the converted label of TTZ41 must carry the second one.
    NotaComItens(id, Chave(id), 2);
    const std::string endereco = PublicarPdf(c.numero).first;
    mp->Update(c.numero, [&](sim::PedidoEstado& e) {
      e.pacote_enviado = true;
      e.doc_url = endereco;
    });
    // The converter is set before the step runs, because the conversion happens inside
    // AtualizarRastreio.
    Conversor(c.conversor);
    Selecionar(id);
    engine->Marketplace().AtualizarRastreio(q);
    EXPECT_TRUE(QString::fromStdString(Corpos("pedido/etiqueta").back())
                    .endsWith("\"document_format\": \"PDF\" }"));
  }
  const auto [conteudo, tipo, estado] = Etiqueta("TTZ41");
  EXPECT_TRUE(conteudo.startsWith("^XA"));
  EXPECT_TRUE(conteudo.contains("^FDSKU-2 - Item 2^FS"));
  // The converted label is stored under the type ZPLI, not the profile's PDF_ITENS.
  EXPECT_EQ(tipo, "ZPLI");
  EXPECT_EQ(estado, "READY");

  // A failed conversion leaves the order exactly as a failed download does.
  EXPECT_EQ(Etiqueta("TTZ42"), std::make_tuple(QByteArray(), QString(), QString("REQUESTED")));
  const QStringList erros = Entries().filter("42|Atualizar Rastreio|TTZ42|E|");
  ASSERT_EQ(erros.size(), 1) << Entries().join('\n').toStdString();
  EXPECT_TRUE(
      erros[0].contains("Erro ao converter a etiqueta em ZPL: Conversor de etiquetas "
                        "terminou com código 2. pdf2zpl: sem memoria"))
      << erros[0].toStdString();
}

}  // namespace

namespace {

// Labels of orders whose replies fail: each failure is the order's own, with
// its error entry, and the orders after it still get their label.
TEST_F(TiktokEnvio, ALabelReplyThatFailsEndsOnlyItsOrder) {
  TipoEtiqueta(5, "PDF");
  for (int id = 1; id <= 3; ++id) {
    const QString numero = "TTG" + QString::number(id);
    Pedido(id, numero, {{"ETIQ_STATUS_PE", "REQUESTED"}});
    const std::string endereco = PublicarPdf(numero).first;
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.pacote_enviado = true;
      e.doc_url = endereco;
    });
  }
  const std::string etiqueta = "/zivazivu/index.php/pedido/etiqueta";
  // PKG-1 gets a reply that is not JSON; PKG-2 gets a well-formed success whose data holds no
  // document.
  sim->On("POST", etiqueta).WhenBodyContains("\"PKG-1\"").NotJson(200);
  sim->On("POST", etiqueta)
      .WhenBodyContains("\"PKG-2\"")
      .Reply(200, R"({"code":0,"message":"Success","data":{}})");
  Selecionar(5);
  engine->Marketplace().AtualizarRastreio(q);

  for (const char* numero : {"TTG1", "TTG2"}) {
    SCOPED_TRACE(numero);
    EXPECT_EQ(std::get<2>(Etiqueta(numero)), "REQUESTED");
    EXPECT_EQ(Entries().filter(QString("5|Atualizar Rastreio|") + numero + "|E|").size(), 1)
        << Entries().join('\n').toStdString();
    EXPECT_TRUE(EngineLines().contains(QString("Pedido: ") + numero));
  }
  // The third order is still labelled after both failures.
  EXPECT_EQ(std::get<2>(Etiqueta("TTG3")), "READY");
}

// Orders that keep failing never keep the others from their turn: a full
// selection is followed by the orders after it.
TEST_F(TiktokEnvio, FailingOrdersLeaveTheLaterOnesTheirTurn) {
  // With a limit of 2 orders per selection, the first pass takes the two failing orders and the
  // second pass has to reach TTV3.
  SetParametroMP("LIMITE_PEDIDOS_CONSULTAS", "2");
  TipoEtiqueta(5, "PDF");
  for (int id = 1; id <= 3; ++id) {
    const QString numero = "TTV" + QString::number(id);
    Pedido(id, numero, {{"ETIQ_STATUS_PE", "REQUESTED"}, {"NF_ENVIADA_PE", "S"}});
    const std::string endereco = PublicarPdf(numero).first;
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.pacote_enviado = true;
      e.doc_url = endereco;
    });
  }
  // Both of the first two orders keep failing with a 502 page on every pass.
  sim->On("POST", "/zivazivu/index.php/pedido/etiqueta").WhenBodyContains("\"PKG-1\"").NotJson(502);
  sim->On("POST", "/zivazivu/index.php/pedido/etiqueta").WhenBodyContains("\"PKG-2\"").NotJson(502);
  // Two passes, each with a fresh selection that must not come back empty.
  for (int passada = 0; passada < 2; ++passada) {
    engine->FiltrarPedidos(q, TPasso::AtualizarRastreio);
    ASSERT_FALSE(q.IsEmpty());
    engine->Marketplace().AtualizarRastreio(q);
  }
  EXPECT_EQ(std::get<2>(Etiqueta("TTV3")), "READY");
  engine->FiltrarPedidos(q, TPasso::AtualizarRastreio);  // then the failing ones again
  // Once TTV3 is labelled, the two failing orders are selected again, TTV1 first.
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.Value(0, "NUM_PEDIDO_PE").toString(), "TTV1");
}

// A stored label under an empty state is corrected as under "NEW".
TEST_F(TiktokEnvio, AStoredLabelWithoutStateIsCorrectedWithoutAskingAgain) {
  // One state is an empty string and the other is NULL; both must be treated as NEW.
  Pedido(1, "TTC1", {{"ETIQ_STATUS_PE", QString("")}});
  Pedido(2, "TTC2", {{"ETIQ_STATUS_PE", QVariant()}});
  // The update has no WHERE clause, so both orders get stored content that starts like a PDF.
  Exec("UPDATE E_PEDIDOS SET ETIQ_CONTEUDO_PE = '%PDF-1.4 etiqueta'");
  Selecionar(5);
  engine->Marketplace().AtualizarRastreio(q);
  for (const char* numero : {"TTC1", "TTC2"}) {
    SCOPED_TRACE(numero);
    EXPECT_EQ(std::get<2>(Etiqueta(numero)), "READY");
    EXPECT_TRUE(EngineLines().contains(QString("Status Etiqueta Corrigido: ") + numero));
  }
  // The correction uses the stored content and never asks for the label again.
  EXPECT_TRUE(Corpos("pedido/etiqueta").empty());
}

}  // namespace
