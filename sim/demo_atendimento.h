// The demo's invoiced orders awaiting their invoice upload (one per marketplace that takes
// invoices, as db/demo.sql stages them) and the fulfilment operations that answer for them.
#pragma once

#include <memory>
#include <vector>

#include "pedidos_estado.h"

namespace norvik::sim {

class Simulator;

// The fulfilment state of the demo's invoiced orders: Mercado Livre, Shopee, Shein and
// TikTok Shop, none holding an invoice yet.
std::vector<PedidoEstado> DemoFulfilmentOrders();

// Mounts the fulfilment operations (FulfilmentService) over a store holding
// DemoFulfilmentOrders, before the demo's order services: an order detail request
// ("pedido/detalhe") goes to them only when every order it names is one of the store's, so the
// conversion's detail requests still reach the order services. Returns the store.
std::shared_ptr<PedidosEstado> AddDemoFulfilment(Simulator& sim);

}  // namespace norvik::sim
