// Mercado Livre's shipping labels: GET kPath + "?shipment_ids=<id>&response_type=zpl2" answers,
// for a shipment ready to print (status "ready_to_ship", substatus "ready_to_print" or
// "printed"), a zip archive holding "Etiqueta de envio.txt" with the ZPL label, and marks the
// shipment "printed" as Mercado Livre does; without a response type it answers the PDF label.
// A shipment that is not ready to print, or unknown, gets Mercado Livre's error document; a
// request without a valid bearer token its 401. Per shipment the label can be served with a
// fault (PedidoEstado::falha_etiqueta_ml).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pedidos_estado.h"
#include "service.h"

namespace norvik::sim {

class TokenService;

class EtiquetasMlService : public Service {
 public:
  static constexpr std::string_view kPath = "/ml/shipment_labels";
  static constexpr std::string_view kEntrada = "Etiqueta de envio.txt";

  // tokens must outlive the service's use.
  EtiquetasMlService(const TokenService& tokens, std::shared_ptr<PedidosEstado> pedidos);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const TokenService& tokens_;
  std::shared_ptr<PedidosEstado> pedidos_;
};

// The ZPL label of the shipment envio, as the archive's entry holds it (UTF-8, "^CI28").
std::string EtiquetaZplMl(const std::string& envio);

}  // namespace norvik::sim
