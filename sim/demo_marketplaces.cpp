/*
 * Serves the demo data set: gateway order listings for three marketplaces behind one POST path,
 * Mercado Livre's order, shipment and pack resources, a SkyHub order queue, returns, stock and
 * fulfilment. Every document comes from the embedded demo files through Dados(), which builds them
 * once on first use and only reads them afterwards. Each request picks a slice or a stored text.
 * AddDemoMarketplaces builds that set before anything else, then registers accounts, access checks
 * and services. Their order matters because later-mounted services are asked first.
 * GatewayOrderService and SkyHubDemoService guard their mutable state with a mutex.
 */
#include "demo_marketplaces.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "access_checks.h"
#include "demo_atendimento.h"
#include "demo_documentos.h"
#include "devolucoes.h"
#include "ml_estoque.h"
#include "shein_estoque.h"
#include "shein_pedidos.h"
#include "shopee_estoque.h"
#include "shopee_pedidos.h"
#include "simulator.h"
#include "tiktok_estoque.h"
#include "tiktok_pedidos.h"
#include "token_service.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

// Fifteen days in seconds is 15 × 24 × 3600 = 1296000, the widest span from timeFrom to timeTo
// that ShopeeListing accepts.
constexpr long long kShopeeMaxWindow = 15LL * 24 * 3600;

// --- built-in documents -------------------------------------------------------------------
// The JSON files of sim/demo (demo_documentos.h), read once, when the data set is first asked
// for: AddDemoMarketplaces asks before it mounts anything, so a document that is missing or no
// JSON stops the start with its name. Gateway listings carry order numbers only (plain ASCII),
// so the gateway's one-byte-per-character replies need no conversion. Mercado Livre and SkyHub
// answer UTF-8, each document as its file holds it.

// Mercado Livre's orders in search order: two orders of one pack sharing a buffered shipment,
// then an order without pack and without shipment. The second pack order says "no_shipping"
// although it has a shipment, as real orders sometimes do; its fee carries the usual
// floating-point artefact.
constexpr const char* kMlPedidos[] = {"ml_pedido_2000008123456701.json",
                                      "ml_pedido_2000008123456702.json",
                                      "ml_pedido_2000008123460933.json"};
// The SkyHub queue, head first. The second order was delivered "before" it was placed: real
// queue documents do that. Item ids carry the channel's three-letter prefix before the demo
// SKU; the buyer's billing address may differ from the shipping address.
constexpr const char* kSkyHubPedidos[] = {"skyhub_Lojas-1721930011845.json",
                                          "skyhub_Lojas-1721930457210.json"};

// Documents are kept as text wherever a reply sends them unchanged, and as parsed JSON wherever a
// service must page through them. ml_pedidos and ml_busca hold the same orders in kMlPedidos
// order.
struct DadosDemo {
  ordered_json shopee, shein, tiktok;                               // the gateway's listings
  std::vector<std::pair<std::string, std::string>> ml_pedidos;      // id, document
  ordered_json ml_busca;                                            // the same orders, read
  std::map<std::string, std::string, std::less<>> ml_faturamentos;  // order id, billing document
  std::string ml_pacote;  // dates without the colon in the offset, as the pack resource writes
  std::string ml_envio;   // ready to ship but buffered (no label before the buffering date);
                          // its date offsets are mixed
  std::string ml_envio_faturamento;
  std::vector<std::pair<std::string, std::string>> skyhub_pedidos;  // code, document
};

// The member of a document that names it (an order's id or code), as text.
std::string Identificador(const char* documento, const ordered_json& lido, const char* membro) {
  // A string member is returned as it is. An integer member is turned into its decimal text by
  // dump(), so both forms key the same maps. Any other kind, or an absent member, throws.
  const auto it = lido.find(membro);
  if (it != lido.end() && it->is_string()) return it->get<std::string>();
  if (it != lido.end() && it->is_number_integer()) return it->dump();
  throw std::runtime_error("demo document " + std::string(documento) + ": no \"" + membro +
                           "\" that names it");
}

