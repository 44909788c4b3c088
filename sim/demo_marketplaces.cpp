#include "demo_marketplaces.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "access_checks.h"
#include "demo_atendimento.h"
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

constexpr long long kShopeeMaxWindow = 15LL * 24 * 3600;

// --- built-in documents -------------------------------------------------------------------
// Gateway listings carry order numbers only (plain ASCII), so the gateway's one-byte-per-
// character replies need no conversion. Mercado Livre and SkyHub answer UTF-8.

const ordered_json& ShopeeOrders() {
  static const ordered_json orders = ordered_json::parse(R"([
    {"order_sn": "240725KQ3M8T1F"},
    {"order_sn": "240726LX9B2C4D"}
  ])");
  return orders;
}

const ordered_json& SheinOrders() {
  static const ordered_json orders = ordered_json::parse(R"([
    {"orderNo": "GSHBR7Y61K0Q5", "orderStatus": 1, "orderTime": "2024-07-26 09:41:07",
     "updateTime": "2024-07-26 09:41:09"},
    {"orderNo": "GSHBR7Y6'1K0R8", "orderStatus": 1, "orderTime": "2024-07-26 11:02:55",
     "updateTime": "2024-07-26 11:03:30"}
  ])");
  return orders;
}

const ordered_json& TiktokOrders() {
  static const ordered_json orders = ordered_json::parse(R"([
    {"id": "577086512123755871", "status": "AWAITING_SHIPMENT", "create_time": 1721999311,
     "update_time": 1722001200},
    {"id": "577086512123756022", "status": "AWAITING_SHIPMENT", "create_time": 1722003795,
     "update_time": 1722003802}
  ])");
  return orders;
}

