// Shopee ship requests, tracking numbers and sort codes against the
// simulator: pickup and drop-off bodies as the shipping parameters ask,
// orders already shipped, refusals, and orders that cannot be printed.
#include <gtest/gtest.h>

#include "envio_shopee_fixture.h"

using namespace norvik;

namespace {

// Tests Shopee ship requests and tracking data. Each test stages orders "SHP" + id through Pedido
// or ComRastreio, giving a status, extra columns and a change to the simulator's order state. It
// then selects profile 3 into q, runs GerarRastreio or AtualizarRastreio, and checks the captured
// bodies, the E_PEDIDOS columns, the engine's text lines and the local log entries. A ship request
// that succeeds marks the label status REQUESTED; a refused one leaves it empty and logs one error
// entry.
class EnvioShopee : public test::EnvioShopee {};

TEST_F(EnvioShopee, TheShipRequestFollowsTheShippingParameters) {
  using Endereco = sim::PedidoEstado::EnderecoColeta;
  struct Caso {
    const char* nome;
    std::function<void(sim::PedidoEstado&)> parametros;
    const char* corpo;  // the ship request of "SHP" + its position
  };
  // A null address list sends address_id 0 and an empty time id. In the second case, only address
  // 22 is flagged pickup_address, so it and its first time slot are sent rather than address 11.
  // The drop-off body carries an empty slug.
  const Caso casos[] = {
      {"pickup, address list null", [](sim::PedidoEstado& e) { e.enderecos_nulos = true; },
       R"({"order_sn":"SHP1","pickup":{"address_id":0,"pickup_time_id":""}})"},
      {"pickup flag on the second address",
       [](sim::PedidoEstado& e) {
         e.enderecos = {
             Endereco{11, {"default_address"}, {"1797120000"}},
             Endereco{22, {"default_address", "pickup_address"}, {"1797206400", "1797292800"}}};
       },
       R"({"order_sn":"SHP2","pickup":{"address_id":22,"pickup_time_id":"1797206400"}})"},
      {"drop-off", [](sim::PedidoEstado& e) { e.envio_shopee = "dropoff"; },
       R"({"dropoff":{"slug":""},"order_sn":"SHP3"})"},
  };
  int id = 0;
  for (const Caso& c : casos) Pedido(++id, "READY_TO_SHIP", {}, c.parametros);
  // SHP4 is already SHIPPED, so the step must skip it.
  Pedido(4, "SHIPPED");
  Selecionar(3);
  engine->Marketplace().GerarRastreio(q);

  const QStringList linhas = EngineLines();
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString numero = "SHP" + QString::number(++id);
    const auto enviados = Pedidos("POST", "/zivazivu/index.php/pedido/agendar_envio");
    // Requests of all orders share one path, so each order's ship request is found by its number
    // in the body.
    const auto corpo = std::find_if(enviados.begin(), enviados.end(), [&](const auto& r) {
      return r.body.find(numero.toStdString()) != std::string::npos;
    });
    ASSERT_NE(corpo, enviados.end()) << Logs().toStdString();
    EXPECT_EQ(corpo->body, c.corpo);
    // The engine's text log repeats the exact body after "shiporder: ".
    EXPECT_TRUE(linhas.contains(QString("shiporder: ") + c.corpo));
    EXPECT_EQ(Coluna(numero, "ETIQ_STATUS_PE"), "REQUESTED");
    EXPECT_FALSE(mp->Get(numero.toStdString())->envio_agendado.empty());
    EXPECT_TRUE(Entries().contains("3|Gerar Rastreio|" + numero +
                                   "|I|Solicitada a geração do código de rastreio. Processando."));
  }
  // A shipped order is asked for nothing.
  EXPECT_TRUE(linhas.contains("Pedido já enviado: SHP4 - SHIPPED")) << Logs().toStdString();
  // Only the status path may mention SHP4: the step reads its status and asks for nothing else.
  for (const auto& r : sim->Requests())
    if (r.path != test::Atendimento::kStatus) {
      EXPECT_EQ(r.body.find("SHP4"), std::string::npos) << r.path;
    }
  EXPECT_EQ(Coluna("SHP4", "ETIQ_STATUS_PE"), "");
}