// A listing whose every entry carries its order number in membro.
ordered_json Listagem(const char* documento, const char* membro) {
  // Checking every entry here lets Numbers() later read membro as a string without checks.
  ordered_json lista = JsonDemo(documento);
  if (!lista.is_array()) {
    throw std::runtime_error("demo document " + std::string(documento) + ": not a list");
  }
  for (const ordered_json& entrada : lista) {
    if (!entrada.is_object() || !entrada.contains(membro) || !entrada[membro].is_string()) {
      throw std::runtime_error("demo document " + std::string(documento) + ": an entry without \"" +
                               membro + "\"");
    }
  }
  return lista;
}

const DadosDemo& Dados() {
  // This is a function-local static built by the lambda on the first call. If the lambda throws,
  // initialization is not complete and the next call tries again.
  static const DadosDemo dados = [] {
    DadosDemo d;
    d.shopee = Listagem("shopee_pedidos.json", "order_sn");
    d.shein = Listagem("shein_pedidos.json", "orderNo");
    d.tiktok = Listagem("tiktok_pedidos.json", "id");
    // The billings form one object keyed by order id. Each order read below must have an entry, or
    // the start fails with that order's id.
    const ordered_json faturamentos = JsonDemo("ml_faturamento_pedidos.json");
    d.ml_busca = ordered_json::array();
    for (const char* documento : kMlPedidos) {
      // The text is kept for byte-exact order replies, while the parsed copy goes into the search
      // results.
      std::string texto = TextoDemo(documento);
      ordered_json lido = LerDocumentoDemo(documento, texto);
      const std::string id = Identificador(documento, lido, "id");
      if (!faturamentos.contains(id)) {
        throw std::runtime_error("demo document ml_faturamento_pedidos.json: no billing of order " +
                                 id);
      }
      // Unlike the order texts, a billing reply is the library's compact dump, not the file's own
      // layout. Storing it here spares a dump on every request.
      d.ml_faturamentos[id] = faturamentos[id].dump();
      d.ml_pedidos.emplace_back(id, std::move(texto));
      d.ml_busca.push_back(std::move(lido));
    }
    d.ml_pacote = TextoDemo("ml_pacote.json");
    d.ml_envio = TextoDemo("ml_envio.json");
    d.ml_envio_faturamento = TextoDemo("ml_envio_faturamento.json");
    for (const char* documento : kSkyHubPedidos) {
      std::string texto = TextoDemo(documento);
      // The document is parsed again only to find its code; only the original text is stored.
      const std::string code = Identificador(documento, JsonDemo(documento), "code");
      d.skyhub_pedidos.emplace_back(code, std::move(texto));
    }
    return d;
  }();
  return dados;
}

// --- helpers ------------------------------------------------------------------------------

Response Json(int status, const ordered_json& body) {
  // The body is serialized compactly and, with the status, handed to JsonResponse.
  return JsonResponse(status, body.dump());
}

// A member given as text or as a number, as text; empty when absent or of another kind.
std::string Text(const ordered_json& body, const char* name) {
  // A number comes back as its JSON text, so "pageSize": 50 and "pageSize": "50" read alike. A
  // fraction gives text such as "1.5", which Count then refuses.
  if (!body.is_object() || !body.contains(name)) return {};
  const ordered_json& value = body[name];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return {};
}

