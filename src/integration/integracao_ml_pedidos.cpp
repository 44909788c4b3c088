// Mercado Livre orders: the listing by pages of the order search, and the
// staging of each new order or pack with its buyer, shipment, lines and
// sale fees.
#include <QSqlQuery>

#include "common/datetime.h"
#include "common/error.h"
#include "common/json_path.h"
#include "common/numbers.h"
#include "common/sql.h"
#include "erp/staging.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
// A member that may be missing or null reads as empty text.
QString Opcional(const ordered_json& json, const QString& path) {
  return JsonHas(json, path) ? JsonStr(json, path) : QString();
}
// Numbers are read from the member's text with ParseDotDecimal, and a missing or null member hands
// it empty text.
double Numero(const ordered_json& json, const QString& path) {
  return ParseDotDecimal(Opcional(json, path));
}
// A reply that ParseJson rejects with Erro becomes an empty object, so later Opcional and JsonHas
// lookups on it find nothing instead of throwing.
ordered_json JsonOuVazio(const QString& texto) {
  try {
    return ParseJson(texto);
  } catch (const Erro&) {
    return ordered_json::object();
  }
}
}  // namespace

// Shared GET against the Mercado Livre endpoint. Any std::exception from the request is swallowed
// and yields empty text, so callers must read an empty string as "no data". The response status is
// not checked, so whatever body arrived is returned.
QString TIntegracao::GetML(const QString& caminho) {
  try {
    QByteArray stream;
    HttpRequestML(THttpRequestMethod::hmGet, getEndPoint() + caminho, stream);
    return QString::fromUtf8(stream);
  } catch (const std::exception&) {
    return {};
  }
}

QString TIntegracao::getDadosOrderML(const QString& IdOrder) {
  return GetML("/orders/" + IdOrder);
}

// Unlike GetML, this keeps the response status. A nonzero ErrorCode is logged with its reply text,
// yet the body is still returned. With BillingInfo the path gains a suffix, e.g. shipment 42 asks
// for /shipments/42/billing_info.
QString TIntegracao::getJsonDadosEnvioML(const QString& IdShipping, bool BillingInfo) {
  const QString caminho = "/shipments/" + IdShipping + (BillingInfo ? "/billing_info" : "");
  try {
    QByteArray stream;
    const THttpResp resp =
        HttpRequestML(THttpRequestMethod::hmGet, getEndPoint() + caminho, stream);
    if (resp.ErrorCode != 0) {
      AddLogThread(resp.RespStr);
      AddLog("Importar Pedido", "", "E", resp.RespStr);
    }
    return QString::fromUtf8(stream);
  } catch (const std::exception&) {
    return {};
  }
}

QString TIntegracao::getDadosFaturamentoCompradorML(const QString& IdOrder) {
  return GetML("/orders/" + IdOrder + "/billing_info");
}

QString TIntegracao::getDadosPackML(const QString& IdPack) {
  return GetML("/packs/" + IdPack);
}

// A failed request or an unparsable reply leaves all four fields (tracking number, logistic type,
// status and substatus) empty.
TDadosEnvio TIntegracao::getDadosEnvioML(const QString& IdShipment) {
  const ordered_json envio = JsonOuVazio(GetML("/shipments/" + IdShipment));
  return {Opcional(envio, "tracking_number"), Opcional(envio, "logistic_type"),
          Opcional(envio, "status"), Opcional(envio, "substatus")};
}

// Pages through paid, not-delivered seller orders last updated between midnight of the checkpoint
// day and 23:59:59 today, 50 per page. Nothing is fetched until the profile has a checkpoint date.
void TIntegracao::ImportarPedidosML(TDataSet& pQuery) {
  if (!TemCheckpoint("no ML.")) return;
  const QString de = FDtAlterPedVenda.date().toString("yyyy-MM-dd") + "T00:00:00.000-00:00";
  const QString ate = Agora().date().toString("yyyy-MM-dd") + "T23:59:59.000-00:00";
  const int limite = 50;
  // offset grows by the page size after each page, so pages start at 0, 50, 100 and so on for as
  // long as display reads partial.
  int offset = 0;
  for (;;) {
    QByteArray stream;
    HttpRequestML(THttpRequestMethod::hmGet,
                  getEndPoint() + "/orders/search?seller=" + FSellerIdMercadoLivre +
                      "&order.status=paid&offset=" + QString::number(offset) +
                      "&limit=" + QString::number(limite) + "&tags=not_delivered" +
                      "&order.date_last_updated.from=" + de + "&order.date_last_updated.to=" + ate,
                  stream);
    const QString pagina = QString::fromUtf8(stream);
    const ordered_json json = ParseJson(pagina);
    ProcessarJsonPedidoML(pQuery, pagina);
    const QString display = JsonStr(json, "display");  // a page without it ends the listing
    offset += limite;
    // The loop stops on the first page whose display isn't "partial", and that page has already
    // been staged by then.
    if (display != "partial") break;
  }
  // The checkpoint moves to today's midnight only after every page went through without an
  // exception, so a run that throws starts again from the old date. The new date is also saved to
  // the profile row.
  FDtAlterPedVenda = QDateTime(Agora().date(), QTime(0, 0));
  AtuDataAlterPedido(FConnection, FDtAlterPedVenda, FPerfilIntegracao);
}

