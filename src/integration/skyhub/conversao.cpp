// SkyHub orders become sales orders, one staged row at a time, from the
// order document the queue handed over (CONTEUDO_ORIG_PE): the buyer is
// registered from its billing address with the shipping address as its
// delivery address, and each item becomes one line, without stock
// allocation. Like every marketplace, the order is written in one
// transaction with its outcome, after the duplicate check.
#include <algorithm>

#include "common/datetime.h"
#include "common/error.h"
#include "common/json_path.h"
#include "common/numbers.h"
#include "common/text.h"
#include "erp/clientes.h"
#include "erp/itens_estagiados.h"
#include "integration/conversao_pedido.h"
#include "integration/skyhub/skyhub.h"

namespace norvik {

namespace {

constexpr TOperacaoLog kOperacao = TOperacaoLog::GravarPedido;

// An address of the document ("billing_address", "shipping_address").
TDadosCliente Endereco(const ordered_json& d, const QString& membro) {
  const auto valor = [&](const char* campo) { return JsonStrOr(d, membro + "." + campo); };
  TDadosCliente e;
  e.Rua = valor("street");
  e.Numero = valor("number");
  e.Complemento = valor("complement");
  e.Bairro = valor("neighborhood");
  // As CIDADE_CL keeps it, so that the municipality lookup finds it.
  e.Cidade = StripAccents(valor("city")).toUpper();
  e.Cep = valor("postcode");
  e.UF = valor("region");
  e.Fone = valor("phone");
  return e;
}

// The stock item code an item id carries after its three-character prefix
// ("XYZ1234" -> "1234").
QString SkuSkyHub(const QString& id) {
  if (id.size() <= 3) throw Erro("Item SkyHub com id \"" + id + "\" sem código de produto.");
  return id.mid(3);
}

}  // namespace

void TSkyHub::GravarPedido(TDataSet& pQuery, int pLinha) {
  const QString numero = pQuery.Value(pLinha, "NUM_PEDIDO_PE").toString();
  const TPedidoEmCurso emCurso(e_, numero);
  const QString documento = pQuery.Value(pLinha, "CNPJ_CPF_CLI_PE").toString();
  TCabecalhoPedidoVenda cab;
  std::vector<TItemPedidoVenda> itens;
  ordered_json d;
  try {
    d = ParseJson(pQuery.Value(pLinha, "CONTEUDO_ORIG_PE").toString());
    cab.IdEPedido = pQuery.Value(pLinha, "ID_PE").toInt();
    cab.NumPedidoMarketplace = numero;
    // The document's times are read as the staging read "placed_at": the
    // wall-clock time they write, whatever zone this machine runs in, so the
    // sales order carries the staged order's date.
    cab.Emissao = ParseFixedDateTime(JsonStr(d, "placed_at"));
    const QString entrega = JsonStrOr(d, "estimated_delivery");
    if (!entrega.isEmpty()) cab.DtEntrega = ParseFixedDateTime(entrega);
    cab.VrDescto = ParseDotDecimal(JsonStrOr(d, "discount"));
    cab.VrFrete = ParseDotDecimal(JsonStrOr(d, "shipping_cost"));
    cab.Digitado = QStringLiteral("SKYHUB");
    cab.SemAlocacao = true;
    // The staged line of each item, staged from the same document under
    // its id, is the one an unknown SKU marks.
    std::vector<TItemLido> linhas = ItensEstagiados(e_.FConnection, cab.IdEPedido);
    for (const ordered_json& i : JsonArray(d, "items")) {
      TItemPedidoVenda item;
      const QString id = JsonStr(i, "id");
      item.Sku = SkuSkyHub(id);
      const auto linha = std::find_if(linhas.begin(), linhas.end(),
                                      [&](const TItemLido& l) { return l.CodProduto == id; });
      if (linha != linhas.end()) {
        item.IdItem = linha->Id;
        linhas.erase(linha);
      }
      item.Qtde = ParseDotDecimal(JsonStr(i, "qty"));
      if (item.Qtde <= 0) throw Erro("O item " + item.Sku + " veio sem quantidade.");
      item.Preco = item.PrecoLiquido = ParseDotDecimal(JsonStr(i, "special_price"));
      item.PrecoBruto = ParseDotDecimal(JsonStr(i, "original_price"));
      itens.push_back(item);
    }
    if (itens.empty()) throw Erro("O pedido " + numero + " não tem itens.");
  } catch (const std::exception& ex) {
    // A document that cannot be read stays pending, with the reason logged.
    e_.LogErro(kOperacao, numero, "Ocorreu um erro ao buscar os dados do pedido. " + MessageOf(ex));
    return;
  }

  try {
    ConverterPedidoMarketplace(e_, kOperacao, cab, itens, [&](TComandosErp& c) {
      const int cliente = VerificaCliente(c, documento);
      if (cliente != 0) return cliente;  // neither a new customer nor a new address
      TDadosCliente cadastro = Endereco(d, "billing_address");
      cadastro.CpfCnpj = documento;
      cadastro.Nome = JsonStrOr(d, "customer.name");
      cadastro.Email = JsonStrOr(d, "customer.email");
      cadastro.Digitado = QStringLiteral("SKYHUB");
      const TDadosCliente entrega = Endereco(d, "shipping_address");
      return GravarNovoCliente(c, cadastro, &entrega);
    });
  } catch (const std::exception& ex) {
    // Only recording the outcome failed; the order waits for the next run
    // and the rows after it are converted.
    e_.LogErro(kOperacao, numero,
               "Ocorreu um erro ao inserir os dados do pedido. " + MessageOf(ex));
  }
}

}  // namespace norvik