// A non-negative count written in decimal; fallback when empty, -1 when not a count.
long long Count(const std::string& text, long long fallback) {
  // The 15-digit cap keeps stoll within long long; 999999999999999 fits easily. A sign, a space or
  // a decimal point gives -1, as with "-5" or "12a".
  if (text.empty()) return fallback;
  if (text.size() > 15 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::stoll(text);
}

ordered_json Slice(const ordered_json& list, size_t from, size_t count) {
  // A start at or past the end gives an empty page, and count bounds the page length. For example,
  // from 2 and count 20 over three entries gives entry 2 alone.
  ordered_json page = ordered_json::array();
  for (size_t i = from; i < list.size() && i - from < count; ++i) page.push_back(list[i]);
  return page;
}

std::vector<std::string> Numbers(const ordered_json& list, const char* member) {
  std::vector<std::string> numbers;
  // This relies on Listagem having checked that every entry holds member as a string.
  for (const ordered_json& entry : list) numbers.push_back(entry[member].get<std::string>());
  return numbers;
}

// --- gateway envelopes --------------------------------------------------------------------

Response ShopeeRefusal(int status, std::string_view error, std::string_view message) {
  // The one message fills both message and error_description.
  return Json(status, {{"error", error},
                       {"message", message},
                       {"error_description", message},
                       {"request_id", RequestId()}});
}

Response SheinRefusal(int status, std::string_view code, std::string_view message) {
  return Json(status, {{"code", code}, {"msg", message}, {"info", nullptr}});
}

Response TiktokRefusal(int status, int code, std::string_view message) {
  return Json(status, {{"code", code},
                       {"message", message},
                       {"data", ordered_json::object()},
                       {"request_id", RequestId()}});
}

Response Refusal(const std::string& marketplace, int status, std::string_view message) {
  // Shein's code is the status as text, such as "401". TikTok's code is 105000 plus the status, so
  // 401 becomes 105401. Shopee's error is error_auth only for 401, so a 403 also gets error_param.
  if (marketplace == "shein") return SheinRefusal(status, std::to_string(status), message);
  if (marketplace == "tiktok") return TiktokRefusal(status, 105000 + status, message);
  return ShopeeRefusal(status, status == 401 ? "error_auth" : "error_param", message);
}

// The marketplace a listing body is written for, judged by its members.
std::string MarketplaceByShape(const ordered_json& body) {
  // The shape is used only while the account's marketplace is unknown, so that a 401 or 403 comes
  // in an envelope the caller reads. An unparsed or unmarked body gets Shopee's envelope.
  if (!body.is_object()) return "shopee";
  if (body.contains("queryType") || body.contains("orderStatus")) return "shein";
  if (body.contains("page_size") || body.contains("next_page")) return "tiktok";
  return "shopee";
}

// Shopee: a cursor-paged list within a window of at most 15 days.
Response ShopeeListing(const ordered_json& body) {
  // Both bounds are required. Count's fallback of -1 makes an absent bound fail the same check as
  // a malformed one.
  const long long from = Count(Text(body, "timeFrom"), -1);
  const long long to = Count(Text(body, "timeTo"), -1);
  if (from < 0 || to < 0) return ShopeeRefusal(400, "error_param", "Wrong parameters: time range");
  // For example, timeFrom 0 with timeTo 1296000 passes, while timeTo 1296001 or any timeTo below
  // timeFrom is refused.
  if (to < from || to - from > kShopeeMaxWindow) {
    return ShopeeRefusal(400, "error_param", "The time range must not exceed 15 days.");
  }
  const long long size = Count(Text(body, "pageSize"), 20);
  if (size < 1 || size > 100) {
    return ShopeeRefusal(400, "error_param", "page_size must be between 1 and 100.");
  }
  // The cursor is the index of the next entry to send, the same number written back as
  // next_cursor.
  const long long cursor = Count(Text(body, "offset"), 0);
  if (cursor < 0) return ShopeeRefusal(400, "error_param", "Invalid cursor.");
  const ordered_json& all = Dados().shopee;
  // With five orders, cursor 0 and size 2 give end 2, more true and next_cursor "2". Cursor 4
  // gives end 5, more false and an empty next_cursor.
  const size_t end = std::min(all.size(), static_cast<size_t>(cursor + size));
  const bool more = end < all.size();
  ordered_json response = {{"more", more},
                           {"next_cursor", more ? std::to_string(end) : ""},
                           {"order_list", Slice(all, cursor, size)}};
  return Json(
      200, {{"error", ""}, {"message", ""}, {"response", response}, {"request_id", RequestId()}});
}

// Shein: numbered pages from 1; a page past the end has an empty list.
Response SheinListing(const ordered_json& body) {
  if (Text(body, "startTime").empty() || Text(body, "endTime").empty()) {
    return SheinRefusal(400, "40001", "startTime and endTime are required");
  }
  // Pages count from 1, so page 3 of size 30 starts at entry 60. Past the end Slice gives an empty
  // list, while count still reports the full total.
  const long long page = Count(Text(body, "page"), 1);
  const long long size = Count(Text(body, "pageSize"), 30);
  if (page < 1 || size < 1 || size > 100) return SheinRefusal(400, "40001", "invalid page");
  const ordered_json& all = Dados().shein;
  ordered_json info = {{"count", all.size()}, {"orderList", Slice(all, (page - 1) * size, size)}};
  return Json(200, {{"code", "0"}, {"msg", "OK"}, {"info", info}});
}

// TikTok Shop: pages chained by an opaque token; the last page has an empty one.
Response TiktokListing(const ordered_json& body) {
  // A page token is this fixed prefix followed by the decimal index of the next entry. A token
  // without the prefix, or with a tail that is not a count, is refused.
  constexpr std::string_view kTokenPrefix = "dGstcGFnZS";
  const long long size = Count(Text(body, "page_size"), 20);
  if (size < 1 || size > 100) return TiktokRefusal(400, 36009003, "Invalid page_size");
  const std::string token = Text(body, "next_page");
  long long from = 0;
  if (!token.empty()) {
    from = token.starts_with(kTokenPrefix) ? Count(token.substr(kTokenPrefix.size()), -1) : -1;
    if (from < 0) return TiktokRefusal(400, 36009003, "Invalid page_token");
  }
  const ordered_json& all = Dados().tiktok;
  // With three orders and page_size 2, the first reply's token is the prefix plus "2". The reply
  // to that token starts at entry 2 and carries an empty token.
  const size_t end = std::min(all.size(), static_cast<size_t>(from + size));
  ordered_json data = {
      {"orders", Slice(all, from, size)},
      {"next_page_token", end < all.size() ? std::string(kTokenPrefix) + std::to_string(end) : ""},
      {"total_count", all.size()}};
  return Json(200,
              {{"code", 0}, {"message", "Success"}, {"request_id", RequestId()}, {"data", data}});
}

// --- Mercado Livre ------------------------------------------------------------------------

Response MlError(int status, std::string_view error, std::string_view message) {
  return Json(status, {{"message", message},
                       {"error", error},
                       {"status", status},
                       {"cause", ordered_json::array()}});
}

// Empty segments are skipped, so "/orders//search/" gives {"orders", "search"}. The loop condition
// lets it reach a final segment that has no slash after it.
std::vector<std::string> Segments(std::string_view path) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) segments.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return segments;
}