TEST_F(EnvioShopee, ARefusedShipmentIsLoggedAndLeavesTheOrderToAsk) {
  struct Caso {
    const char* nome;
    std::function<void(sim::PedidoEstado&)> estado;
    const char* linha;  // the text log's line
    const char* erro;   // the local log's error
  };
  // The three cases fail at different points: a missing address in the parameters reply, a
  // scripted auth error on the parameters of SHP2, and a refused ship request when the shipping
  // mode is empty. Only the last is logged under "Resultado:"; the others are logged under "Gerar
  // Rastreio: <order> - ".
  const Caso casos[] = {
      // The order's pickup needs an address, but none is registered.
      {"no pickup address", [](sim::PedidoEstado& e) { e.enderecos.clear(); },
       "Gerar Rastreio: SHP1 - Não foi possível gerar o rastreio: Value "
       "'response.pickup.address_list[0]' not found",
       "Não foi possível gerar o rastreio: Value 'response.pickup.address_list[0]' not found"},
      {"parameters refused",
       {},
       "Gerar Rastreio: SHP2 - Não foi possível gerar o rastreio: Invalid access for this shop.",
       "Não foi possível gerar o rastreio: Invalid access for this shop."},
      {"ship request refused", [](sim::PedidoEstado& e) { e.envio_shopee = ""; },
       "Resultado: Não foi possível gerar o rastreio: Wrong parameters, detail: order_sn is "
       "required.",
       "Não foi possível gerar o rastreio: Wrong parameters, detail: order_sn is required."},
  };
  int id = 0;
  for (const Caso& c : casos) Pedido(++id, "READY_TO_SHIP", {}, c.estado);
  // The scripted error is matched by "SHP2" in the body, so SHP1 and SHP3 still get the service's
  // parameters reply.
  sim->On("POST", "/zivazivu/index.php/pedido/param_rastreio")
      .WhenBodyContains("SHP2")
      .Reply(200, R"({"error":"error_auth","message":"Invalid access for this shop."})");
  Selecionar(3);
  engine->Marketplace().GerarRastreio(q);
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString numero = "SHP" + QString::number(++id);
    // The label status stays empty, so the order is not marked REQUESTED and can be asked for
    // again.
    EXPECT_EQ(Coluna(numero, "ETIQ_STATUS_PE"), "");
    const QStringList erros = Entries().filter("3|Gerar Rastreio|" + numero + "|E|");
    ASSERT_EQ(erros.size(), 1) << Logs().toStdString();
    EXPECT_EQ(erros[0], "3|Gerar Rastreio|" + numero + "|E|" + c.erro);
    EXPECT_TRUE(EngineLines().contains(c.linha)) << Logs().toStdString();
  }
}

// Tracking, PLP, the three sort codes in order and the carrier are stored. An order without a
// tracking number gets an error entry and keeps an empty column.
TEST_F(EnvioShopee, TrackingSortCodesAndCarrierAreStored) {
  Pedido(1, "PROCESSED", {}, [](sim::PedidoEstado& e) {
    e.rastreio = "BR0001";
    e.plp = "PLP0001";
    e.codigos_classificacao = {"SP-01", "CJ2", "R3"};
    e.transportadora = "Shopee Xpress";
    e.canal_logistico = 90006;
  });
  Pedido(2, "PROCESSED");  // no tracking number yet
  AtualizarRastreio();
  EXPECT_EQ(Coluna("SHP1", "TRACKING_NUMBER_PE") + "|" + Coluna("SHP1", "PLP_NUMBER_PE"),
            "BR0001|PLP0001");
  EXPECT_EQ(Coluna("SHP1", "PRIM_COD_CLASS_DEST_PE") + "|" +
                Coluna("SHP1", "SEG_COD_CLASS_DEST_PE") + "|" +
                Coluna("SHP1", "TERC_COD_CLASS_DEST_PE"),
            "SP-01|CJ2|R3");
  // The logistics channel 90006 lands in TRANSP_ID_PE and the carrier's name in TRANSP_NOME_PE.
  EXPECT_EQ(Coluna("SHP1", "TRANSP_ID_PE") + "|" + Coluna("SHP1", "TRANSP_NOME_PE"),
            "90006|Shopee Xpress");
  EXPECT_TRUE(Entries().contains("3|Atualizar Rastreio|SHP2|E|Pedido sem código de rastreio"))
      << Logs().toStdString();
  EXPECT_EQ(Coluna("SHP2", "TRACKING_NUMBER_PE"), "");
}

