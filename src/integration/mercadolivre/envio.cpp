// Mercado Livre shipment refresh: tracking, logistic type, status and
// dispatch date of one staged order, and its label once the shipment is
// ready to print. Each order is refreshed under its own guard, so one stuck
// shipment never holds the others back.
#include "common/datetime.h"
#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/mercadolivre/mercado_livre.h"

namespace norvik {

namespace {
// A member of the shipment that is there with a value (a JSON null is none).
std::optional<QString> Membro(const ordered_json& envio, const QString& caminho) {
  const ordered_json* valor = JsonFind(envio, caminho);
  if (!valor || valor->is_null()) return std::nullopt;
  return JsonStr(envio, caminho);
}
}  // namespace

void TMercadoLivre::AtualizarRastreio(TDataSet& pQuery) {
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) AtualizarRastreioPedido(pQuery, linha);
}

void TMercadoLivre::AtualizarRastreioPedido(TDataSet& pQuery, int pLinha) {
  const QString pedido = TextoColuna(pQuery, pLinha, "NUM_PEDIDO_PE");
  const TPedidoEmCurso emCurso(e_, pedido);
  try {
    const QString envio = TextoColuna(pQuery, pLinha, "PRIM_COD_CLASS_DEST_PE");
    if (envio.isEmpty()) throw Erro(QStringLiteral("Pedido sem envio no Mercado Livre."));
    const QString pack = TextoColuna(pQuery, pLinha, "SEG_COD_CLASS_DEST_PE");
    const QString chaveEtiqueta = pack.isEmpty() ? pedido : pack;

    // A failed read or a reply that is no JSON raises: nothing is taken as
    // an empty shipment.
    ordered_json dados;
    try {
      dados = ParseJson(getJsonDadosEnvio(envio, false));
    } catch (const Erro& e) {
      throw Erro("Envio " + envio + " do Mercado Livre: " + e.message());
    }
    if (!dados.is_object())
      throw Erro("Envio " + envio + " do Mercado Livre: a resposta não é um objeto JSON.");
    SqlBindList colunas;
    const std::pair<const char*, const char*> copiados[] = {
        {"tracking_number", "TRACKING_NUMBER_PE"},
        {"logistic_type", "TRANSP_NOME_PE"},
        {"status", "STATUS_ECOMMERCE_PE"}};
    for (const auto& [membro, coluna] : copiados)
      if (const std::optional<QString> valor = Membro(dados, membro))
        colunas.emplace_back(coluna, *valor);
    // The marketplace's moment in its own zone, kept as the local time it is.
    const QString buffering = Membro(dados, "shipping_option.buffering.date").value_or("");
    if (!buffering.isEmpty() && buffering != "null")
      colunas.emplace_back("ENVIAR_APARTIR_PE", ParseIsoToLocal(buffering));
    if (!colunas.empty()) GravarColunasEPedido(e_.FConnection, pQuery, pLinha, colunas);

    const QString subestado = JsonStrOr(dados, "substatus");
    if (JsonStrOr(dados, "status") == "ready_to_ship" &&
        (subestado == "ready_to_print" || subestado == "printed"))
      DownloadEtiqueta(chaveEtiqueta, envio, pQuery, pLinha);
  } catch (const std::exception& e) {
    e_.LogErro(TOperacaoLog::AtualizarRastreio, pedido,
               "Erro ao atualizar o rastreio. " + MessageOf(e));
  }
}

}  // namespace norvik
