// SkyHub orders: reading the order queue, staging each new order with its
// lines and acknowledging it once its transaction committed. A document that
// can never be staged is kept whole in an error entry and acknowledged, so
// that the orders behind it arrive.
#include "common/datetime.h"
#include "common/error.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/vigia_comandos.h"
#include "config/firebird.h"
#include "erp/staging.h"
#include "integration/gateway/listagem.h"
#include "integration/numero_pedido.h"
#include "integration/skyhub/skyhub.h"

namespace norvik {

void TSkyHub::ImportarPedidos(TDataSet& pQuery) {
  const QString fila = e_.getEndPoint() + "/queues/orders";
  QString anterior;
  int repeticoes = 0;
  for (int documentos = 0; documentos < kPaginasListagem; ++documentos) {
    QByteArray stream;
    Requisitar(THttpRequestMethod::hmGet, fila, stream);
    const QString documento = QString::fromUtf8(stream);
    if (documento.trimmed().isEmpty()) return;
    const QString codigo = ProcessarJsonPedido(pQuery, documento);
    // An order whose acknowledgement didn't take comes back at the head of
    // the queue: reading on would never end.
    repeticoes = codigo == anterior ? repeticoes + 1 : 0;
    if (repeticoes >= kTentativasListagem)
      throw Erro("O pedido " + codigo + " continua na fila da SkyHub após a confirmação.");
    anterior = codigo;
  }
  e_.AddLogThread("Fila de pedidos da SkyHub: " + QString::number(kPaginasListagem) +
                  " pedidos lidos; o restante fica para o próximo ciclo.");
}

QString TSkyHub::ProcessarJsonPedido(TDataSet& pQuery, const QString& documento) {
  ordered_json json;
  try {
    json = ParseJson(documento);
  } catch (const Erro&) {
    json = ordered_json();
  }
  // The code as the queue knows it, to acknowledge the document by.
  const ordered_json* code = json.is_object() ? JsonFind(json, "code") : nullptr;
  const QString naFila =
      code && (code->is_string() || code->is_number_integer()) ? JsonStr(json, "code") : QString();
  // Neither staged nor acknowledged; the pass ends here rather than read the
  // same document from the head of the queue again and again.
  if (naFila.isEmpty())
    throw Erro("Pedido SkyHub sem \"code\" legível; continua na fila: " + documento);
  const TPedidoEmCurso emCurso(e_, naFila);
  auto recusar = [&](const std::exception& e) {
    e_.LogErro(TOperacaoLog::ImportarPedido, naFila,
               "Pedido SkyHub não importado (" + MessageOf(e) +
                   "); confirmado na fila para não a bloquear. Documento: " + documento);
  };
  QString codigo;
  try {
    codigo = LerNumeroPedido(json, "code");
  } catch (const Erro& e) {
    recusar(e);
  }
  // A database that cannot answer ends the pass: the order stays queued.
  if (!codigo.isEmpty() && !PedidoJaProcessado(e_.FConnection, codigo, e_.PerfilIntegracao())) {
    TEPedido pedido;
    pedido.Id = e_.getNewGen("ID_E_PEDIDOS", e_.FConnection);
    bool legivel = true;
    try {
      pedido.Integrador = itSkyHub;
      pedido.Perfil = e_.PerfilIntegracao();
      pedido.Numero = codigo;
      pedido.DataSinc = e_.Agora();
      pedido.DataEmissao = ParseFixedDateTime(JsonStr(json, "placed_at"));
      pedido.ConteudoOrig = documento;
      pedido.CnpjCpf = JsonStr(json, "customer.vat_number");
      pedido.Nome = JsonStr(json, "customer.name");
      pedido.Email = JsonStr(json, "customer.email");
      pedido.ValorTotal = pedido.ValorReceber = ParseDotDecimal(JsonStr(json, "total_ordered"));
      pedido.ValorDescto = ParseDotDecimal(JsonStr(json, "discount"));
      pedido.CustoEntrega = ParseDotDecimal(JsonStr(json, "shipping_cost"));
      for (const auto& item : JsonArray(json, "items"))
        pedido.Itens.push_back({JsonStr(item, "id"), QVariant(), QVariant(),
                                ParseDotDecimal(JsonStr(item, "qty")),
                                ParseDotDecimal(JsonStr(item, "special_price")),
                                ParseDotDecimal(JsonStr(item, "original_price"))});
    } catch (const std::exception& e) {
      legivel = false;
      recusar(e);
    }
    if (legivel) {
      bool inserido = false;
      try {
        InserirEPedido(e_.FConnection, pedido);
        inserido = true;
      } catch (const std::exception& e) {
        // A lost connection or a row in use is the database's failure, not
        // the document's: the order stays queued for the next pass. Only a
        // database that answers and still refuses it marks it unstageable.
        if (dynamic_cast<const ErroBloqueio*>(&e) || !ConexaoResponde(e_.FConnection)) throw;
        recusar(e);
      }
      if (inserido)
        AbrirEPedidosItens(pQuery, e_.FConnection, static_cast<int>(pedido.Id),
                           e_.PerfilIntegracao());
    }
  }
  QByteArray vazio;
  Requisitar(THttpRequestMethod::hmDelete, e_.getEndPoint() + "/queues/orders/" + IdNaUrl(naFila),
             vazio);
  return naFila;
}

}  // namespace norvik
