// Shopee labels against the simulator: the batch in slices of 25, labels
// stored as served (PDF bytes, the thermal archive's ZPL entry read in
// memory), failed downloads logged and never stored, and "PDF_ITENS"
// labels converted with the invoice items.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "arquivos_etiqueta.h"
#include "envio_shopee_fixture.h"
#include "integration/etiquetas/arquivos_etiqueta.h"

using namespace norvik;

namespace {

// Tests Shopee label retrieval on the EnvioShopee fixture. Orders staged with ComRastreio go
// through AtualizarRastreio, which sends label generation and label state requests in slices,
// downloads each label and stores it with its type. The tests check bodies captured by the
// simulator, the stored bytes read through Conteudo, the label folder and the log entries. Failing
// replies are scripted per order with sim->On, so the other orders of the batch still succeed.
// kEtiqueta is the download path those scripted replies and checks share.
constexpr const char* kEtiqueta = "/zivazivu/index.php/pedido/etiqueta";

class EtiquetasShopee : public test::EnvioShopee {
 protected:
  // A label counts as saved by its information entry, not by the content column alone.
  bool Salva(const QString& numero) {
    return Entries().contains("3|Atualizar Rastreio|" + numero + "|I|Etiqueta salva");
  }
};

// 26 orders give slices of 25 and 1 for both the generation and the state requests, and every
// entry asks for THERMAL_AIR_WAYBILL.
TEST_F(EtiquetasShopee, TwentySixOrdersAreAskedInSlicesOf25And1) {
  for (int id = 1; id <= 26; ++id) ComRastreio(id);
  AtualizarRastreio();
  for (const char* operacao : {"pedido/gerar_etiqueta", "pedido/status_etiqueta"}) {
    SCOPED_TRACE(operacao);
    std::vector<size_t> tamanhos;
    for (const auto& corpo : Corpos(operacao)) {
      tamanhos.push_back(corpo["order_list"].size());
      for (const auto& e : corpo["order_list"])
        EXPECT_EQ(e["shipping_document_type"], "THERMAL_AIR_WAYBILL");
    }
    EXPECT_EQ(tamanhos, (std::vector<size_t>{25, 1}));
  }
  // The second slice's only entry is order 26, with its tracking number BR26.
  EXPECT_EQ(Corpos("pedido/gerar_etiqueta")[1]["order_list"][0],
            (nlohmann::json{{"order_sn", "SHP26"},
                            {"tracking_number", "BR26"},
                            {"shipping_document_type", "THERMAL_AIR_WAYBILL"}}));
  for (int id = 1; id <= 26; ++id) {
    const QString numero = "SHP" + QString::number(id);
    EXPECT_EQ(Coluna(numero, "ETIQ_STATUS_PE") + "|" + Coluna(numero, "ETIQ_TIPO_PE"), "READY|ZPL");
    // The stored content equals the ZPL the simulator builds for that order, read from the archive
    // unchanged.
    EXPECT_EQ(Conteudo(numero),
              QByteArray::fromStdString(sim::EtiquetaZplShopee(*mp->Get(numero.toStdString()))));
    EXPECT_TRUE(Salva(numero)) << numero.toStdString();
  }
}

TEST_F(EtiquetasShopee, AFailedLabelIsLoggedAndNothingIsStored) {
  struct Caso {
    const char* nome;
    std::function<void(sim::PedidoEstado&)> estado;
    int status;  // with a body: the reply to the download instead of the service's
    const char* corpo;
    const char* erro;  // the start of the local log's error
  };
  // A zero status with a null body keeps the service's own reply; the other cases replace only
  // this order's download.
  const Caso casos[] = {
      {"generation refused",
       [](sim::PedidoEstado& e) { e.falha_geracao = "The package is not ready to print."; }, 0,
       nullptr, "Não foi possível gerar a etiqueta: The package is not ready to print."},
      {"the text null", [](sim::PedidoEstado& e) { e.etiqueta = "null"; }, 0, nullptr,
       "Erro ao realizar o download da etiqueta. Conteúdo nulo."},
      {"a JSON message",
       {},
       200,
       R"({"error":"logistics.package_not_ready","message":"The package is not ready."})",
       "Erro ao salvar a etiqueta."},
      {"an HTML 502 page",
       {},
       502,
       "<html><body><h1>502 Bad Gateway</h1></body></html>",
       "Erro ao salvar a etiqueta: resposta HTTP 502"},
      {"an HTML page with 200",
       {},
       200,
       "<html><body>Manutenção</body></html>",
       "Erro ao salvar a etiqueta: "},
      {"an archive without the label",
       [](sim::PedidoEstado& e) {
         e.entradas_etiqueta = {{"leia-me.txt", "^XA^FDx^FS^XZ"}};
       },
       0, nullptr, "Erro ao salvar a etiqueta: o arquivo recebido não traz a etiqueta ZPL"},
      {"an entry that is no ZPL",
       [](sim::PedidoEstado& e) {
         e.entradas_etiqueta = {{"thermal_zpl_shipping_label.txt", "<html>erro</html>"}};
       },
       0, nullptr, "Erro ao salvar a etiqueta: o arquivo recebido não traz a etiqueta ZPL"},
  };
  int id = 0;
  for (const Caso& c : casos) {
    const QString numero = ComRastreio(++id, c.estado);
    // The reply is matched by the quoted order number, so only this order's download is replaced.
    // A body starting with '<' is served as text/html, any other as JSON.
    if (c.corpo)
      sim->On("POST", kEtiqueta)
          .WhenBodyContains("\"" + numero.toStdString() + "\"")
          .Reply(c.status, c.corpo, c.corpo[0] == '<' ? "text/html" : "application/json");
  }
  // The good order shares the batch, showing that the other orders' failures do not stop its label
  // from being saved.
  const QString bom = ComRastreio(++id);  // a good label in the same batch
  AtualizarRastreio();
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString numero = "SHP" + QString::number(++id);
    EXPECT_TRUE(Conteudo(numero).isEmpty());
    EXPECT_EQ(Coluna(numero, "ETIQ_TIPO_PE"), "");
    EXPECT_FALSE(Salva(numero));
    const QStringList erros = Entries().filter("3|Atualizar Rastreio|" + numero + "|E|");
    ASSERT_EQ(erros.size(), 1) << Logs().toStdString();
    // Only the start of the error is compared, because the expected texts leave out whatever the
    // entry adds after them.
    EXPECT_TRUE(erros[0].startsWith("3|Atualizar Rastreio|" + numero + "|E|" + c.erro))
        << erros[0].toStdString();
  }
  EXPECT_TRUE(EngineLines().contains(
      "Resultado: Não foi possível gerar a etiqueta: The package is not ready to print."));
  EXPECT_TRUE(Salva(bom));
  // Nothing of a failed label reached the label folder.
  EXPECT_TRUE(QDir(dir.file("EtiqMP")).entryList(QDir::Files).isEmpty());
}