// Two orders of one pack sharing a buffered shipment, then an order without pack and without
// shipment. The second pack order says "no_shipping" although it has a shipment, as real
// orders sometimes do; its fee carries the usual floating-point artefact.
const std::vector<std::pair<std::string, std::string>>& MlOrderTexts() {
  static const std::vector<std::pair<std::string, std::string>> orders = {
      {"2000008123456701", R"({
  "id": 2000008123456701,
  "date_created": "2024-07-25T14:02:11.000-04:00",
  "date_closed": "2024-07-25T14:02:14.000-04:00",
  "last_updated": "2024-07-25T14:05:40.000-04:00",
  "date_last_updated": "2024-07-25T18:05:40.812Z",
  "expiration_date": "2024-08-22T14:02:14.000-04:00",
  "manufacturing_ending_date": null,
  "status": "paid",
  "status_detail": null,
  "pack_id": 2000004938271655,
  "pickup_id": null,
  "fulfilled": null,
  "hidden_for_seller": false,
  "buying_mode": "buy_equals_pay",
  "comment": null,
  "mediations": [],
  "order_request": {"return": null, "change": null},
  "total_amount": 79.9,
  "paid_amount": 79.9,
  "currency_id": "BRL",
  "coupon": {"id": null, "amount": 0},
  "order_items": [
    {
      "item": {
        "id": "MLB3847261950",
        "title": "Camiseta Básica Algodão Peruano",
        "category_id": "MLB31447",
        "variation_id": 182736450912,
        "seller_custom_field": null,
        "seller_sku": "CAM-ALG-M-PRT",
        "variation_attributes": [
          {"id": "SIZE", "name": "Tamanho", "value_id": "2282666", "value_name": "M"},
          {"id": "COLOR", "name": "Cor", "value_id": "52049", "value_name": "Preto"}
        ],
        "warranty": "Garantia do vendedor: 30 dias",
        "condition": "new",
        "global_price": null,
        "net_weight": null
      },
      "quantity": 1,
      "requested_quantity": {"value": 1, "measure": "unit"},
      "unit_price": 79.9,
      "full_unit_price": 89.9,
      "currency_id": "BRL",
      "manufacturing_days": null,
      "sale_fee": 11.19,
      "listing_type_id": "gold_special"
    }
  ],
  "payments": [
    {
      "id": 83920174652,
      "order_id": 2000008123456701,
      "payer_id": 1387264510,
      "collector": {"id": 478055419},
      "site_id": "MLB",
      "reason": "Camiseta Básica Algodão Peruano",
      "payment_method_id": "pix",
      "payment_type": "bank_transfer",
      "currency_id": "BRL",
      "installments": 1,
      "operation_type": "regular_payment",
      "status": "approved",
      "status_detail": "accredited",
      "transaction_amount": 79.9,
      "total_paid_amount": 79.9,
      "shipping_cost": 0,
      "marketplace_fee": 11.19,
      "date_approved": "2024-07-25T14:02:13.000-04:00",
      "date_created": "2024-07-25T14:02:12.000-04:00"
    }
  ],
  "shipping": {"id": 43871256390},
  "tags": ["pack_order", "paid", "not_delivered"],
  "buyer": {"id": 1387264510, "nickname": "ANALUCIAPRADO"},
  "seller": {"id": 478055419},
  "context": {"channel": "marketplace", "site": "MLB", "flows": []},
  "taxes": {"amount": null, "currency_id": null, "id": null}
})"},
      {"2000008123456702", R"({
  "id": 2000008123456702,
  "date_created": "2024-07-25T14:02:19.000-04:00",
  "date_closed": "2024-07-25T14:02:21.000-04:00",
  "last_updated": "2024-07-25T14:05:41.000-04:00",
  "date_last_updated": "2024-07-25T18:05:41.107Z",
  "expiration_date": "2024-08-22T14:02:21.000-04:00",
  "manufacturing_ending_date": null,
  "status": "paid",
  "status_detail": null,
  "pack_id": 2000004938271655,
  "pickup_id": null,
  "fulfilled": null,
  "hidden_for_seller": false,
  "buying_mode": "buy_equals_pay",
  "comment": null,
  "mediations": [],
  "order_request": {"return": null, "change": null},
  "total_amount": 129.95,
  "paid_amount": 129.95,
  "currency_id": "BRL",
  "coupon": {"id": null, "amount": 0},
  "order_items": [
    {
      "item": {
        "id": "MLB1054990648",
        "title": "Kit 3 Adesivos Spray Cola Sublimação 300g",
        "category_id": "MLB33383",
        "variation_id": null,
        "seller_custom_field": null,
        "seller_sku": "PCO-COR-NAT",
        "variation_attributes": [],
        "warranty": "Garantia de fábrica: 12 meses",
        "condition": "new",
        "global_price": null,
        "net_weight": null
      },
      "quantity": 1,
      "requested_quantity": {"value": 1, "measure": "unit"},
      "unit_price": 129.95,
      "full_unit_price": 129.95,
      "currency_id": "BRL",
      "manufacturing_days": null,
      "sale_fee": 14.29,
      "listing_type_id": "gold_special"
    }
  ],
  "payments": [
    {
      "id": 83920174688,
      "order_id": 2000008123456702,
      "payer_id": 1387264510,
      "collector": {"id": 478055419},
      "site_id": "MLB",
      "reason": "Kit 3 Adesivos Spray Cola Sublimação 300g",
      "payment_method_id": "master",
      "payment_type": "credit_card",
      "currency_id": "BRL",
      "installments": 3,
      "operation_type": "regular_payment",
      "status": "approved",
      "status_detail": "accredited",
      "transaction_amount": 129.95,
      "total_paid_amount": 129.95,
      "installment_amount": 43.32,
      "shipping_cost": 0,
      "marketplace_fee": 14.290000000000001,
      "date_approved": "2024-07-25T14:02:21.000-04:00",
      "date_created": "2024-07-25T14:02:20.000-04:00"
    }
  ],
  "shipping": {"id": 43871256390},
  "tags": ["no_shipping", "pack_order", "paid", "not_delivered"],
  "buyer": {"id": 1387264510, "nickname": "ANALUCIAPRADO"},
  "seller": {"id": 478055419},
  "context": {"channel": "marketplace", "site": "MLB", "flows": []},
  "taxes": {"amount": null, "currency_id": null, "id": null}
})"},
      {"2000008123460933", R"({
  "id": 2000008123460933,
  "date_created": "2024-07-26T09:15:02.000-04:00",
  "date_closed": "2024-07-26T09:15:05.000-04:00",
  "last_updated": "2024-07-26T09:16:47.000-04:00",
  "date_last_updated": "2024-07-26T13:16:47.530Z",
  "expiration_date": "2024-08-23T09:15:05.000-04:00",
  "manufacturing_ending_date": null,
  "status": "paid",
  "status_detail": null,
  "pack_id": null,
  "pickup_id": null,
  "fulfilled": null,
  "hidden_for_seller": false,
  "buying_mode": "buy_equals_pay",
  "comment": null,
  "mediations": [],
  "order_request": {"return": null, "change": null},
  "total_amount": 93.9,
  "paid_amount": 93.9,
  "currency_id": "BRL",
  "coupon": {"id": null, "amount": 0},
  "order_items": [
    {
      "item": {
        "id": "MLB2950183746",
        "title": "Caneca de Cerâmica Açaí 350 ml",
        "category_id": "MLB255012",
        "variation_id": null,
        "seller_custom_field": null,
        "seller_sku": "CAN-CER-350",
        "variation_attributes": [],
        "warranty": "Sem garantia",
        "condition": "new",
        "global_price": null,
        "net_weight": null
      },
      "quantity": 2,
      "requested_quantity": {"value": 2, "measure": "unit"},
      "unit_price": 34.5,
      "full_unit_price": 39.9,
      "currency_id": "BRL",
      "manufacturing_days": null,
      "sale_fee": 4.14,
      "listing_type_id": "gold_special"
    },
    {
      "item": {
        "id": "MLB2950183802",
        "title": "Porta-copos de Cortiça Kit c/ 6",
        "category_id": "MLB255013",
        "variation_id": null,
        "seller_custom_field": null,
        "seller_sku": "PCO-COR-6",
        "variation_attributes": [],
        "warranty": "Sem garantia",
        "condition": "new",
        "global_price": null,
        "net_weight": null
      },
      "quantity": 1,
      "requested_quantity": {"value": 1, "measure": "unit"},
      "unit_price": 24.9,
      "full_unit_price": 24.9,
      "currency_id": "BRL",
      "manufacturing_days": null,
      "sale_fee": 6.25,
      "listing_type_id": "gold_pro"
    }
  ],
  "payments": [
    {
      "id": 83920388104,
      "order_id": 2000008123460933,
      "payer_id": 241937706,
      "collector": {"id": 478055419},
      "site_id": "MLB",
      "reason": "Caneca de Cerâmica Açaí 350 ml",
      "payment_method_id": "account_money",
      "payment_type": "account_money",
      "currency_id": "BRL",
      "installments": 1,
      "operation_type": "regular_payment",
      "status": "approved",
      "status_detail": "accredited",
      "transaction_amount": 93.9,
      "total_paid_amount": 93.9,
      "shipping_cost": 0,
      "marketplace_fee": 14.53,
      "date_approved": "2024-07-26T09:15:04.000-04:00",
      "date_created": "2024-07-26T09:15:03.000-04:00"
    }
  ],
  "shipping": {"id": null},
  "tags": ["no_shipping", "paid", "not_delivered"],
  "buyer": {
    "id": 241937706,
    "nickname": "CONCEICAOBRANDAO",
    "first_name": "Conceição",
    "last_name": "Brandão",
    "email": "cbrandao.8x2k1@mail.mercadolivre.com"
  },
  "seller": {"id": 478055419},
  "context": {"channel": "marketplace", "site": "MLB", "flows": []},
  "taxes": {"amount": null, "currency_id": null, "id": null}
})"},
  };
  return orders;
}

