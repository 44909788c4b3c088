/*
 * Serves Mercado Livre shipment labels. Handle checks access, the response type and whether the
 * shipment is ready, then marks it printed. It answers a PDF, or for zpl2 the zip archive that
 * ArquivoEtiqueta builds from EtiquetaZplMl. The shipment's falha_etiqueta_ml can make that
 * archive a faulty reply instead.
 */
#include "etiquetas_ml.h"

#include "access_checks.h"
#include "arquivos_etiqueta.h"
#include "respostas_marketplace.h"

namespace norvik::sim {

namespace {

Response Corpo(std::string corpo, std::string tipo) {
  Response r;
  r.body = std::move(corpo);
  r.content_type = std::move(tipo);
  return r;
}

// A shipment already marked printed stays printable, so the same label can be fetched again.
bool ProntaParaImprimir(const PedidoEstado& p) {
  return p.status_envio == "ready_to_ship" &&
         (p.subestado_envio == "ready_to_print" || p.subestado_envio == "printed");
}

// The zip archive of the label, or the fault the shipment is set to answer with.
Response ArquivoEtiqueta(const PedidoEstado& p) {
  const std::string entrada(EtiquetasMlService::kEntrada);
  const std::string zpl = EtiquetaZplMl(p.envio);
  // Each fault replaces the normal archive: one without the label entry, an HTML page instead of a
  // zip, or an archive whose label entry comes after an entry named outside the folder and a
  // script entry.
  switch (p.falha_etiqueta_ml) {
    case PedidoEstado::FalhaEtiquetaMl::SemEntrada:
      return Corpo(ArquivoZip({{"Leia-me.txt", "Etiqueta indisponível"}}), "application/zip");
    case PedidoEstado::FalhaEtiquetaMl::PaginaHtml:
      return Corpo("<html><body><h1>Serviço indisponível</h1></body></html>", "text/html");
    case PedidoEstado::FalhaEtiquetaMl::Maliciosa:
      return Corpo(ArquivoZip({{"../x", "fora da pasta"},
                               {"pdf2zpl", "#!/bin/sh\necho substituido\n"},
                               {entrada, zpl}}),
                   "application/zip");
    case PedidoEstado::FalhaEtiquetaMl::Nenhuma:
      break;
  }
  return Corpo(ArquivoZip({{entrada, zpl}}), "application/zip");
}

}  // namespace

EtiquetasMlService::EtiquetasMlService(const TokenService& tokens,
                                       std::shared_ptr<PedidosEstado> pedidos)
    : tokens_(tokens), pedidos_(std::move(pedidos)) {}

std::optional<Response> EtiquetasMlService::Handle(const RecordedRequest& request) {
  if (request.path != kPath || request.method != "GET") return std::nullopt;
  if (std::optional<Response> recusa = MercadoLivreAccess(tokens_)(request)) return recusa;
  const std::string tipo = request.Param("response_type");
  if (!tipo.empty() && tipo != "zpl2" && tipo != "pdf")
    return RespostaMlErro(400, "invalid response_type: " + tipo);
  const std::string envio = request.Param("shipment_ids");
  // An empty shipment_ids is treated as unknown and gets the 404.
  const std::optional<PedidoEstado> p = envio.empty() ? std::nullopt : pedidos_->PorEnvio(envio);
  if (!p) return RespostaMlErro(404, "shipment " + envio + " not found");
  if (!ProntaParaImprimir(*p))
    return RespostaMlErro(400, "shipment " + envio + " is not ready to print: " + p->status_envio +
                                   "/" + p->subestado_envio);
  // Marked before the format is chosen, so PDF and ZPL requests both set the substatus to printed.
  pedidos_->Update(p->numero, [](PedidoEstado& e) { e.subestado_envio = "printed"; });
  if (tipo != "zpl2") return Corpo(EtiquetaPdf(envio), "application/pdf");
  return ArquivoEtiqueta(*p);
}

// The shipment number appears twice: as printed text and as the data of the Code 128 barcode.
std::string EtiquetaZplMl(const std::string& envio) {
  return "^XA^CI28\n^FO40,30^A0N,36,36^FDMercado Envios^FS\n^FO40,90^A0N,28,28^FDEnvio " + envio +
         "^FS\n^FO40,140^A0N,28,28^FDDestinatário: Conceição Açaí^FS\n^FO40,200^BCN,120,Y,N,N^FD" +
         envio + "^FS\n^XZ\n";
}

}  // namespace norvik::sim