TEST_F(EtiquetasShopee, AnUnreadableStateReplyFailsItsSliceAndStoresNothing) {
  ComRastreio(1);
  ComRastreio(2);
  // Every slice's state reply is not JSON.
  sim->On("POST", "/zivazivu/index.php/pedido/status_etiqueta").NotJson(200);
  AtualizarRastreio();
  for (const QString numero : {"SHP1", "SHP2"}) {
    SCOPED_TRACE(numero.toStdString());
    EXPECT_TRUE(Conteudo(numero).isEmpty());
    EXPECT_EQ(Coluna(numero, "ETIQ_STATUS_PE"), "");
    const QStringList erros = Entries().filter("3|Atualizar Rastreio|" + numero + "|E|");
    ASSERT_EQ(erros.size(), 1) << Logs().toStdString();
    // Both orders of the slice fail with the same error.
    EXPECT_TRUE(erros[0].contains("|E|Não foi possível salvar a etiqueta: resposta inválida"))
        << erros[0].toStdString();
  }
  // No download is attempted once the state reply cannot be read.
  EXPECT_TRUE(Pedidos("POST", kEtiqueta).empty());
}

TEST_F(EtiquetasShopee, APdfLabelIsStoredAsServedAndALeftoverFileDoesNotWin) {
  TipoEtiqueta("NORMAL_AIR_WAYBILL");
  const QByteArray pdf = QByteArray::fromStdString(sim::EtiquetaPdf("SHP1"));
  // The PDF holds a NUL and high bytes, so any text conversion on the way would change it.
  ASSERT_TRUE(pdf.contains('\0') && pdf.contains('\x81') && pdf.contains('\x8D'));
  ComRastreio(1);
  // A leftover file with the label file's name must not be taken as the label.
  dir.write("EtiqMP/SHP1-1.pdf", "%PDF-1.4 label of another parcel");
  AtualizarRastreio();
  EXPECT_EQ(Conteudo("SHP1"), pdf) << Logs().toStdString();
  EXPECT_EQ(Coluna("SHP1", "ETIQ_TIPO_PE"), "PDF");
  // The leftover file is overwritten with the served bytes.
  EXPECT_EQ(dir.read("EtiqMP/SHP1-1.pdf"), pdf);
  EXPECT_TRUE(Salva("SHP1"));
  const auto baixados = Pedidos("POST", kEtiqueta);
  ASSERT_EQ(baixados.size(), 1u);
  // The download body carries the configured document type and only the order number.
  EXPECT_EQ(
      baixados[0].body,
      R"({"shipping_document_type":"NORMAL_AIR_WAYBILL","order_list":[{"order_sn":"SHP1"}]})");
}

