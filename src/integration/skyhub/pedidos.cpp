// SkyHub orders: reading the order queue, staging each new order with its
// lines and acknowledging it.
#include "common/datetime.h"
#include "common/error.h"
#include "common/numbers.h"
#include "erp/staging.h"
#include "integration/gateway/listagem.h"
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::ImportarPedidosSkyHub(TDataSet& pQuery) {
  const QString fila = getEndPoint() + "/queues/orders";
  QString anterior;
  int repeticoes = 0;
  for (;;) {
    QByteArray stream;
    HttpRequestSkyHub(THttpRequestMethod::hmGet, fila, stream);
    const QString documento = QString::fromUtf8(stream);
    if (documento.trimmed().isEmpty()) return;
    const QString codigo = ProcessarJsonPedidoSkyHub(pQuery, documento);
    // An order whose acknowledgement didn't take comes back at the head of
    // the queue: reading on would never end.
    repeticoes = codigo == anterior ? repeticoes + 1 : 0;
    if (repeticoes >= kTentativasListagem)
      throw Erro("O pedido " + codigo + " continua na fila da SkyHub após a confirmação.");
    anterior = codigo;
  }
}

QString TIntegracao::ProcessarJsonPedidoSkyHub(TDataSet& pQuery, const QString& documento) {
  ordered_json json;
  try {
    json = ParseJson(documento);
  } catch (const Erro& e) {
    throw Erro("Pedido SkyHub ilegível: " + e.message());
  }
  const QString codigo = JsonStrOr(json, "code");
  // Neither staged nor acknowledged; the pass ends here rather than read the
  // same document from the head of the queue again and again.
  if (codigo.isEmpty()) throw Erro(QStringLiteral("Pedido SkyHub sem \"code\"."));
  if (!PedidoJaProcessado(FConnection, codigo, FPerfilIntegracao)) {
    TEPedido pedido;
    pedido.Id = getNewGen("ID_E_PEDIDOS", FConnection);
    pedido.Integrador = itSkyHub;
    pedido.Perfil = FPerfilIntegracao;
    pedido.Numero = codigo;
    pedido.DataSinc = Agora();
    pedido.DataEmissao = ParseFixedDateTime(JsonStr(json, "placed_at"));
    pedido.ConteudoOrig = documento;
    pedido.CnpjCpf = JsonStr(json, "customer.vat_number");
    pedido.Nome = JsonStr(json, "customer.name");
    pedido.Email = JsonStr(json, "customer.email");
    pedido.ValorTotal = pedido.ValorReceber = ParseDotDecimal(JsonStr(json, "total_ordered"));
    pedido.ValorDescto = ParseDotDecimal(JsonStr(json, "discount"));
    pedido.CustoEntrega = ParseDotDecimal(JsonStr(json, "shipping_cost"));
    for (const auto& item : JsonValue(json, "items"))
      pedido.Itens.push_back({JsonStr(item, "id"), QVariant(), QVariant(),
                              ParseDotDecimal(JsonStr(item, "qty")),
                              ParseDotDecimal(JsonStr(item, "special_price")),
                              ParseDotDecimal(JsonStr(item, "original_price"))});
    InserirEPedido(FConnection, pedido);
    AbrirEPedidosItens(pQuery, FConnection, static_cast<int>(pedido.Id), FPerfilIntegracao);
  }
  QByteArray vazio;
  HttpRequestSkyHub(THttpRequestMethod::hmDelete, getEndPoint() + "/queues/orders/" + codigo,
                    vazio);
  return codigo;
}

}  // namespace norvik
