// Per-order fulfilment state shared by the fulfilment operations of every marketplace: status,
// the invoice the marketplace accepted, package, shipment, tracking and label. The store is
// what a test or the demo sets and what the services answer from and write to.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace norvik::sim {

struct PedidoEstado {
  std::string numero;       // the order number the monitor stages (ML: pack or order id)
  std::string marketplace;  // "shopee", "tiktok", "shein" or "ml"
  std::string status;       // the marketplace's own ("READY_TO_SHIP", "1", "paid", ...)
  std::string cancel_reason;
  long long ship_by = 0;        // Shopee "ship_by_date"; 0: absent
  std::string expiration_date;  // ML "expiration_date"; empty: absent
  std::string chave;            // the key the order's invoice must carry; empty: any valid key
  bool nota_aceita = false;     // the marketplace holds the invoice
  std::string chave_aceita;     // its key
  std::string nota;             // its bytes, as uploaded
  std::string pacote;           // TikTok package id
  std::string tipo_envio;       // TikTok "shipping_type"
  std::string envio;            // ML shipment id
  std::string tipo_logistico = "drop_off";  // ML shipment logistic type
  std::string status_envio = "ready_to_ship";
  std::string subestado_envio = "invoice_pending";
  std::string logistica;                      // Shopee package "logistics_status"
  std::string rastreio;                       // tracking number
  bool etiqueta_pronta = false;               // Shein print status "1"
  std::string etiqueta;                       // label bytes
  std::vector<std::string> membros_ausentes;  // members left out of its status element

  // Shopee shipment and labels (envio_shopee).
  struct EnderecoColeta {  // a pickup address the seller registered
    long long id = 0;
    std::vector<std::string> flags;     // "address_flag": "default_address", "pickup_address"
    std::vector<std::string> horarios;  // "pickup_time_id" of each time slot, in order
  };
  std::string envio_shopee = "pickup";  // what the ship request needs: "pickup", "dropoff", ""
  bool enderecos_nulos = false;         // "address_list" is null
  std::vector<EnderecoColeta> enderecos;
  std::string envio_agendado;   // the accepted ship request's "pickup" or "dropoff", as JSON
  std::string rastreio_gerado;  // the tracking number assigned once the ship request is accepted
  std::string plp;              // "plp_number"
  std::vector<std::string> codigos_classificacao;  // first, second, third recipient sort codes
  std::string transportadora;                      // "shipping_carrier"
  long long canal_logistico = 0;                   // "logistics_channel_id"
  bool impressao_bloqueada = false;                // the shipping document "cannot be printed now"
  std::string falha_geracao;                       // "fail_message" of the label generation
  std::string status_etiqueta = "READY";  // the generated label's state: PROCESSING/READY/FAILED
  std::string tipo_documento;             // the generated label's "shipping_document_type"
  // The thermal label archive's entries; empty: one "thermal_zpl_shipping_label.txt".
  std::vector<std::pair<std::string, std::string>> entradas_etiqueta;
  // -- end of Shopee

  // TikTok Shop shipment and labels (envio_tiktok).
  std::string entrega = "PICKUP";  // the package's "handover_method" (non-SELLER types)
  long long coleta_inicio = 0;     // the "pickup_slot" offered; 0: none
  long long coleta_fim = 0;
  bool pacote_enviado = false;  // a ship request was accepted
  std::string
      doc_url;  // the label's address ("doc_url"); "/..." on the simulator; empty: not ready
  // -- end of TikTok Shop

  // Shein scheduling and labels (envio_shein).
  // The packages a scheduling reply reports on (package number, its "errorMessage"; empty:
  // scheduled); none: the reply's "info" is empty.
  std::vector<std::pair<std::string, std::string>> pacotes_agendamento;
  bool agendado_shein = false;                  // scheduled with no package failing
  std::vector<std::string> enderecos_etiqueta;  // "filePdfUrl" of each label ("/..." as doc_url)
  // The "packageNo" the label reply names; empty: the order's own package.
  std::string pacote_etiqueta;
  // -- end of Shein

  // Mercado Livre shipment and labels (etiquetas_ml).
  std::string buffering;  // ML shipment "shipping_option.buffering.date"; empty: absent
  // How the label archive of the shipment is served: as it should be, an archive without
  // "Etiqueta de envio.txt", an HTML page with status 200, or an archive whose other entries
  // try to land outside the folder ("../x") or replace the label converter ("pdf2zpl").
  enum class FalhaEtiquetaMl { Nenhuma, SemEntrada, PaginaHtml, Maliciosa };
  FalhaEtiquetaMl falha_etiqueta_ml = FalhaEtiquetaMl::Nenhuma;
  // -- end of Mercado Livre
};

class PedidosEstado {
 public:
  // Adds or replaces the order of the same number.
  void Put(const PedidoEstado& pedido);
  std::optional<PedidoEstado> Get(const std::string& numero) const;
  // The order whose ML shipment id is envio.
  std::optional<PedidoEstado> PorEnvio(const std::string& envio) const;
  // The TikTok Shop order whose package id is pacote.
  std::optional<PedidoEstado> PorPacote(const std::string& pacote) const;
  // Changes a known order under the store's lock; false when unknown.
  bool Update(const std::string& numero, const std::function<void(PedidoEstado&)>& change);

 private:
  mutable std::mutex lock_;
  std::map<std::string, PedidoEstado> pedidos_;
};

// Why an uploaded invoice is refused, or nothing when it is accepted: it must be valid UTF-8,
// well-formed XML and carry a 44-digit key in <chNFe> equal to the expected one (any when
// chave is empty). key receives the key found.
std::optional<std::string> RecusaNFe(const std::string& xml, const std::string& chave,
                                     std::string& key);

}  // namespace norvik::sim