TEST_F(EtiquetasShopee, TheThermalLabelIsTheLastLabelEntryReadInMemory) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> entradas;
    const char* etiqueta;
  };
  // When an archive has several label entries, the last one wins. Entries with "../" or the
  // converter's name are only read in memory and never written.
  const Caso casos[] = {
      {"thermal entry last",
       {{"shipping_label.txt", "^XA^FDA^FS^XZ"},
        {"thermal_zpl_shipping_label.txt", "^XA^FDB^FS^XZ"}},
       "^XA^FDB^FS^XZ"},
      {"shipping_label.txt last",
       {{"thermal_zpl_shipping_label.txt", "^XA^FDB^FS^XZ"},
        {"shipping_label.txt", "^XA^FDA^FS^XZ"}},
       "^XA^FDA^FS^XZ"},
      {"hostile entries",
       {{"../x", "^XA^FDescaped^FS^XZ"},
        {"pdf2zpl", "#!/bin/sh\necho replaced\n"},
        {"../pdf2zpl", "#!/bin/sh\necho replaced\n"},
        {"thermal_zpl_shipping_label.txt", "^XA^FDC^FS^XZ"}},
       "^XA^FDC^FS^XZ"},
  };
  int id = 0;
  for (const Caso& c : casos)
    ComRastreio(++id, [&](sim::PedidoEstado& e) { e.entradas_etiqueta = c.entradas; });
  AtualizarRastreio();
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString numero = "SHP" + QString::number(++id);
    EXPECT_EQ(Conteudo(numero), c.etiqueta) << Logs().toStdString();
    EXPECT_EQ(Coluna(numero, "ETIQ_TIPO_PE"), "ZPL");
  }
  // No entry was written, inside the label folder or beside it.
  EXPECT_TRUE(
      QDir(dir.file("EtiqMP")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  // No file was created beside the label folder through "../x".
  EXPECT_FALSE(QFile::exists(dir.file("x")));
  // No entry named like the converter was written as the converter program.
  EXPECT_FALSE(QFile::exists(ProgramaConversorZPL()));
}

// PDF_ITENS asks for NORMAL_AIR_WAYBILL. With up to five invoice items the label becomes ZPLI and
// carries item lines; with six it stays ZPL without them.
TEST_F(EtiquetasShopee, PdfItensAsksForThePdfAndStoresItWithTheItemsUpToFive) {
  TipoEtiqueta("PDF_ITENS");
  Conversor();
  const struct {
    int itens;
    const char* tipo;
  } casos[] = {{5, "ZPLI"}, {6, "ZPL"}};
  int id = 0;
  for (const auto& c : casos) {
    const QString chave = Chave(++id);
    // The marketplace holds the invoice the items are read from.
    ComRastreio(id,
                [&](sim::PedidoEstado& e) {
                  e.nota_aceita = true;
                  e.chave_aceita = chave.toStdString();
                },
                {{"CHAVE_NFE_PE", chave}});
    // The invoice of order id gets c.itens items under the SKU prefix "SKU-<id>-"; the line
    // checked below is the first item's, "SKU-<id>-1 - Item 1".
    NotaComItens(id, chave, c.itens, QString("SKU-%1-").arg(id));
  }
  AtualizarRastreio();
  for (const auto& corpo : Corpos("pedido/gerar_etiqueta"))
    for (const auto& e : corpo["order_list"])
      EXPECT_EQ(e["shipping_document_type"], "NORMAL_AIR_WAYBILL");
  id = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.itens);
    const QString numero = "SHP" + QString::number(++id);
    EXPECT_EQ(Coluna(numero, "ETIQ_TIPO_PE"), c.tipo) << Logs().toStdString();
    const QByteArray zpl = Conteudo(numero);
    // Both types hold ZPL with a ^GFA graphic field.
    EXPECT_TRUE(zpl.startsWith("^XA") && zpl.contains("^GFA,")) << zpl.left(40).toStdString();
    // The first item's line is present only when there are five or fewer items.
    EXPECT_EQ(zpl.contains(QString("^FDSKU-%1-1 - Item 1^FS").arg(id).toUtf8()), c.itens <= 5);
    EXPECT_TRUE(Salva(numero));
  }
}

}  // namespace
