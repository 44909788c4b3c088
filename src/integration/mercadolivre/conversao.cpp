// Mercado Livre orders become sales orders, one staged row at a time. Every
// read the order needs (the pack or order detail, and for a buyer the ERP
// does not know yet the shipment or billing data) is made before the
// conversion transaction opens: no transaction is held across the network,
// and a failed read leaves the order pending for the next run.
#include <optional>

#include "common/error.h"
#include "common/json_path.h"
#include "common/text.h"
#include "erp/clientes.h"
#include "erp/itens_estagiados.h"
#include "integration/conversao_pedido.h"
#include "integration/mercadolivre/mercado_livre.h"

namespace norvik {

namespace {

constexpr TOperacaoLog kOperacao = TOperacaoLog::GravarPedido;
const QString kErroBusca = QStringLiteral("Ocorreu um erro ao buscar os dados do pedido. ");
const QString kSemDetalhe =
    QStringLiteral("Erro ao importar o pedido. Não foi possível buscar os dados do pedido.");

// A reply text read as JSON; nothing when it is not a JSON object.
std::optional<ordered_json> ObjetoJson(const QString& texto) {
  ordered_json json = ParseJsonOuDescartado(texto.toStdString());
  if (!json.is_object()) return std::nullopt;
  return json;
}

// The first of the paths that holds a value; the address documents name the
// same member as an object ("city": {"name": ...}) or as text ("city_name").
QString Primeiro(const ordered_json& json, std::initializer_list<const char*> caminhos) {
  for (const char* caminho : caminhos) {
    const QString valor = JsonStrOr(json, caminho);
    if (!valor.isEmpty()) return valor;
  }
  return QString();
}

// The buyer data Mercado Livre gives for an order, read before the
// transaction; the state and municipality lookups wait for it.
struct TCompradorML {
  ordered_json Endereco;     // the billing or shipping address, with a shipment
  ordered_json Faturamento;  // the order's billing data, without one
  QString Nome;
  QString CodMunicipio;  // as the shipment's billing data gives it
  bool ComEnvio = false;
};

TDadosCliente DadosCliente(TComandosErp& c, const TCompradorML& comprador, const QString& documento,
                           const QString& email) {
  TDadosCliente d;
  d.CpfCnpj = documento;
  d.Email = email;
  d.Digitado = QStringLiteral("ML");
  d.Nome = comprador.Nome;
  if (comprador.ComEnvio) {
    // GravarNovoCliente cuts the address to its columns and, without a code
    // of the billing data, looks the municipality up by city and state.
    const ordered_json& a = comprador.Endereco;
    d.Rua = JsonStrOr(a, "street_name");
    d.Numero = JsonStrOr(a, "street_number");
    d.Complemento = JsonStrOr(a, "comment");
    d.Bairro = Primeiro(a, {"neighborhood.name", "neighborhood"});
    d.Cidade = StripAccents(Primeiro(a, {"city.name", "city_name"})).toUpper();
    d.Cep = JsonStrOr(a, "zip_code");
    d.UF = BuscaCodigoUF(c, JsonStrOr(a, "state.name")).toUpper();
    d.CodMunicipio = comprador.CodMunicipio;
    return d;
  }
  const ordered_json* adicionais = JsonFind(comprador.Faturamento, "billing_info.additional_info");
  if (!adicionais || !adicionais->is_array()) return d;
  for (const ordered_json& entrada : *adicionais) {
    const QString tipo = JsonStrOr(entrada, "type");
    const QString valor = JsonStrOr(entrada, "value");
    if (tipo == QLatin1String("STREET_NAME"))
      d.Rua = valor;
    else if (tipo == QLatin1String("STREET_NUMBER"))
      d.Numero = valor;
    else if (tipo == QLatin1String("CITY_NAME"))
      d.Cidade = StripAccents(valor).toUpper();
    else if (tipo == QLatin1String("COMMENT"))
      d.Complemento = valor;
    else if (tipo == QLatin1String("ZIP_CODE"))
      d.Cep = valor;
    else if (tipo == QLatin1String("STATE_NAME"))
      d.UF = BuscaCodigoUF(c, valor);
  }
  return d;
}

}  // namespace

void TMercadoLivre::GravarPedido(TDataSet& pQuery, int pLinha) {
  const QString numero = pQuery.Value(pLinha, "NUM_PEDIDO_PE").toString();
  const TPedidoEmCurso emCurso(e_, numero);
  e_.AddLogThread("Gravar Pedido ML: " + numero);
  TCabecalhoPedidoVenda cab;
  std::vector<TItemPedidoVenda> itens;
  std::optional<TCompradorML> comprador;
  const QString documento = pQuery.Value(pLinha, "CNPJ_CPF_CLI_PE").toString();
  const QString email = pQuery.Value(pLinha, "EMAIL_CLI_PE").toString();
  try {
    const QString envio = pQuery.Value(pLinha, "PRIM_COD_CLASS_DEST_PE").toString().trimmed();
    const QString pack = pQuery.Value(pLinha, "SEG_COD_CLASS_DEST_PE").toString().trimmed();
    const std::optional<ordered_json> detalhe =
        ObjetoJson(pack.isEmpty() ? getDadosOrder(numero) : getDadosPack(pack));
    if (!detalhe) {
      e_.LogErro(kOperacao, numero, kSemDetalhe);
      return;
    }
    bool conhecido = false;
    {
      TComandosErp c(e_.FConnection);
      conhecido = VerificaCliente(c, documento) != 0;
    }
    if (!conhecido) {
      // The buyer's registration data, read now so that the transaction
      // below makes no request.
      TCompradorML b;
      b.ComEnvio = !envio.isEmpty();
      if (b.ComEnvio) {
        const ordered_json faturamento = ParseJson(getJsonDadosEnvio(envio, true));
        if (const ordered_json* r = JsonFind(faturamento, "receiver"); r && r->is_object()) {
          b.Endereco = JsonHas(*r, "billing_address") ? JsonValue(*r, "billing_address")
                                                      : JsonValue(*r, "address");
          b.Nome = JsonStrOr(*r, "name").left(60).toUpper();
          b.CodMunicipio = JsonStrOr(*r, "city_ibge");
        } else {
          const ordered_json dados = ParseJson(getJsonDadosEnvio(envio, false));
          b.Endereco = JsonValue(dados, "receiver_address");
          b.Nome = JsonStrOr(b.Endereco, "receiver_name").left(60).toUpper();
        }
      } else {
        b.Nome =
            JsonStrOr(*detalhe, "buyer.first_name") + " " + JsonStrOr(*detalhe, "buyer.last_name");
        b.Faturamento = ParseJson(getDadosFaturamentoComprador(numero));
      }
      comprador = std::move(b);
    }

    const int idPE = pQuery.Value(pLinha, "ID_PE").toInt();
    cab.IdEPedido = idPE;
    cab.NumPedidoMarketplace = numero;
    cab.Emissao = pQuery.Value(pLinha, "DATA_EMISSAO_PE").toDateTime();
    cab.DtEntrega = cab.Emissao;
    cab.VrDescto = pQuery.Value(pLinha, "VALOR_DESCTO_PE").toDouble();
    cab.VrFrete = pQuery.Value(pLinha, "VR_CUSTO_ENTREGA_PE").toDouble();
    cab.Digitado = QStringLiteral("ML");
    cab.Rastro = [this](const QString& linha) { e_.AddLogThread(linha); };
    for (const TItemLido& lido : ItensEstagiados(e_.FConnection, idPE)) {
      TItemPedidoVenda item;
      item.IdItem = lido.Id;
      item.Sku = lido.Sku;
      item.CodVariacao = lido.CodVariacao;
      item.Qtde = lido.Qtde;
      item.PrecoBruto = lido.PrecoOriginal;
      // The staged prices are unit prices; each line carries its own share.
      item.Preco = item.PrecoLiquido = lido.Preco;
      itens.push_back(item);
    }
    if (itens.empty()) throw Erro("O pedido " + numero + " não tem itens.");
  } catch (const std::exception& ex) {
    e_.LogErro(kOperacao, numero, kErroBusca + MessageOf(ex));
    return;
  }

  TConversao r;
  try {
    r = ConverterPedidoMarketplace(e_, kOperacao, cab, itens, [&](TComandosErp& c) {
      const int cliente = VerificaCliente(c, documento);
      if (cliente != 0) return cliente;  // a known customer is left as it is
      if (!comprador) throw Erro(QStringLiteral("Erro ao importar cliente."));
      return GravarNovoCliente(c, DadosCliente(c, *comprador, documento, email));
    });
  } catch (const std::exception& ex) {
    // The outcome could not be recorded: the order waits for the next run
    // and the rows after it are converted.
    e_.LogErro(kOperacao, numero,
               "Ocorreu um erro ao inserir os dados do pedido. " + MessageOf(ex));
    return;
  }
  if (r.Resultado != TResultadoConversao::Convertido) return;
  e_.AddLogThread("Pedido importado com sucesso.");
  e_.AddLog(kOperacao, numero, TTipoLog::Informacao,
            "Pedido importado com sucesso. " + r.Gravado.NumPedido);
  // The order is committed: a failed publication is logged as such and made
  // again in the next pass.
  if (e_.EstoqueUnificado())
    e_.AtualizarEstoqueGrupo(r.Gravado.ProdutosUnificados, "GRAVAR_PEDIDOS_ML", numero);
}

}  // namespace norvik
