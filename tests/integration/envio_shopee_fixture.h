#pragma once
// Shopee orders of profile 3 converted and invoiced, against the simulator's
// fulfilment and Shopee shipment services over HTTPS.

#include <nlohmann/json.hpp>

#include "atendimento_fixture.h"
#include "envio_shopee.h"

namespace norvik::test {

class EnvioShopee : public Atendimento {
 public:
  void SetUp() override {
    Atendimento::SetUp();
    sim->AddService("/", std::make_shared<sim::EnvioShopeeService>(sim->Tokens(), mp));
    SelectProfile(3, itShopee);
  }

  // The profile's label type ("ETIQ_TIPO_PI"); the engine reads the profile again.
  void TipoEtiqueta(const QString& tipo) {
    ExecSql(db, "UPDATE E_PERFIL_INTEGRACAO SET ETIQ_TIPO_PI = :T WHERE ID_PI = 3", {{":T", tipo}});
    engine->SetPerfilIntegracao(3);
    ASSERT_EQ(engine->GetTipoEtiqueta(), tipo);
  }

  // A converted Shopee order "SHP" + id with its invoice sent, in the marketplace's status;
  // change adjusts its marketplace state.
  QString Pedido(int id, const std::string& status, std::map<QString, QVariant> colunas = {},
                 const std::function<void(sim::PedidoEstado&)>& change = {}) {
    const QString numero = "SHP" + QString::number(id);
    colunas.try_emplace("NF_ENVIADA_PE", "S");
    Convertido(id, 3, itShopee, numero, "shopee", status, colunas);
    if (change) mp->Update(numero.toStdString(), change);
    return numero;
  }

  // An order whose tracking number and carrier are known: it goes straight to the label batch.
  QString ComRastreio(int id, const std::function<void(sim::PedidoEstado&)>& change = {},
                      std::map<QString, QVariant> colunas = {}) {
    const QString rastreio = "BR" + QString::number(id);
    colunas["TRACKING_NUMBER_PE"] = rastreio;
    colunas["TRANSP_ID_PE"] = "90006";
    return Pedido(id, "PROCESSED", colunas, [&](sim::PedidoEstado& e) {
      e.rastreio = rastreio.toStdString();
      if (change) change(e);
    });
  }

  void AtualizarRastreio() {
    Selecionar(3);
    engine->Marketplace().AtualizarRastreio(q);
  }

  QByteArray Conteudo(const QString& numero) {
    QSqlQuery r = ExecSql(db, "SELECT ETIQ_CONTEUDO_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                          {{":N", numero}});
    return r.next() ? r.value(0).toByteArray() : QByteArray();
  }

  // The JSON bodies the simulator took at a gateway operation.
  std::vector<nlohmann::json> Corpos(const std::string& operacao) {
    std::vector<nlohmann::json> out;
    for (const auto& r : Pedidos("POST", "/zivazivu/index.php/" + operacao))
      out.push_back(nlohmann::json::parse(r.body));
    return out;
  }

  QString Logs() { return EngineLines().join('\n') + "\n--\n" + Entries().join('\n'); }
};

}  // namespace norvik::test