std::string MlOrderBilling(std::string_view doc_type, std::string_view doc_number,
                           std::string_view first_name, std::string_view last_name) {
  ordered_json billing = {
      {"billing_info",
       {{"doc_type", doc_type},
        {"doc_number", doc_number},
        {"additional_info", ordered_json::array({{{"type", "DOC_TYPE"}, {"value", doc_type}},
                                                 {{"type", "DOC_NUMBER"}, {"value", doc_number}},
                                                 {{"type", "FIRST_NAME"}, {"value", first_name}},
                                                 {{"type", "LAST_NAME"}, {"value", last_name}},
                                                 {{"type", "SITE_ID"}, {"value", "MLB"}}})}}}};
  return billing.dump();
}

const std::map<std::string, std::string, std::less<>>& MlOrderBillings() {
  static const std::map<std::string, std::string, std::less<>> billings = {
      {"2000008123456701", MlOrderBilling("CPF", "38529174060", "Ana Lúcia", "Prado")},
      {"2000008123456702", MlOrderBilling("CPF", "38529174060", "Ana Lúcia", "Prado")},
      {"2000008123460933", MlOrderBilling("CPF", "52998224725", "Conceição", "Brandão")},
  };
  return billings;
}

// Pack dates are written without the colon in the offset, as the pack resource does.
constexpr std::string_view kMlPack = R"({
  "id": 2000004938271655,
  "status": "released",
  "status_detail": null,
  "date_created": "2024-07-25T14:01:58.000-0400",
  "last_updated": "2024-07-25T14:05:41.000-0400",
  "family_pack_id": null,
  "buyer": {"id": 1387264510},
  "shipment": {"id": 43871256390},
  "orders": [{"id": 2000008123456701}, {"id": 2000008123456702}]
})";