// Stages each result at most once per profile. The key is the pack id when there is one and the
// order id otherwise, and orders fulfilled by Mercado Livre are skipped. A page that fails to
// parse or has no results is dropped silently.
void TIntegracao::ProcessarJsonPedidoML(TDataSet& pQuery, const QString& JSonOrders) {
  AddLogThread("Processar JSON ML");
  AddLogThread(JSonOrders);
  ordered_json pagina;
  try {
    pagina = ParseJson(JSonOrders);
  } catch (const Erro&) {
    return;
  }
  if (!JsonHas(pagina, "results")) return;
  for (const ordered_json& resultado : JsonValue(pagina, "results")) {
    const QString pedido = JsonStr(resultado, "id").trimmed();
    const QString pack = Opcional(resultado, "pack_id").trimmed();
    const QString envio = Opcional(resultado, "shipping.id").trimmed();
    // When the search result doesn't say fulfilled, the shipment's logistic_type decides. That
    // costs one more request for every order that has a shipment.
    bool cumprido = Opcional(resultado, "fulfilled") == "true";
    if (!cumprido && !envio.isEmpty())
      cumprido = Opcional(JsonOuVazio(getJsonDadosEnvioML(envio, false)), "logistic_type") ==
                 "fulfillment";
    if (cumprido) continue;  // Mercado Livre fulfils it itself

    // Orders in one pack share the pack id as their number. E.g. pack 2000 with orders 11 and 12
    // maps both to number 2000, so the second one is found already processed.
    const QString numero = !pack.isEmpty() && pack != "null" ? pack : pedido;
    if (numero.isEmpty()) continue;
    AddLogThread("Pedido: " + pedido + " Pack: " + pack + " Número: " + numero);
    // For a known number, the existing E_PEDIDOS row is opened and this order id is attached to
    // it. This is how later members of a pack join the first member's staging.
    if (PedidoJaProcessado(FConnection, numero, FPerfilIntegracao)) {
      AddLogThread("Já processado");
      AbrirEPedido(pQuery, FConnection, numero, FPerfilIntegracao);
      TDataSet membros;
      AddEPedidoOrders(membros, FConnection, pQuery.Value(0, "ID_PE").toInt(), pedido);
      continue;
    }
    AddLogThread("Não processado");
    // The staging id is drawn before staging starts, so when staging fails that generator value
    // goes unused.
    const qint64 id = getNewGen("ID_E_PEDIDOS", FConnection);
    double tarifas = 0;
    if (!EstagiarPedidoML(resultado, numero, id, JSonOrders)) {
      AddLogThread("Erro ao processar");
      continue;
    }
    // Items are staged only once the header row exists. A "null" pack is passed as empty, so the
    // items come from this result alone.
    EstagiarItensML(resultado, pack == "null" ? QString() : pack, id, tarifas);
    // The summed sale fees are taken off the amount to receive and stored as the e-commerce fee.
    // E.g. 100 to receive with 12 in fees becomes 88, with a fee of 12.
    if (tarifas > 0)
      ExecSql(FConnection,
              "UPDATE E_PEDIDOS E SET E.VALOR_RECEBER_PEDIDO_PE = (E.VALOR_RECEBER_PEDIDO_PE - "
              ":VR_TARIFA_VENDA_ITENS), E.VALOR_TARIFA_ECOMMERCE_PE = :VR_TARIFA_VENDA_ITENS WHERE "
              "E.ID_PE = :ID",
              {{":VR_TARIFA_VENDA_ITENS", tarifas}, {":ID", id}});
  }
}