const std::string* MlOrderText(std::string_view id) {
  for (const auto& [order_id, text] : Dados().ml_pedidos) {
    if (order_id == id) return &text;
  }
  return nullptr;
}

// A seller or a buyer must be given, but its value is not compared with anything. Every query gets
// the same orders.
Response MlSearch(const RecordedRequest& request) {
  if (request.Param("seller").empty() && request.Param("buyer").empty()) {
    return MlError(400, "bad_request", "Missing seller or buyer param");
  }
  const long long offset = Count(request.Param("offset"), 0);
  const long long limit = Count(request.Param("limit"), 50);
  if (offset < 0) return MlError(400, "bad_request", "Invalid offset");
  // The accepted limit runs from 1 to 51, and 50 is used when none is given.
  if (limit < 1 || limit > 51) return MlError(400, "bad_request", "Invalid limit");
  const ordered_json& all = Dados().ml_busca;
  // display reads "partial" while offset plus limit falls short of the total. For example, three
  // orders with offset 0 and limit 2 give partial, and limit 3 gives complete.
  ordered_json page = {
      {"query", nullptr},
      {"results", Slice(all, offset, limit)},
      {"sort", {{"id", "date_asc"}, {"name", "Date ascending"}}},
      {"available_sorts",
       ordered_json::array({{{"id", "date_desc"}, {"name", "Date descending"}}})},
      {"filters", ordered_json::array()},
      {"paging", {{"total", all.size()}, {"offset", offset}, {"limit", limit}}},
      {"display", static_cast<size_t>(offset + limit) < all.size() ? "partial" : "complete"}};
  return Json(200, page);
}