// Ready to ship but buffered: no label before the buffering date. Offsets are mixed.
constexpr std::string_view kMlShipment = R"({
  "id": 43871256390,
  "mode": "me2",
  "created_by": "receiver",
  "order_id": 2000008123456701,
  "order_cost": 209.85,
  "base_cost": 24.9,
  "site_id": "MLB",
  "status": "ready_to_ship",
  "substatus": "buffered",
  "date_created": "2024-07-25T14:02:22.000-04:00",
  "last_updated": "2024-07-25T18:05:40.000Z",
  "date_first_printed": null,
  "tracking_number": null,
  "tracking_method": null,
  "service_id": 241,
  "sender_id": 478055419,
  "receiver_id": 1387264510,
  "logistic_type": "cross_docking",
  "receiver_address": {
    "id": 1302938411,
    "address_line": "Rua Doutor Antônio Bento 451",
    "street_name": "Rua Doutor Antônio Bento",
    "street_number": "451",
    "comment": "Apto 32 Bloco B",
    "zip_code": "04750001",
    "city": {"id": "BR-SP-44", "name": "São Paulo"},
    "state": {"id": "BR-SP", "name": "São Paulo"},
    "country": {"id": "BR", "name": "Brasil"},
    "neighborhood": {"id": null, "name": "Santo Amaro"},
    "receiver_name": "Ana Lúcia 🌷 Prado",
    "receiver_phone": "XXXXXXX"
  },
  "shipping_option": {
    "id": 1118423981,
    "shipping_method_id": 182,
    "name": "Normal a domicílio",
    "currency_id": "BRL",
    "list_cost": 24.9,
    "cost": 0,
    "delivery_type": "estimated",
    "buffering": {"date": "2024-07-26T20:00:00.000Z"},
    "estimated_delivery_time": {
      "type": "known_frame",
      "date": "2024-07-31T00:00:00.000-03:00",
      "unit": "hour",
      "shipping": 96,
      "handling": 24
    }
  },
  "lead_time": {
    "option_id": 1118423981,
    "cost": 0,
    "list_cost": 24.9,
    "cost_type": "free",
    "buffering": {"date": "2024-07-26T20:00:00.000Z"},
    "estimated_handling_limit": {"date": "2024-07-29T00:00:00.000-03:00"}
  },
  "dimensions": {"height": 16, "width": 20, "length": 28, "weight": 950},
  "tags": []
})";