TEST_F(EnvioShopee, AnOrderThatCannotBePrintedLeavesTheLabelBatch) {
  ComRastreio(1);
  Pedido(2, "PROCESSED", {{"TRACKING_NUMBER_PE", "BR2"}},
         [](sim::PedidoEstado& e) { e.impressao_bloqueada = true; });
  // The order is logged on each of the two passes (two error entries below), and neither pass puts
  // it in a label generation request.
  for (int passada = 0; passada < 2; ++passada) AtualizarRastreio();

  EXPECT_EQ(Coluna("SHP2", "ETIQ_STATUS_PE"), "CANT_PRINT");
  EXPECT_TRUE(EngineLines().contains("Resultado: Etiqueta não pode ser impressa."));
  EXPECT_EQ(Entries().filter("3|Atualizar Rastreio|SHP2|E|Etiqueta não pode ser impressa.").size(),
            2)
      << Logs().toStdString();
  for (const auto& corpo : Corpos("pedido/gerar_etiqueta"))
    for (const auto& e : corpo["order_list"]) EXPECT_NE(e["order_sn"], "SHP2");
  // The printable order in the same batch still gets its ZPL label.
  EXPECT_EQ(Coluna("SHP1", "ETIQ_STATUS_PE") + "|" + Coluna("SHP1", "ETIQ_TIPO_PE"), "READY|ZPL");
}

TEST_F(EnvioShopee, OnePassTakesAnInvoicedOrderFromTheShipRequestToItsLabel) {
  Pedido(1, "READY_TO_SHIP", {}, [](sim::PedidoEstado& e) {
    e.nota_aceita = true;
    e.chave_aceita = Chave(1).toStdString();
    e.enderecos = {{5001, {"default_address", "pickup_address"}, {"1797206400"}}};
    e.rastreio_gerado = "BR0001";
    e.codigos_classificacao = {"SP-01"};
    e.transportadora = "Shopee Xpress";
    e.canal_logistico = 90006;
  });
  // Each step filters for its own step and must find exactly the one order before executing, so
  // the second step works on the state the first left.
  for (const auto& [acao, operacao] :
       {std::pair{TPasso::GerarRastreio, TOperacao::GerarRastreio},
        std::pair{TPasso::AtualizarRastreio, TOperacao::AtualizarRastreio}}) {
    engine->FiltrarPedidos(q, acao);
    ASSERT_EQ(q.RecordCount(), 1) << NomeOperacao(operacao).toStdString();
    engine->Executar(operacao, q);
  }
  EXPECT_EQ(Coluna("SHP1", "TRACKING_NUMBER_PE") + "|" + Coluna("SHP1", "TRANSP_NOME_PE") + "|" +
                Coluna("SHP1", "ETIQ_STATUS_PE") + "|" + Coluna("SHP1", "ETIQ_TIPO_PE"),
            "BR0001|Shopee Xpress|READY|ZPL")
      << Logs().toStdString();
  // A non-zero length shows that label bytes were stored within the same pass.
  EXPECT_TRUE(Texto("SELECT OCTET_LENGTH(ETIQ_CONTEUDO_PE) FROM E_PEDIDOS WHERE ID_PE = 1") != "0");
}

}  // namespace
