// The invoice upload over the demo database against the demo marketplaces: one fulfilment pass
// uploads the filed NF-e of each marketplace's invoiced order byte for byte and records it; the
// next pass uploads nothing again.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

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
      engine->FiltrarPedidos(pedidos, "Enviar Dados NFe");
      if (!pedidos.IsEmpty()) engine->EnviarNFeECommerce(pedidos);
    }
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

}  // namespace