constexpr std::string_view kMlShipmentBilling = R"({
  "site_id": "MLB",
  "receiver": {
    "id": 1387264510,
    "name": "Ana Lúcia 🌷 Prado",
    "document": {"id": "CPF", "value": "38529174060"},
    "address": {
      "street_name": "Rua Doutor Antônio Bento",
      "street_number": "451",
      "comment": "Apto 32 Bloco B",
      "zip_code": "04750001",
      "city_name": "São Paulo",
      "state": {"code": "SP", "name": "São Paulo"},
      "neighborhood": "Santo Amaro",
      "country_id": "BR"
    }
  }
})";

// The second order was delivered "before" it was placed: real queue documents do that. Item
// ids carry the channel's three-letter prefix before the demo SKU; the buyer's billing
// address may differ from the shipping address.
const std::vector<std::pair<std::string, std::string>>& SkyHubOrderTexts() {
  static const std::vector<std::pair<std::string, std::string>> orders = {
      {"Lojas-1721930011845", R"({
    "code": "Lojas-1721930011845",
    "channel": "Lojas",
    "placed_at": "2024-07-25T14:53:31-03:00",
    "updated_at": "2024-07-25T14:55:02-03:00",
    "approved_date": "2024-07-25T14:54:10-03:00",
    "status": {"type": "APPROVED", "label": "Pagamento Aprovado", "code": "payment_received"},
    "sync_status": "NOT_SYNCED",
    "total_ordered": 229.6,
    "discount": 10.0,
    "shipping_cost": 19.9,
    "interest": 0,
    "shipping_method": "Correios SEDEX",
    "estimated_delivery": "2024-08-01T23:59:59-03:00",
    "customer": {
        "name": "Joana D'Ávila Conceição 🌻",
        "vat_number": "52998224725",
        "email": "joana.davila@exemplo.com.br",
        "gender": "female",
        "date_of_birth": "1987-03-14",
        "phones": ["11 98765-4321"]
    },
    "billing_address": {
        "full_name": "Joana D'Ávila Conceição 🌻",
        "street": "Avenida São João",
        "number": "1200",
        "complement": "Apto 87",
        "neighborhood": "República",
        "city": "São Paulo",
        "region": "SP",
        "postcode": "01036100",
        "country": "BR",
        "phone": "11 98765-4321",
        "secondary_phone": null,
        "reference": null
    },
    "shipping_address": {
        "full_name": "Joana D'Ávila Conceição 🌻",
        "street": "Avenida São João",
        "number": "1200",
        "complement": "Apto 87",
        "neighborhood": "República",
        "city": "São Paulo",
        "region": "SP",
        "postcode": "01036100",
        "country": "BR",
        "phone": "11 98765-4321"
    },
    "items": [
        {"id": "LOJCAM-ALG-M-PRT", "product_id": "CAM-ALG",
         "name": "Camiseta Básica Algodão M Preta", "qty": 2, "special_price": 79.9,
         "original_price": 89.9, "shipping_cost": null},
        {"id": "LOJCAN-CER-350", "product_id": "CAN-CER", "name": "Caneca de Cerâmica 350 ml",
         "qty": 1, "special_price": 59.9, "original_price": 59.9, "shipping_cost": null}
    ],
    "payments": [
        {"method": "credit_card", "description": "Cartão de Crédito", "parcels": 2,
         "value": 229.6, "status": "payment_received"}
    ],
    "invoices": [],
    "shipments": [],
    "tags": []
})"},
      {"Lojas-1721930457210", R"({
    "code": "Lojas-1721930457210",
    "channel": "Lojas",
    "placed_at": "2024-07-25T15:00:57-03:00",
    "updated_at": "2024-07-25T15:02:40-03:00",
    "approved_date": "",
    "status": {"type": "NEW", "label": "Pagamento Pendente", "code": "book_product"},
    "sync_status": "NOT_SYNCED",
    "total_ordered": 449.0,
    "discount": 0,
    "shipping_cost": 0,
    "interest": 0,
    "shipping_method": "Transportadora",
    "estimated_delivery": "2024-07-20T22:00:00-03:00",
    "customer": {
        "name": "Ferragens São João Ltda",
        "vat_number": "11444777000161",
        "email": "compras@ferragenssaojoao.com.br",
        "gender": "",
        "date_of_birth": null,
        "phones": ["31 3222-0147"]
    },
    "billing_address": {
        "full_name": "Ferragens São João Ltda",
        "street": "Avenida Amazonas",
        "number": "5400",
        "complement": "Sala 12",
        "neighborhood": "Gameleira",
        "city": "Belo Horizonte",
        "region": "MG",
        "postcode": "30510000",
        "country": "BR",
        "phone": "31 3222-0100",
        "secondary_phone": "31 3222-0147",
        "reference": null
    },
    "shipping_address": {
        "full_name": "Ferragens São João Ltda",
        "street": "Rua Itapecerica",
        "number": "88",
        "complement": null,
        "neighborhood": "Lagoinha",
        "city": "Belo Horizonte",
        "region": "MG",
        "postcode": "31210460",
        "country": "BR",
        "phone": "31 3222-0147"
    },
    "items": [
        {"id": "LOJFUR-IMP-18V", "product_id": "FUR-IMP", "name": "Furadeira de Impacto 18V Bivolt",
         "qty": 1, "special_price": 449.0, "original_price": 529.9, "shipping_cost": 0}
    ],
    "payments": [
        {"method": "boleto", "description": "Boleto Bancário", "parcels": 1, "value": 449.0,
         "status": null}
    ],
    "invoices": [],
    "shipments": [],
    "tags": []
})"},
  };
  return orders;
}

