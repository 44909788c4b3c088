#pragma once
// A profile of a gateway marketplace converting its staged orders:
// GravarPedidosECommerce on the demo database against the simulator's
// order services over HTTPS, with readers of what a pass left behind.
#include <string>

#include "integration/conversao_demo.h"

namespace norvik::test {

class ConversaoGateway : public ConversaoDemo {
 protected:
  explicit ConversaoGateway(int perfil) : perfil_(perfil) {}

  // The marketplace's order service, mounted before the demo's.
  void Montar(sim::Simulator& s) override = 0;

  void SetUp() override {
    ConversaoDemo::SetUp();
    engine->SetPerfilIntegracao(perfil_);
    ASSERT_TRUE(engine->GetPerfilValido());
  }

  // The order staged as the listing leaves it.
  void Estagiar(const std::string& numero) {
    ExecSql(
        db_,
        "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
        "NUM_PEDIDO_PE, DATA_SINC_PE) VALUES (:ID, :PERFIL, :PERFIL, :NUM, "
        "CURRENT_TIMESTAMP)",
        {{":ID", ++proximoId_}, {":PERFIL", perfil_}, {":NUM", QString::fromStdString(numero)}});
  }

  // A column of the staged order.
  QString Staged(const std::string& numero, const QString& coluna) {
    return Texto("SELECT " + coluna + " FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                 {{":N", QString::fromStdString(numero)}});
  }

 private:
  int perfil_;
  int proximoId_ = 1000;
};

}  // namespace norvik::test