// The demo's open returns as each marketplace reports them now (db/demo.sql).
std::shared_ptr<ReturnsService> DemoReturns(const TokenService& tokens) {
  // There is one return per marketplace, each keyed by its own number and pointing at an order of
  // the fulfilment set. For example, the Shopee return points at 261210DEMONF02.
  auto returns = std::make_shared<ReturnsService>(tokens);
  constexpr long long kAtualizada = 1797166800;  // 2026-12-13 12:20 UTC
  // due_date is three days, 3 × 86400 seconds, after the update time.
  returns->SetReturn(ReturnMarketplace::Shopee, "261212DEMODEV02",
                     {{"return_sn", "261212DEMODEV02"},
                      {"order_sn", "261210DEMONF02"},
                      {"reason", "WRONG_ITEM"},
                      {"text_reason", "Veio o tamanho errado"},
                      {"update_time", kAtualizada},
                      {"due_date", kAtualizada + 3 * 86400},
                      {"status", "PROCESSING"},
                      {"tracking_number", "BR2612DEV02"},
                      {"refund_amount", 89.9},
                      {"amount_before_discount", 89.9},
                      {"item",
                       {{{"item_id", "22334455"},
                         {"model_id", "180000000034"},
                         {"name", "Sandália de couro 36"},
                         {"amount", 1},
                         {"item_price", 89.9}}}}});
  returns->SetReturn(ReturnMarketplace::Shein, "GSHDEMODEV0903",
                     {{"returnOrderNo", "GSHDEMODEV0903"},
                      {"orderNo", "GSHDEMONF0903"},
                      {"lastUpdateTime", "2026-12-13T20:20:00+0800"},
                      {"returnOrderStatus", "2"},
                      {"shippingCode", "SH-DEV-0903"},
                      {"returnGoodsInfoList",
                       {{{"estimateIncomeMoney", "129.90"},
                         {"sellerCurrencyPrice", "129.90"},
                         {"returnReasonList",
                          {{{"language", "PT"}, {"reason", "Não gostei do produto"}}}}}}}});
  returns->SetReturn(ReturnMarketplace::Tiktok, "4035990000000904",
                     {{"return_id", "4035990000000904"},
                      {"order_id", "577099900000000904"},
                      {"update_time", kAtualizada},
                      {"return_status", "AWAITING_BUYER_SHIP"},
                      {"return_reason", "ecom_order_delivered_refund_and_return_reason_damaged"},
                      {"return_reason_text", "Chegou quebrada"},
                      {"return_line_items",
                       {{{"return_line_item_id", "904-1"},
                         {"sku_id", "1729900000000904"},
                         {"sku_name", "Caneca de cerâmica"},
                         {"refund_amount", {{"currency", "BRL"}, {"refund_subtotal", "59.90"}}}}}}});
  return returns;
}

}  // namespace

// --- GatewayOrderService ------------------------------------------------------------------

GatewayOrderService::GatewayOrderService(const TokenService& tokens) : tokens_(tokens) {}