// --- helpers ------------------------------------------------------------------------------

Response Json(int status, const ordered_json& body) {
  return JsonResponse(status, body.dump());
}

// A member given as text or as a number, as text; empty when absent or of another kind.
std::string Text(const ordered_json& body, const char* name) {
  if (!body.is_object() || !body.contains(name)) return {};
  const ordered_json& value = body[name];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return {};
}

// A non-negative count written in decimal; fallback when empty, -1 when not a count.
long long Count(const std::string& text, long long fallback) {
  if (text.empty()) return fallback;
  if (text.size() > 15 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::stoll(text);
}

ordered_json Slice(const ordered_json& list, size_t from, size_t count) {
  ordered_json page = ordered_json::array();
  for (size_t i = from; i < list.size() && i - from < count; ++i) page.push_back(list[i]);
  return page;
}

std::vector<std::string> Numbers(const ordered_json& list, const char* member) {
  std::vector<std::string> numbers;
  for (const ordered_json& entry : list) numbers.push_back(entry[member].get<std::string>());
  return numbers;
}

// --- gateway envelopes --------------------------------------------------------------------

Response ShopeeRefusal(int status, std::string_view error, std::string_view message) {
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
  if (marketplace == "shein") return SheinRefusal(status, std::to_string(status), message);
  if (marketplace == "tiktok") return TiktokRefusal(status, 105000 + status, message);
  return ShopeeRefusal(status, status == 401 ? "error_auth" : "error_param", message);
}

// The marketplace a listing body is written for, judged by its members.
std::string MarketplaceByShape(const ordered_json& body) {
  if (!body.is_object()) return "shopee";
  if (body.contains("queryType") || body.contains("orderStatus")) return "shein";
  if (body.contains("page_size") || body.contains("next_page")) return "tiktok";
  return "shopee";
}

// Shopee: a cursor-paged list within a window of at most 15 days.
Response ShopeeListing(const ordered_json& body) {
  const long long from = Count(Text(body, "timeFrom"), -1);
  const long long to = Count(Text(body, "timeTo"), -1);
  if (from < 0 || to < 0) return ShopeeRefusal(400, "error_param", "Wrong parameters: time range");
  if (to < from || to - from > kShopeeMaxWindow) {
    return ShopeeRefusal(400, "error_param", "The time range must not exceed 15 days.");
  }
  const long long size = Count(Text(body, "pageSize"), 20);
  if (size < 1 || size > 100) {
    return ShopeeRefusal(400, "error_param", "page_size must be between 1 and 100.");
  }
  const long long cursor = Count(Text(body, "offset"), 0);
  if (cursor < 0) return ShopeeRefusal(400, "error_param", "Invalid cursor.");
  const ordered_json& all = ShopeeOrders();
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
  const long long page = Count(Text(body, "page"), 1);
  const long long size = Count(Text(body, "pageSize"), 30);
  if (page < 1 || size < 1 || size > 100) return SheinRefusal(400, "40001", "invalid page");
  const ordered_json& all = SheinOrders();
  ordered_json info = {{"count", all.size()}, {"orderList", Slice(all, (page - 1) * size, size)}};
  return Json(200, {{"code", "0"}, {"msg", "OK"}, {"info", info}});
}

// TikTok Shop: pages chained by an opaque token; the last page has an empty one.
Response TiktokListing(const ordered_json& body) {
  constexpr std::string_view kTokenPrefix = "dGstcGFnZS";
  const long long size = Count(Text(body, "page_size"), 20);
  if (size < 1 || size > 100) return TiktokRefusal(400, 36009003, "Invalid page_size");
  const std::string token = Text(body, "next_page");
  long long from = 0;
  if (!token.empty()) {
    from = token.starts_with(kTokenPrefix) ? Count(token.substr(kTokenPrefix.size()), -1) : -1;
    if (from < 0) return TiktokRefusal(400, 36009003, "Invalid page_token");
  }
  const ordered_json& all = TiktokOrders();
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
  for (const auto& [order_id, text] : MlOrderTexts()) {
    if (order_id == id) return &text;
  }
  return nullptr;
}

Response MlSearch(const RecordedRequest& request) {
  if (request.Param("seller").empty() && request.Param("buyer").empty()) {
    return MlError(400, "bad_request", "Missing seller or buyer param");
  }
  const long long offset = Count(request.Param("offset"), 0);
  const long long limit = Count(request.Param("limit"), 50);
  if (offset < 0) return MlError(400, "bad_request", "Invalid offset");
  if (limit < 1 || limit > 51) return MlError(400, "bad_request", "Invalid limit");
  static const ordered_json all = [] {
    ordered_json results = ordered_json::array();
    for (const auto& entry : MlOrderTexts()) results.push_back(ordered_json::parse(entry.second));
    return results;
  }();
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

}  // namespace

// --- GatewayOrderService ------------------------------------------------------------------

GatewayOrderService::GatewayOrderService(const TokenService& tokens) : tokens_(tokens) {}

void GatewayOrderService::SetMarketplace(const std::string& client_id,
                                         const std::string& marketplace) {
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

std::optional<Response> GatewayOrderService::Handle(const RecordedRequest& request) {
  if (request.path != kPath || request.method != "POST") return std::nullopt;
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
  if (!path.starts_with(kPrefix) || path.size() == kPrefix.size() || path[kPrefix.size()] != '/') {
    return std::nullopt;
  }
  if (request.method != "GET") return MlError(405, "method_not_allowed", "Method not allowed");
  const std::vector<std::string> parts = Segments(path.substr(kPrefix.size()));
  const size_t n = parts.size();
  if (n == 2 && parts[0] == "orders" && parts[1] == "search") return MlSearch(request);
  if (n >= 2 && n <= 3 && parts[0] == "orders") {
    const std::string* order = MlOrderText(parts[1]);
    if (order == nullptr) {
      return MlError(404, "not_found", "Order not found: " + parts[1]);
    }
    if (n == 2) return JsonResponse(200, *order);
    if (parts[2] == "billing_info") return JsonResponse(200, MlOrderBillings().at(parts[1]));
  }
  if (n >= 2 && n <= 3 && parts[0] == "shipments") {
    if (parts[1] != kDemoMlShipmentId) return MlError(404, "not_found", "Shipment not found");
    if (n == 2) return JsonResponse(200, std::string(kMlShipment));
    if (parts[2] == "billing_info") return JsonResponse(200, std::string(kMlShipmentBilling));
  }
  if (n == 2 && parts[0] == "packs") {
    if (parts[1] != kDemoMlPackId) return MlError(404, "not_found", "Pack not found");
    return JsonResponse(200, std::string(kMlPack));
  }
  return MlError(404, "not_found", "Resource not found");
}

// --- SkyHubDemoService --------------------------------------------------------------------

SkyHubDemoService::SkyHubDemoService() {
  Refill();
}

void SkyHubDemoService::Refill() {
  std::lock_guard guard(lock_);
  queue_ = SkyHubOrderTexts();
}

std::vector<std::string> SkyHubDemoService::Queued() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> codes;
  for (const auto& entry : queue_) codes.push_back(entry.first);
  return codes;
}

std::optional<Response> SkyHubDemoService::Handle(const RecordedRequest& request) {
  static const std::string kQueue = std::string(kPrefix) + "/queues/orders";
  std::lock_guard guard(lock_);
  if (request.path == kQueue && request.method == "GET") {
    if (queue_.empty()) return Response{204, "", "application/json", {}};
    return Response{200, queue_.front().second, "application/json; charset=utf-8", {}};
  }
  if (request.path.starts_with(kQueue + "/") && request.method == "DELETE") {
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
  static const std::vector<std::string> numbers = Numbers(ShopeeOrders(), "order_sn");
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::Shein() {
  static const std::vector<std::string> numbers = Numbers(SheinOrders(), "orderNo");
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::Tiktok() {
  static const std::vector<std::string> numbers = Numbers(TiktokOrders(), "id");
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::MercadoLivre() {
  static const std::vector<std::string> numbers = [] {
    std::vector<std::string> ids;
    for (const auto& entry : MlOrderTexts()) ids.push_back(entry.first);
    return ids;
  }();
  return numbers;
}

const std::vector<std::string>& DemoOrderNumbers::SkyHub() {
  static const std::vector<std::string> numbers = [] {
    std::vector<std::string> codes;
    for (const auto& entry : SkyHubOrderTexts()) codes.push_back(entry.first);
    return codes;
  }();
  return numbers;
}

std::vector<std::string> DemoMarketplaceNames() {
  return {"skyhub", "ml", "shopee", "shein", "tiktok"};
}

std::string DemoClientId(std::string_view marketplace) {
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
  auto gateway = std::make_shared<GatewayOrderService>(sim.Tokens());
  for (const std::string& marketplace : DemoMarketplaceNames()) {
    const std::string seller = marketplace == "ml" ? std::string(kDemoMlSellerId) : "";
    sim.AddAccount(DemoClientId(marketplace), DemoClientSecret(marketplace), seller);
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
  sim.AddService("/zivazivu/index.php/", shopee);
  // Returns: the demo database has none open; a detail asked for is refused as unknown.
  sim.AddService(std::string(ReturnsService::kPath),
                 std::make_shared<ReturnsService>(sim.Tokens()));
  // Tried before the Shopee details: each takes only the bodies of its own marketplace.
  auto tiktok = std::make_shared<TiktokOrderService>(sim.Tokens());
  for (const TiktokOrder& order : DemoTiktokOrders()) tiktok->Put(order);
  sim.AddService("/zivazivu/index.php/", tiktok);
  auto shein = std::make_shared<SheinOrderService>(sim.Tokens());
  for (const SheinOrder& order : DemoSheinOrders()) shein->Put(order);
  sim.AddService("/zivazivu/index.php/", shein);
  sim.RequireAccess(std::string(MercadoLivreDemoService::kPrefix) + "/",
                    MercadoLivreAccess(sim.Tokens()));
  sim.RequireAccess(std::string(SkyHubDemoService::kPrefix) + "/",
                    SkyHubAccess({std::string(kDemoSkyHubEmail)}));
  sim.AddService(std::string(MercadoLivreDemoService::kPrefix),
                 std::make_shared<MercadoLivreDemoService>());
  sim.AddService(std::string(SkyHubDemoService::kPrefix), std::make_shared<SkyHubDemoService>());
  AddDemoStock(sim);
  return AddDemoFulfilment(sim);  // mounted last: asked first
}

}  // namespace norvik::sim
