// Mercado Livre orders: the listing by pages of the order search, and the
// staging of each new order or pack with its buyer, shipment, lines and
// sale fees. Every read an order needs is made before anything of it is
// written; a failed read fails that order alone and keeps the checkpoint.
#include "common/datetime.h"
#include "common/error.h"
#include "common/json_path.h"
#include "common/numbers.h"
#include "common/text.h"
#include "erp/staging.h"
#include "integration/gateway/listagem.h"
#include "integration/mercadolivre/mercado_livre.h"
#include "integration/numero_pedido.h"

namespace norvik {
namespace {
double Numero(const ordered_json& json, const QString& path) {
  // The member's text is parsed with a dot decimal separator, so "12.50" becomes 12.5.
  return ParseDotDecimal(JsonStrOr(json, path));
}

// A reply of the Mercado Livre API read at caminho.
ordered_json JsonML(const QString& texto, const QString& caminho) {
  // The parse error is rewrapped with caminho so the log shows which read gave bad JSON.
  try {
    return ParseJson(texto);
  } catch (const Erro& e) {
    throw Erro("Resposta do Mercado Livre para " + caminho + " não é JSON: " + e.message());
  }
}

}  // namespace

// vazioSe404 goes to Requisitar as p404Esperado, so an expected 404 is not logged and becomes
// "{}". Any other nonzero ErrorCode raises. For a GET, stream receives the reply text.
QString TMercadoLivre::GetML(const QString& caminho, bool vazioSe404) {
  QByteArray stream;
  const THttpResp resp =
      Requisitar(THttpRequestMethod::hmGet, e_.getEndPoint() + caminho, stream, vazioSe404);
  if (vazioSe404 && resp.StatusCode == 404) return QStringLiteral("{}");
  if (resp.ErrorCode != 0)
    throw Erro("Falha ao ler " + caminho + " do Mercado Livre: HTTP " +
               QString::number(resp.StatusCode));
  return QString::fromUtf8(stream);
}

QString TMercadoLivre::getDadosOrder(const QString& IdOrder) {
  return GetML("/orders/" + IdNaUrl(IdOrder));
}

QString TMercadoLivre::getJsonDadosEnvio(const QString& IdShipping, bool BillingInfo) {
  // A shipment without billing data answers 404 to its billing read.
  return GetML("/shipments/" + IdNaUrl(IdShipping) + (BillingInfo ? "/billing_info" : ""),
               BillingInfo);
}

QString TMercadoLivre::getDadosFaturamentoComprador(const QString& IdOrder) {
  return GetML("/orders/" + IdNaUrl(IdOrder) + "/billing_info", true);
}

QString TMercadoLivre::getDadosPack(const QString& IdPack) {
  return GetML("/packs/" + IdNaUrl(IdPack));
}

TDadosEnvio TMercadoLivre::getDadosEnvio(const QString& IdShipment) {
  // A failed read or a non-JSON reply raises. A missing member gives JsonStrOr's fallback in its
  // field.
  const ordered_json envio = JsonML(getJsonDadosEnvio(IdShipment, false), "/shipments");
  return {JsonStrOr(envio, "tracking_number"), JsonStrOr(envio, "logistic_type"),
          JsonStrOr(envio, "status"), JsonStrOr(envio, "substatus")};
}

void TMercadoLivre::ImportarPedidos(TDataSet& pQuery) {
  // Without a checkpoint, no search is made.
  if (!e_.TemCheckpoint("no ML.")) return;
  const QDate hoje = e_.Agora().date();
  // The window runs from the checkpoint day's start to the end of today, with both ends written
  // with a "-00:00" offset.
  const QString de = e_.FDtAlterPedVenda.date().toString("yyyy-MM-dd") + "T00:00:00.000-00:00";
  const QString ate = hoje.toString("yyyy-MM-dd") + "T23:59:59.000-00:00";
  const int limite = 50;
  bool completo = true;
  TPaginas paginas;
  // Page n asks for offset n×50. Page 2, for example, requests offset=100&limit=50.
  for (int pagina = 0;; ++pagina) {
    if (pagina > 0) paginas.Proxima(QString::number(pagina));
    QByteArray stream;
    const THttpResp resp =
        Requisitar(THttpRequestMethod::hmGet,
                   e_.getEndPoint() + "/orders/search?seller=" + IdNaUrl(SellerId()) +
                       "&order.status=paid&offset=" + QString::number(pagina * limite) +
                       "&limit=" + QString::number(limite) + "&tags=not_delivered" +
                       "&order.date_last_updated.from=" + de + "&order.date_last_updated.to=" + ate,
                   stream);
    // A failed page raises out of ImportarPedidos, so FDtAlterPedVenda does not move.
    if (resp.ErrorCode != 0)
      throw Erro("Falha na busca de pedidos do Mercado Livre: HTTP " +
                 QString::number(resp.StatusCode));
    const QString texto = QString::fromUtf8(stream);
    ordered_json json;
    try {
      json = JsonML(texto, "/orders/search");
    } catch (const Erro&) {
      e_.AddLogThread(texto);  // the page itself only when it can't be read
      throw;
    }
    // ProcessarJsonPedido is evaluated first, so every page still gets processed after an order
    // has failed.
    completo = ProcessarJsonPedido(pQuery, texto) && completo;
    const QString display = JsonStr(json, "display");  // a page without it ends the listing
    // Paging stops on any display other than "partial", or on a page with an empty results array.
    if (display != "partial" || JsonValue(json, "results").empty()) break;
  }
  if (!completo) {
    e_.AddLogThread(
        "Pedidos do Mercado Livre com erro; a data de alteração fica para o próximo ciclo.");
    return;
  }
  // The checkpoint moves to today's midnight only when every order on every page was staged or
  // skipped without error.
  e_.FDtAlterPedVenda = QDateTime(hoje, QTime(0, 0));
  AtuDataAlterPedido(e_.FConnection, e_.FDtAlterPedVenda, e_.PerfilIntegracao());
}

bool TMercadoLivre::ProcessarJsonPedido(TDataSet& pQuery, const QString& JSonOrders) {
  e_.AddLogThread("Processar JSON ML");
  // The page itself only when it can't be read: a whole page on every pass
  // would fill the text log.
  ordered_json pagina;
  try {
    pagina = JsonML(JSonOrders, "/orders/search");
    e_.AddLogThread("Página da busca de pedidos: " + QString::number(JSonOrders.toUtf8().size()) +
                    " bytes, " + QString::number(JsonArray(pagina, "results").size()) +
                    " pedidos");
  } catch (const Erro&) {
    e_.AddLogThread(JSonOrders);
    throw;
  }
  bool todos = true;
  for (const ordered_json& resultado : JsonArray(pagina, "results")) {
    QString pedido, pack;
    try {
      pedido = LerNumeroPedido(resultado, "id");
      if (JsonHas(resultado, "pack_id") && !JsonValue(resultado, "pack_id").is_null())
        pack = LerNumeroPedido(resultado, "pack_id");
    } catch (const Erro& e) {
      e_.LogErro(TOperacaoLog::ImportarPedido, "", PedidoRecusado(e.message(), resultado));
      continue;  // never stageable as it is
    }
    // All orders of one pack share a single staged row, keyed by the pack id.
    const QString numero = pack.isEmpty() ? pedido : pack;
    const TPedidoEmCurso emCurso(e_, numero);
    try {
      const QString envio = JsonStrOr(resultado, "shipping.id");
      // Only the text "true" counts as fulfilled. Otherwise the shipment's logistic_type decides,
      // and a failed shipment read fails this order.
      bool cumprido = JsonStrOr(resultado, "fulfilled") == "true";
      if (!cumprido && !envio.isEmpty())
        cumprido = JsonStrOr(JsonML(getJsonDadosEnvio(envio, false), "/shipments/" + envio),
                             "logistic_type") == "fulfillment";
      if (cumprido) continue;  // Mercado Livre fulfils it itself

      e_.AddLogThread("Pedido: " + pedido + " Pack: " + pack + " Número: " + numero);
      if (PedidoJaProcessado(e_.FConnection, numero, e_.PerfilIntegracao())) {
        e_.AddLogThread("Já processado");
        // This reopens the existing staged row into pQuery. Its ID_PE and this order's id then go
        // to AddEPedidoOrders.
        AbrirEPedido(pQuery, e_.FConnection, numero, e_.PerfilIntegracao());
        TDataSet membros;
        AddEPedidoOrders(membros, e_.FConnection, pQuery.Value(0, "ID_PE").toInt(), pedido);
        continue;
      }
      e_.AddLogThread("Não processado");
      TEPedido novo;
      // The id is taken before any read. If a read below raises, nothing is inserted and the order
      // is logged.
      novo.Id = e_.getNewGen("ID_E_PEDIDOS", e_.FConnection);
      novo.Numero = numero;
      const bool etiquetaPronta = LerPedido(resultado, novo);
      LerItens(resultado, pack, novo);
      // Insertion comes only after LerPedido and LerItens have completed every read.
      InserirEPedido(e_.FConnection, novo);
      // The label and invoice lookup work on a freshly opened row 0 of the new order.
      // DownloadEtiqueta never raises, but a ConsultaDadosNFe failure lands in the catch, and the
      // page counts as incomplete even though the order was inserted.
      if (etiquetaPronta) {
        TDataSet linha;
        AbrirEPedido(linha, e_.FConnection, numero, e_.PerfilIntegracao());
        DownloadEtiqueta(numero, envio, linha, 0);
        ConsultaDadosNFe(numero, envio, linha);
      }
    } catch (const std::exception& e) {
      e_.LogErro(TOperacaoLog::ImportarPedido, numero,
                 "Erro ao Adicionar EPedidos: " + MessageOf(e));
      todos = false;
    }
  }
  return todos;
}

bool TMercadoLivre::LerPedido(const ordered_json& resultado, TEPedido& p) {
  const QString idPedido = JsonStr(resultado, "id");
  const QString envioId = JsonStrOr(resultado, "shipping.id");
  const ordered_json pedido = JsonML(getDadosOrder(idPedido), "/orders/" + idPedido);
  e_.AddLogThread("ShippingID ML: " + envioId);

  ordered_json comprador;
  ordered_json envio = ordered_json::object();
  bool usouFaturamento = false;
  // The buyer comes from the shipment's billing data. A reply without "receiver", including the
  // "{}" of a 404, falls back to the order's billing data.
  if (!envioId.isEmpty()) {
    comprador = JsonML(getJsonDadosEnvio(envioId, true), "/shipments/billing_info");
    if (!JsonHas(comprador, "receiver")) {
      e_.AddLogThread("Sem Receiver");
      comprador = JsonML(getDadosFaturamentoComprador(idPedido), "/orders/billing_info");
      usouFaturamento = true;
    }
    envio = JsonML(getJsonDadosEnvio(envioId, false), "/shipments/" + envioId);
  } else {
    comprador = JsonML(getDadosFaturamentoComprador(idPedido), "/orders/billing_info");
  }
  e_.AddLogThread("Dados Comprador ML");
  e_.AddLogThread(QString::fromStdString(comprador.dump()));

  p.Integrador = itMercadoLivre;
  p.Perfil = e_.PerfilIntegracao();
  p.DataSinc = e_.Agora();
  p.DataEmissao = ParseFixedDateTime(JsonStr(pedido, "date_created"));
  const QString expiracao = JsonStrOr(pedido, "expiration_date");
  if (!expiracao.isEmpty()) p.EnviarAte = ParseIsoToLocal(expiracao);
  p.StatusECommerce = JsonStrOr(pedido, "status");
  p.Email = JsonStrOr(pedido, "buyer.email");
  p.PrimCodClassDest = envioId;
  p.SegCodClassDest = JsonStrOr(resultado, "pack_id");
  QString documento, nome, rastreio;
  if (!envioId.isEmpty()) {
    // Which members hold the document and the name depends on which billing read supplied
    // comprador.
    documento = usouFaturamento ? JsonStrOr(comprador, "billing_info.doc_number")
                                : JsonStrOr(comprador, "receiver.document.value");
    nome = usouFaturamento ? JsonStrOr(envio, "receiver_address.receiver_name")
                           : JsonStrOr(comprador, "receiver.name");
    p.ValorTotal = Numero(envio, "order_cost");
    // The seller's shipping cost is list price minus the buyer's price. For example, list_cost
    // 30.00 and cost 10.00 give 20.00.
    p.CustoEntrega =
        Numero(envio, "shipping_option.list_cost") - Numero(envio, "shipping_option.cost");
    rastreio = JsonStrOr(envio, "tracking_number");
    const QString buffering = JsonStrOr(envio, "shipping_option.buffering.date");
    if (!buffering.isEmpty()) p.EnviarAPartir = ParseIsoToLocal(buffering);
    p.EtiqStatus = JsonStrOr(envio, "status");
  } else {
    documento = JsonStrOr(comprador, "billing_info.doc_number");
    // Without a document, the buyer id prefixed with "ML" takes its place.
    if (documento.isEmpty()) documento = "ML" + JsonStrOr(pedido, "buyer.id");
    nome = JsonStrOr(pedido, "buyer.first_name") + " " + JsonStrOr(pedido, "buyer.last_name");
    p.ValorTotal = Numero(pedido, "total_amount");
  }
  p.CnpjCpf = documento;
  p.Nome = nome;
  p.TrackingNumber = rastreio;
  // Sale fees are subtracted later in LerItens. For example, a total of 100, a delivery cost of 20
  // and fees of 12 leave 68.
  p.ValorReceber = p.ValorTotal - p.CustoEntrega;
  p.Ordens = {idPedido};
  // Without a shipment, envio is an empty object, so sub is empty.
  const QString sub = JsonStrOr(envio, "substatus");
  // This is the same readiness test envio.cpp applies before downloading a label.
  return !envioId.isEmpty() && p.EtiqStatus == "ready_to_ship" &&
         (sub == "ready_to_print" || sub == "printed");
}

void TMercadoLivre::LerItens(const ordered_json& resultado, const QString& pack, TEPedido& p) {
  double tarifas = 0;
  // The lambda appends each item's line and adds its sale_fee to tarifas.
  auto ler = [&](const ordered_json& itens) {
    for (const ordered_json& item : itens) {
      p.Itens.push_back({JsonStr(item, "item.id"), JsonStrOr(item, "item.seller_sku"),
                         JsonStrOr(item, "item.variation_id"), Numero(item, "quantity"),
                         Numero(item, "unit_price"), Numero(item, "full_unit_price")});
      tarifas += Numero(item, "sale_fee");
    }
  };
  // For a pack, the lines come from every order that the pack lists, each read again, not from
  // resultado's own order_items.
  if (!pack.isEmpty()) {
    const ordered_json dadosPack = JsonML(getDadosPack(pack), "/packs/" + pack);
    const ordered_json& membros = JsonArray(dadosPack, "orders");
    // A pack that lists no orders raises, so no staged row without lines is inserted.
    if (membros.empty()) throw Erro("O pack " + pack + " do Mercado Livre não tem pedidos.");
    for (const ordered_json& membro : membros) {
      const QString id = JsonStr(membro, "id");
      ler(JsonArray(JsonML(getDadosOrder(id), "/orders/" + id), "order_items"));
    }
  } else {
    ler(JsonArray(resultado, "order_items"));
  }
  // Fees are stored and subtracted only when their sum is positive. A zero or negative sum leaves
  // both fields as they were.
  if (tarifas > 0) {
    p.TarifaECommerce = tarifas;
    p.ValorReceber -= tarifas;
  }
}

}  // namespace norvik