// Stages one E_PEDIDOS header from the full order, the buyer data and the shipment. Any
// std::exception is logged and reported as false, and the caller then skips the items.
bool TIntegracao::EstagiarPedidoML(const ordered_json& resultado, const QString& numero, qint64 id,
                                   const QString& pagina) {
  try {
    const QString idPedido = JsonStr(resultado, "id");
    const QString envioId = Opcional(resultado, "shipping.id");
    QString pack = Opcional(resultado, "pack_id");
    if (pack == "null") pack.clear();
    const ordered_json pedido = ParseJson(getDadosOrderML(idPedido));
    AddLogThread("ShippingID ML: " + envioId);

    ordered_json comprador;
    ordered_json envio = ordered_json::object();
    bool usouFaturamento = false;
    // With a shipment, buyer data comes from the shipment's billing info, falling back to the
    // order's billing info when there is no receiver. Without a shipment, only the order's billing
    // info is used.
    if (!envioId.isEmpty()) {
      comprador = JsonOuVazio(getJsonDadosEnvioML(envioId, true));
      if (!JsonHas(comprador, "receiver")) {
        AddLogThread("Sem Receiver");
        comprador = JsonOuVazio(getDadosFaturamentoCompradorML(idPedido));
        usouFaturamento = true;
      }
      envio = JsonOuVazio(getJsonDadosEnvioML(envioId, false));
    } else {
      comprador = JsonOuVazio(getDadosFaturamentoCompradorML(idPedido));
    }
    AddLogThread("Dados Comprador ML");
    AddLogThread(QString::fromStdString(comprador.dump()));

    QString documento, nome, status = "NEW", rastreio;
    QVariant aPartir;
    double total = 0, frete = 0;
    // With a shipment, document and name come from whichever buyer source was used and the total
    // from order_cost. Freight is list cost minus the cost charged, e.g. 30 listed and 10 charged
    // gives 20.
    if (!envioId.isEmpty()) {
      documento = usouFaturamento ? Opcional(comprador, "billing_info.doc_number")
                                  : Opcional(comprador, "receiver.document.value");
      nome = usouFaturamento ? Opcional(envio, "receiver_address.receiver_name")
                             : Opcional(comprador, "receiver.name");
      total = Numero(envio, "order_cost");
      frete = Numero(envio, "shipping_option.list_cost") - Numero(envio, "shipping_option.cost");
      rastreio = Opcional(envio, "tracking_number");
      const QString buffering = Opcional(envio, "shipping_option.buffering.date");
      if (!buffering.isEmpty() && buffering != "null") aPartir = ParseFixedDateTime(buffering);
      status = Opcional(envio, "status");
    } else {
      // Without a shipment, a missing billing document falls back to ML plus the buyer id, e.g.
      // buyer 77 gives ML77. The label status stays NEW.
      documento = JsonHas(comprador, "billing_info.doc_number")
                      ? JsonStr(comprador, "billing_info.doc_number")
                      : "ML" + Opcional(pedido, "buyer.id");
      nome = Opcional(pedido, "buyer.first_name") + " " + Opcional(pedido, "buyer.last_name");
      total = Numero(pedido, "total_amount");
    }
    const QString expiracao = Opcional(pedido, "expiration_date");
    // ID_INTEGRACAO_PE is fixed at 2 and VALOR_DESCTO_PE at 0. The amount to receive starts as
    // total minus freight, before the caller takes the fees off. The whole page text is stored as
    // the original content.
    ExecSql(
        FConnection,
        "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE, "
        "DATA_SINC_PE, DATA_EMISSAO_PE, ENVIAR_ATE_PE, ENVIAR_APARTIR_PE, STATUS_ECOMMERCE_PE, "
        "CONTEUDO_ORIG_PE, CNPJ_CPF_CLI_PE, NOME_CLI_PE, EMAIL_CLI_PE, VALOR_TOTAL_PEDIDO_PE, "
        "VALOR_DESCTO_PE, VR_CUSTO_ENTREGA_PE, VALOR_RECEBER_PEDIDO_PE, ETIQ_STATUS_PE, "
        "TRACKING_NUMBER_PE, PRIM_COD_CLASS_DEST_PE, SEG_COD_CLASS_DEST_PE) VALUES (:ID, 2, "
        ":PERFIL, :NUMERO, :SINC, :EMISSAO, :ATE, :APARTIR, :STATUS, :CONTEUDO, :DOC, :NOME, "
        ":EMAIL, :TOTAL, 0, :FRETE, :RECEBER, :ETIQ, :RASTREIO, :ENVIO, :PACK)",
        {{":ID", id},
         {":PERFIL", FPerfilIntegracao},
         {":NUMERO", numero},
         {":SINC", Agora()},
         {":EMISSAO", ParseFixedDateTime(JsonStr(pedido, "date_created"))},
         {":ATE", expiracao.isEmpty() ? QVariant() : QVariant(ParseFixedDateTime(expiracao))},
         {":APARTIR", aPartir},
         {":STATUS", Opcional(pedido, "status")},
         {":CONTEUDO", pagina},
         {":DOC", documento},
         {":NOME", nome},
         {":EMAIL", Opcional(pedido, "buyer.email")},
         {":TOTAL", total},
         {":FRETE", frete},
         {":RECEBER", total - frete},
         {":ETIQ", status},
         {":RASTREIO", rastreio},
         {":ENVIO", envioId},
         {":PACK", pack}});
    TDataSet linha;
    AbrirEPedido(linha, FConnection, numero, FPerfilIntegracao);
    // Label and invoice data are fetched only for shipments that are ready to ship and whose
    // substatus is ready_to_print or printed.
    if (!envioId.isEmpty() && status == "ready_to_ship") {
      const QString sub = Opcional(envio, "substatus");
      if (sub == "ready_to_print" || sub == "printed") {
        DownloadEtiquetaML(numero, envioId, linha);
        ConsultaDadosNFeML(numero, envioId, linha);
      }
    }
    TDataSet membros;
    // Records this order id against the new staging row, so a later member of the same pack finds
    // the number already processed.
    AddEPedidoOrders(membros, FConnection, static_cast<int>(id), idPedido);
    return true;
  } catch (const std::exception& e) {
    AddLogThread("Erro ao Adicionar EPedidos: " + MessageOf(e));
    return false;
  }
}