void GatewayOrderService::SetMarketplace(const std::string& client_id,
                                         const std::string& marketplace) {
  // Only the three gateway marketplaces are accepted. A later call for the same client replaces
  // the earlier marketplace.
  if (marketplace != "shopee" && marketplace != "shein" && marketplace != "tiktok") {
    throw std::invalid_argument("not a gateway marketplace: " + marketplace);
  }
  std::lock_guard guard(lock_);
  marketplaces_[client_id] = marketplace;
}

std::string GatewayOrderService::MarketplaceOf(const std::string& client_id) const {
  std::lock_guard guard(lock_);
  auto it = marketplaces_.find(client_id);
  return it == marketplaces_.end() ? std::string() : it->second;
}

// The token is checked first, then the account's configured marketplace, then the body. The first
// two refusals take the body's shape because the marketplace is still unknown; later ones use the
// account's.
std::optional<Response> GatewayOrderService::Handle(const RecordedRequest& request) {
  if (request.path != kPath || request.method != "POST") return std::nullopt;
  // A malformed body parses to a discarded value. It is not an object, so it is refused with 400,
  // but only after the two access checks.
  const ordered_json body = ordered_json::parse(request.body, nullptr, false);
  const std::string token = request.BearerToken();
  const std::string account =
      tokens_.IsValidGatewayToken(token) ? tokens_.AccountOf(token) : std::string();
  if (account.empty()) {
    return Refusal(MarketplaceByShape(body), 401, "Token de acesso invalido ou expirado");
  }
  const std::string marketplace = MarketplaceOf(account);
  if (marketplace.empty()) {
    return Refusal(MarketplaceByShape(body), 403, "Conta sem marketplace configurado");
  }
  if (!body.is_object()) return Refusal(marketplace, 400, "Corpo da requisicao invalido");
  if (marketplace == "shein") return SheinListing(body);
  if (marketplace == "tiktok") return TiktokListing(body);
  return ShopeeListing(body);
}

// --- MercadoLivreDemoService --------------------------------------------------------------

std::optional<Response> MercadoLivreDemoService::Handle(const RecordedRequest& request) {
  const std::string_view path = request.path;
  // Only the prefix followed by a slash is taken. kPrefix alone, or kPrefix with more letters
  // after it, is left for other services.
  if (!path.starts_with(kPrefix) || path.size() == kPrefix.size() || path[kPrefix.size()] != '/') {
    return std::nullopt;
  }
  // Every method other than GET under the prefix gets 405 here instead of being passed on.
  if (request.method != "GET") return MlError(405, "method_not_allowed", "Method not allowed");
  const std::vector<std::string> parts = Segments(path.substr(kPrefix.size()));
  const size_t n = parts.size();
  if (n == 2 && parts[0] == "orders" && parts[1] == "search") return MlSearch(request);
  // This covers orders/<id> and orders/<id>/billing_info. Any other third segment falls through to
  // the final 404.
  if (n >= 2 && n <= 3 && parts[0] == "orders") {
    const std::string* order = MlOrderText(parts[1]);
    if (order == nullptr) {
      return MlError(404, "not_found", "Order not found: " + parts[1]);
    }
    if (n == 2) return JsonResponse(200, *order);
    // at() cannot miss here, because Dados() refused to build without a billing for each stored
    // order.
    if (parts[2] == "billing_info") return JsonResponse(200, Dados().ml_faturamentos.at(parts[1]));
  }
  if (n >= 2 && n <= 3 && parts[0] == "shipments") {
    // Only one shipment id and one pack id exist in the demo set.
    if (parts[1] != kDemoMlShipmentId) return MlError(404, "not_found", "Shipment not found");
    if (n == 2) return JsonResponse(200, Dados().ml_envio);
    if (parts[2] == "billing_info") return JsonResponse(200, Dados().ml_envio_faturamento);
  }
  if (n == 2 && parts[0] == "packs") {
    if (parts[1] != kDemoMlPackId) return MlError(404, "not_found", "Pack not found");
    return JsonResponse(200, Dados().ml_pacote);
  }
  return MlError(404, "not_found", "Resource not found");
}

