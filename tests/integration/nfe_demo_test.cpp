// The fulfilment over the demo database against the demo marketplaces: one pass uploads the
// filed NF-e of each marketplace's invoiced order byte for byte and records it, arranges its
// shipment and stores its label; the next pass sends and fetches nothing again.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "arquivos_etiqueta.h"
#include "conversao_demo.h"
#include "demo_atendimento.h"

using namespace norvik;

namespace {

class NFeDemo : public test::ConversaoDemo {
 protected:
  // The fulfilment worker's invoice step for every demo profile, SkyHub's included.
  void PassoEnviarNFe() {
    for (int perfil = 1; perfil <= 5; ++perfil) {
      Perfil(perfil);
      engine->FiltrarPedidos(pedidos, TPasso::EnviarDadosNFe);
      if (!pedidos.IsEmpty()) engine->EnviarNFeECommerce(pedidos);
    }
  }
  // The fulfilment worker's steps, in its order, for every demo profile.
  void PassoAtendimento() {
    const std::pair<TPasso, TOperacao> passos[] = {
        {TPasso::EnviarDadosNFe, TOperacao::EnviarNFe},
        {TPasso::GerarRastreio, TOperacao::GerarRastreio},
        {TPasso::AtualizarRastreio, TOperacao::AtualizarRastreio},
        {TPasso::AgendarEnvio, TOperacao::AgendarEnvio}};
    for (int perfil = 1; perfil <= 5; ++perfil) {
      Perfil(perfil);
      for (const auto& [acao, operacao] : passos) {
        engine->FiltrarPedidos(pedidos, acao);
        if (!pedidos.IsEmpty()) engine->Executar(operacao, pedidos);
      }
    }
  }
  // Requests to the shipment and label operations and to the file host.
  size_t PedidosEnvio() {
    size_t n = 0;
    for (const auto& r : simulator->Requests())
      if (r.path.ends_with("/agendar_envio") || r.path.ends_with("/etiqueta") ||
          r.path.ends_with("/gerar_etiqueta") || r.path.find("/arquivos/") != std::string::npos ||
          r.path.ends_with("/shipment_labels"))
        ++n;
    return n;
  }
  // Uploads the simulator took, whatever the marketplace.
  size_t Envios() {
    size_t n = 0;
    for (const auto& r : simulator->Requests())
      if (r.method == "POST" &&
          (r.path.ends_with("/notafiscal/upload") || r.path.ends_with("/fiscal_documents") ||
           r.path.find("/invoice_data") != std::string::npos))
        ++n;
    return n;
  }
  QString Chave(const QString& numero) {
    return Texto(
               "SELECT N.CHAVE_NFE_NS FROM E_PEDIDOS E JOIN NOTASAI_PEDVEND NP ON NP.NUMPED_NP = "
               "E.NUM_PEDVENDA_PE JOIN NOTASAI N ON N.DOCTO_NS = NP.NUMNOTA_NP AND N.SERIE_NS = "
               "NP.SERIENOTA_NP AND N.FILIAL_NS = NP.FILIAL_NP WHERE E.NUM_PEDIDO_PE = :N",
               {{":N", numero}})
        .trimmed();
  }
  // The project's own authorised XML of the key, as db/nfe holds it.
  static QByteArray Arquivo(const QString& chave) {
    QFile f(QStringLiteral(NORVIK_SOURCE_DIR "/db/nfe/xml_nfe_prot/20") + chave.mid(2, 4) + "/" +
            chave + "-NFe-protocolo.xml");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
  }
};

TEST_F(NFeDemo, OnePassUploadsEachMarketplacesInvoiceByteForByteAndRecordsIt) {
  const auto demo = sim::DemoFulfilmentOrders();
  ASSERT_EQ(demo.size(), 4u);  // Mercado Livre, Shopee, Shein, TikTok Shop
  for (const sim::PedidoEstado& p : demo)
    EXPECT_FALSE(atendimento->Get(p.numero)->nota_aceita) << p.numero;

  PassoEnviarNFe();
  const QStringList entradas = Entradas();
  for (const sim::PedidoEstado& p : demo) {
    SCOPED_TRACE(p.marketplace);
    const QString numero = QString::fromStdString(p.numero);
    EXPECT_TRUE(entradas.filter(QRegularExpression("^" + numero + "\\|E\\|")).isEmpty())
        << entradas.join("\n").toStdString();
    const QString chave = Chave(numero);
    ASSERT_EQ(chave.size(), 44);
    const QByteArray xml = Arquivo(chave);
    EXPECT_TRUE(QString::fromUtf8(xml).contains(QStringLiteral("Conceição")));  // UTF-8, accented
    EXPECT_EQ(atendimento->Get(p.numero)->nota, xml.toStdString());
    EXPECT_EQ(atendimento->Get(p.numero)->chave_aceita, chave.toStdString());
    EXPECT_EQ(Texto("SELECT NF_ENVIADA_PE || '|' || CHAVE_NFE_PE FROM E_PEDIDOS WHERE "
                    "NUM_PEDIDO_PE = :N",
                    {{":N", numero}}),
              "S|" + chave);
  }
  EXPECT_EQ(Envios(), demo.size());

  PassoEnviarNFe();  // nothing is left to send
  EXPECT_EQ(Envios(), demo.size());
}

TEST_F(NFeDemo, OnePassShipsEachMarketplacesOrderAndStoresItsLabelReadyToPrint) {
  PassoAtendimento();
  const QStringList entradas = Entradas();
  // No error but Mercado Livre's "not sent yet" answers to the invoice check.
  EXPECT_TRUE(entradas.filter(QRegularExpression("\\|E\\|(?!ERROR: 404 .*not found)")).isEmpty())
      << entradas.join("\n").toStdString();

  // Order, label state, kind, tracking number, marketplace status.
  const QString sql =
      "SELECT ETIQ_STATUS_PE || '|' || ETIQ_TIPO_PE || '|' || COALESCE(TRACKING_NUMBER_PE, '') || "
      "'|' || STATUS_ECOMMERCE_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N";
  EXPECT_EQ(Texto(sql, {{":N", "2000009900000901"}}),
            "printed|ZPL|MEL43879900901FMDOF01|ready_to_ship");
  EXPECT_EQ(Texto(sql, {{":N", "261210DEMONF02"}}), "READY|ZPL|BR261210DEMO02|PROCESSED");
  EXPECT_EQ(Texto(sql, {{":N", "GSHDEMONF0903"}}), "READY|PDF|SHEINBR0903DEMO|7");
  EXPECT_EQ(Texto(sql, {{":N", "577099900000000904"}}).section('|', 0, 1), "READY|");
  const auto conteudo = [&](const char* numero) {
    QSqlQuery r = ExecSql(db_, "SELECT ETIQ_CONTEUDO_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                          {{":N", QString(numero)}});
    return r.next() ? r.value(0).toByteArray() : QByteArray();
  };
  // The PDFs as the file host served them, every byte.
  for (const char* numero : {"GSHDEMONF0903", "577099900000000904"})
    EXPECT_EQ(conteudo(numero), QByteArray::fromStdString(sim::EtiquetaPdf(numero))) << numero;
  for (const char* numero : {"2000009900000901", "261210DEMONF02"})
    EXPECT_TRUE(conteudo(numero).startsWith("^XA")) << numero;

  // Labels ready to print: Shopee, Shein and TikTok Shop (Mercado Livre's is "printed").
  EXPECT_EQ(engine->TotalizarPedidos(db_, 0, false).EtiqNaoImpressa, 3);

  const size_t pedidosEnvio = PedidosEnvio();
  PassoAtendimento();  // nothing is asked or fetched again
  EXPECT_EQ(PedidosEnvio(), pedidosEnvio);
  EXPECT_EQ(engine->TotalizarPedidos(db_, 0, false).EtiqNaoImpressa, 3);
}

}  // namespace