// Adds one E_PEDIDOS_ITENS row per item, each with its own generator id, and adds every item's
// sale_fee into tarifas. The caller starts tarifas at zero.
void TIntegracao::EstagiarItensML(const ordered_json& resultado, const QString& pack, qint64 id,
                                  double& tarifas) {
  auto estagiar = [&](const ordered_json& itens) {
    for (const ordered_json& item : itens) {
      ExecSql(FConnection,
              "INSERT INTO E_PEDIDOS_ITENS (ID_PI, ID_PEDIDOS_PI, COD_PRODUTO_PI, SKU_PI, "
              "COD_VARIACAO_PI, QTDE_PI, PRECO_PI, PRECO_ORIGINAL_PI, STATUS_PI, SITUACAO_PI) "
              "VALUES (:ID, :PEDIDO, :PRODUTO, :SKU, :VARIACAO, :QTDE, :PRECO, :ORIGINAL, 'A', '')",
              {{":ID", getNewGen("ID_E_PEDIDOS_ITENS", FConnection)},
               {":PEDIDO", id},
               {":PRODUTO", JsonStr(item, "item.id")},
               {":SKU", Opcional(item, "item.seller_sku")},
               {":VARIACAO", Opcional(item, "item.variation_id")},
               {":QTDE", Numero(item, "quantity")},
               {":PRECO", Numero(item, "unit_price")},
               {":ORIGINAL", Numero(item, "full_unit_price")}});
      tarifas += Numero(item, "sale_fee");
    }
  };
  TDataSet linhas;
  // For a pack, every member order is fetched again and its items land under this one staging id.
  // Otherwise the result's own order_items are used.
  if (!pack.isEmpty()) {
    const ordered_json dadosPack = ParseJson(getDadosPackML(pack));
    for (const ordered_json& membro : JsonValue(dadosPack, "orders")) {
      const ordered_json pedido = ParseJson(getDadosOrderML(JsonStr(membro, "id")));
      AbrirEPedidosItens(linhas, FConnection, static_cast<int>(id), FPerfilIntegracao);
      estagiar(JsonValue(pedido, "order_items"));
    }
  } else {
    AbrirEPedidosItens(linhas, FConnection, static_cast<int>(id), FPerfilIntegracao);
    estagiar(JsonValue(resultado, "order_items"));
  }
}

}  // namespace norvik