// --- SkyHubDemoService --------------------------------------------------------------------

SkyHubDemoService::SkyHubDemoService() {
  Refill();
}

void SkyHubDemoService::Refill() {
  std::lock_guard guard(lock_);
  // The queue goes back to the full demo list, head first, which undoes any deletions.
  queue_ = Dados().skyhub_pedidos;
}

std::vector<std::string> SkyHubDemoService::Queued() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> codes;
  for (const auto& entry : queue_) codes.push_back(entry.first);
  return codes;
}

std::optional<Response> SkyHubDemoService::Handle(const RecordedRequest& request) {
  static const std::string kQueue = std::string(kPrefix) + "/queues/orders";
  // One lock over the whole handler keeps a read of the head and a delete from interleaving.
  std::lock_guard guard(lock_);
  if (request.path == kQueue && request.method == "GET") {
    // An empty queue answers 204 with an empty body.
    if (queue_.empty()) return Response{204, "", "application/json", {}};
    // GET only reads the head and leaves it in place until a DELETE names its code, so repeated
    // GETs return the same order.
    return Response{200, queue_.front().second, "application/json; charset=utf-8", {}};
  }
  if (request.path.starts_with(kQueue + "/") && request.method == "DELETE") {
    // The code is everything after the queue path's slash. Any code still queued can be deleted,
    // not just the head.
    const std::string code = request.path.substr(kQueue.size() + 1);
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const auto& entry) { return entry.first == code; });
    if (it == queue_.end()) return Json(404, {{"error", "Pedido " + code + " não encontrado"}});
    queue_.erase(it);
    return Response{204, "", "application/json", {}};
  }
  return std::nullopt;
}

// --- the data set -------------------------------------------------------------------------

