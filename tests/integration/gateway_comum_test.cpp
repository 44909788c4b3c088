// What every gateway marketplace (Shopee, TikTok Shop, Shein) does alike when
// its staged orders become sales orders, written once and run for each: the
// demo orders convert and a second pass adds nothing; a database failure while
// writing leaves the order pending until the next pass.
#include <gtest/gtest.h>

#include "integration/conversao_gateway.h"
#include "shein_pedidos.h"
#include "shopee_pedidos.h"
#include "tiktok_pedidos.h"

using namespace norvik;

namespace {

// One gateway marketplace: its profile in the demo, its order service on the
// simulator, an order of one black sandal 36 and the demo's orders.
struct Shopee {
  using Servico = sim::ShopeeOrderService;
  using Pedido = sim::ShopeeOrder;
  // The demo profile that ConversaoGateway is built with for this marketplace.
  static constexpr int kPerfil = 3;
  // Builds one order of the given number with a single item, for tests that need an order of their
  // own rather than the demo's.
  static Pedido Novo(const std::string& numero) {
    Pedido o;
    o.order_sn = numero;
    o.items = {sim::ShopeeItem{8101, "SAND-PRETO", "180000000036", "SAND-PRETO-36", 1, 100, 90}};
    return o;
  }
  // Each simulator order type keeps its number in a field of its own. Numero lets the template
  // read it the same way for all three.
  static const std::string& Numero(const Pedido& o) { return o.order_sn; }
  static std::vector<Pedido> Demo() { return sim::DemoShopeeOrders(); }
  static const std::vector<std::string>& NumerosDemo() { return sim::DemoOrderNumbers::Shopee(); }
};

struct Tiktok {
  using Servico = sim::TiktokOrderService;
  using Pedido = sim::TiktokOrder;
  static constexpr int kPerfil = 5;
  static Pedido Novo(const std::string& numero) {
    Pedido o;
    o.id = numero;
    o.items = {sim::TiktokItem{"L1", "1729582718312380123", "2729382476852921560", "SAND-PRETO-36",
                               "129.90", "119.90"}};
    return o;
  }
  static const std::string& Numero(const Pedido& o) { return o.id; }
  static std::vector<Pedido> Demo() { return sim::DemoTiktokOrders(); }
  static const std::vector<std::string>& NumerosDemo() { return sim::DemoOrderNumbers::Tiktok(); }
};

struct Shein {
  using Servico = sim::SheinOrderService;
  using Pedido = sim::SheinOrder;
  static constexpr int kPerfil = 4;
  static Pedido Novo(const std::string& numero) {
    Pedido o;
    o.orderNo = numero;
    o.items = {sim::SheinItem{"sz1", "1001", "I5f0k2m9p1", "SAND-PRETO-36", 119.9}};
    return o;
  }
  static const std::string& Numero(const Pedido& o) { return o.orderNo; }
  static std::vector<Pedido> Demo() { return sim::DemoSheinOrders(); }
  static const std::vector<std::string>& NumerosDemo() { return sim::DemoOrderNumbers::Shein(); }
};

// Runs the same tests for each type in Gateways. M supplies the order service, the order type, the
// profile and the demo data.
template <class M>
class GatewayComum : public test::ConversaoGateway {
 protected:
  GatewayComum() : ConversaoGateway(M::kPerfil) {}
  std::shared_ptr<typename M::Servico> servico;

  // Builds the service on the simulator's tokens and mounts it at the gateway path. servico stays
  // null until this runs, so Estagiar must come after it.
  void Montar(sim::Simulator& s) override {
    servico = std::make_shared<typename M::Servico>(s.Tokens());
    s.AddService("/zivazivu/index.php/", servico);
  }
  // The order on the simulator and staged, as the listing leaves it.
  void Estagiar(const typename M::Pedido& o) {
    // The order is put on the simulator first, then staged under the number M::Numero reads, as
    // the listing would stage it.
    servico->Put(o);
    ConversaoGateway::Estagiar(M::Numero(o));
  }
};

using Gateways = ::testing::Types<Shopee, Tiktok, Shein>;
TYPED_TEST_SUITE(GatewayComum, Gateways);

}  // namespace

TYPED_TEST(GatewayComum, TheDemoOrdersBecomeSalesOrdersAndASecondPassAddsNothing) {
  for (const auto& o : TypeParam::Demo()) this->Estagiar(o);
  this->Passar();
  for (const std::string& numero : TypeParam::NumerosDemo()) {
    SCOPED_TRACE(numero);
    EXPECT_TRUE(this->Resultado(numero).startsWith("EC"));
    EXPECT_EQ(this->PedidosVenda(numero), 1);
  }

  // Counts are taken after the first pass. The second pass must add no sales order, no client and
  // no detail request, so converted orders are not fetched again.
  const int pedidos = this->Inteiro("SELECT COUNT(*) FROM PEDVENDA");
  const int clientes = this->Inteiro("SELECT COUNT(*) FROM CLIENTE");
  const size_t detalhes = this->Pedidos(TypeParam::Servico::kDetail);
  this->Passar();
  EXPECT_EQ(this->Inteiro("SELECT COUNT(*) FROM PEDVENDA"), pedidos);
  EXPECT_EQ(this->Inteiro("SELECT COUNT(*) FROM CLIENTE"), clientes);
  EXPECT_EQ(this->Pedidos(TypeParam::Servico::kDetail), detalhes);
}

TYPED_TEST(GatewayComum, ADatabaseFailureWhileWritingLeavesTheOrderPending) {
  // The exception and trigger make every insert into ITENSPVGRADE fail, so writing the order fails
  // partway through.
  ExecSql(this->db_, "CREATE EXCEPTION E_FALHA_TESTE 'falha simulada'");
  ExecSql(this->db_,
          "CREATE TRIGGER T_FALHA_TESTE FOR ITENSPVGRADE BEFORE INSERT AS BEGIN EXCEPTION "
          "E_FALHA_TESTE; END");
  const int clientes = this->Inteiro("SELECT COUNT(*) FROM CLIENTE");
  this->Estagiar(TypeParam::Novo("D1"));
  this->Passar();
  // The order stays aberto with no sales order, and the client count is unchanged, so nothing
  // written before the failure remains.
  EXPECT_EQ(this->Resultado("D1"), "aberto");
  EXPECT_EQ(this->PedidosVenda("D1"), 0);
  EXPECT_EQ(this->Inteiro("SELECT COUNT(*) FROM CLIENTE"), clientes);
  EXPECT_FALSE(
      this->Entradas().filter("D1|E|Ocorreu um erro ao inserir os dados do pedido. ").isEmpty())
      << this->Entradas().join('\n').toStdString();

  // Once the trigger is gone, the next pass converts the same staged order.
  ExecSql(this->db_, "DROP TRIGGER T_FALHA_TESTE");
  this->Passar();
  EXPECT_TRUE(this->Resultado("D1").startsWith("EC"));
  EXPECT_EQ(this->PedidosVenda("D1"), 1);
}