const std::vector<std::string>& DemoOrderNumbers::Shopee() {
  // Each list is built once from Dados() and keeps the document's entry order.
  static const std::vector<std::string> numbers = Numbers(Dados().shopee, "order_sn");
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::Shein() {
  static const std::vector<std::string> numbers = Numbers(Dados().shein, "orderNo");
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::Tiktok() {
  static const std::vector<std::string> numbers = Numbers(Dados().tiktok, "id");
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::MercadoLivre() {
  static const std::vector<std::string> numbers = [] {
    std::vector<std::string> ids;
    for (const auto& entry : Dados().ml_pedidos) ids.push_back(entry.first);
    return ids;
  }();
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::SkyHub() {
  static const std::vector<std::string> numbers = [] {
    std::vector<std::string> codes;
    for (const auto& entry : Dados().skyhub_pedidos) codes.push_back(entry.first);
    return codes;
  }();
  return numbers;
}

// This is also the order in which AddDemoMarketplaces registers the accounts.
std::vector<std::string> DemoMarketplaceNames() {
  return {"skyhub", "ml", "shopee", "shein", "tiktok"};
}

std::string DemoClientId(std::string_view marketplace) {
  // For example, "shein" gives "demo-shein-client", and the secret follows the same pattern.
  return "demo-" + std::string(marketplace) + "-client";
}

std::string DemoClientSecret(std::string_view marketplace) {
  return "demo-" + std::string(marketplace) + "-secret";
}

namespace {
// The stock operations of Mercado Livre (the demo database's listing), Shein and TikTok Shop
// (their accounts' requests taken before Shopee's on the same gateway path).
void AddDemoStock(Simulator& sim) {
  auto ml = std::make_shared<MercadoLivreStockService>();
  // One listing id maps to its six variation ids.
  ml->SetItem("MLB3001001001", {"175000000034", "175000000035", "175000000036", "175000000037",
                                "175000000038", "175000000039"});
  sim.AddService(std::string(MercadoLivreStockService::kPrefix), ml);
  auto shein = std::make_shared<SheinStockService>(sim.Tokens());
  shein->AddAccount(DemoClientId("shein"));
  sim.AddService(std::string(SheinStockService::kPath), shein);
  auto tiktok = std::make_shared<TiktokStockService>(sim.Tokens());
  tiktok->AddAccount(DemoClientId("tiktok"));
  sim.AddService(std::string(TiktokStockService::kPath), tiktok);
}
}  // namespace

std::shared_ptr<PedidosEstado> AddDemoMarketplaces(Simulator& sim) {
  // Any error from the embedded documents is thrown here, so nothing is mounted from a half-built
  // set.
  Dados();  // a document that cannot be read stops here, before anything is mounted
  auto gateway = std::make_shared<GatewayOrderService>(sim.Tokens());
  for (const std::string& marketplace : DemoMarketplaceNames()) {
    // Only the ml account gets a seller id; every other account passes an empty one.
    const std::string seller = marketplace == "ml" ? std::string(kDemoMlSellerId) : "";
    sim.AddAccount(DemoClientId(marketplace), DemoClientSecret(marketplace), seller);
    // skyhub and ml have their own services, so only the three gateway accounts get a gateway
    // marketplace.
    if (marketplace != "skyhub" && marketplace != "ml") {
      gateway->SetMarketplace(DemoClientId(marketplace), marketplace);
    }
  }
  sim.AddService(std::string(GatewayOrderService::kPath), gateway);
  // The Shopee listings of the demo ERP database.
  auto stock = std::make_shared<ShopeeStockService>(sim.Tokens());
  stock->SetItem(
      22334455, "NORMAL",
      {180000000034, 180000000035, 180000000036, 180000000037, 180000000038, 180000000039});
  stock->SetItem(22334456, "NORMAL", {190000000001, 190000000002});
  sim.AddService(std::string(ShopeeStockService::kPath), stock);
  auto shopee = std::make_shared<ShopeeOrderService>(sim.Tokens());
  for (const ShopeeOrder& order : DemoShopeeOrders()) shopee->Put(order);
  // The TikTok and Shein order services are mounted after this one on the same prefix, so they are
  // asked before it.
  sim.AddService("/zivazivu/index.php/", shopee);
  // Returns: the open returns of the demo database (db/demo.sql), one per marketplace with
  // returns, each moved on by its buyer; any other detail asked for is refused as unknown.
  sim.AddService(std::string(ReturnsService::kPath), DemoReturns(sim.Tokens()));
  // Tried before the Shopee details: each takes only the bodies of its own marketplace.
  auto tiktok = std::make_shared<TiktokOrderService>(sim.Tokens());
  for (const TiktokOrder& order : DemoTiktokOrders()) tiktok->Put(order);
  sim.AddService("/zivazivu/index.php/", tiktok);
  auto shein = std::make_shared<SheinOrderService>(sim.Tokens());
  for (const SheinOrder& order : DemoSheinOrders()) shein->Put(order);
  sim.AddService("/zivazivu/index.php/", shein);
  // The access requirements use the prefix plus a slash, the same shape
  // MercadoLivreDemoService::Handle accepts.
  sim.RequireAccess(std::string(MercadoLivreDemoService::kPrefix) + "/",
                    MercadoLivreAccess(sim.Tokens()));
  sim.RequireAccess(std::string(SkyHubDemoService::kPrefix) + "/",
                    SkyHubAccess({std::string(kDemoSkyHubEmail)}));
  sim.AddService(std::string(MercadoLivreDemoService::kPrefix),
                 std::make_shared<MercadoLivreDemoService>());
  sim.AddService(std::string(SkyHubDemoService::kPrefix), std::make_shared<SkyHubDemoService>());
  // Stock is mounted after the order services, so its paths are tried before theirs.
  AddDemoStock(sim);
  // The returned store is the one the fulfilment services share, so the caller sees the orders'
  // state as requests change it.
  return AddDemoFulfilment(sim);  // mounted last: asked first
}

}  // namespace norvik::sim
