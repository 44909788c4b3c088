// Shein labels, fetched from the address the gateway gives for the order's
// package; an order whose label is stored moves to "2" (ready for
// scheduling).
#include <vector>

#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/shein/shein.h"

namespace norvik {

// Labels come through PercorrerProntos. The gateway's "pedido/etiqueta" is asked with the package
// number under "packageNo", and the callback gets the accepted reply's file list.
void TShein::AtualizarRastreio(TDataSet& pQuery) {
  constexpr TOperacaoLog operacao = TOperacaoLog::AtualizarRastreio;
  const QString erro = QStringLiteral("Erro ao buscar dados da etiqueta: ");
  // Read once for the whole walk; it decides between storing the PDF as it is and converting it to
  // ZPL.
  const QString tipo = e_.GetTipoEtiqueta();
  PercorrerProntos(
      pQuery, operacao, "pedido/etiqueta", "packageNo", erro,
      erro + "Não foi possível buscar os dados do pedido.",
      [&](int linha, const QString& pedido, const ordered_json& arquivos) {
        // Only the files of the package asked for are this order's label.
        const QString pacote = TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE");
        std::vector<QString> enderecos;
        for (const ordered_json& arquivo : arquivos)
          if (JsonStrOr(arquivo, "packageNo") == pacote)
            enderecos.push_back(JsonStr(arquivo, "filePdfUrl"));
        // A package with no matching file is logged, and its order keeps its status.
        if (enderecos.empty()) {
          LogResultadoErro(operacao, pedido, erro + "Nenhuma etiqueta do pacote " + pacote + ".");
          return;
        }
        // When one package has several files, the warning is logged and only the last address is
        // downloaded.
        if (enderecos.size() > 1)
          LogResultadoErro(operacao, pedido,
                           "O pacote " + pacote + " tem " + QString::number(enderecos.size()) +
                               " arquivos de etiqueta; guardado o último.");
        QByteArray etiqueta;
        // A failed download is logged and nothing is written for the order.
        try {
          etiqueta = BaixarEtiquetaEndereco(enderecos.back(), false);
        } catch (const Erro& e) {
          LogResultadoErro(operacao, pedido, "Erro ao salvar a etiqueta: " + e.message());
          return;
        }
        e_.AddLogThread("TipoEtiq: " + tipo);
        // Any type other than "PDF_ITENS" stores the bytes as a PDF and moves the order to "2" in
        // one write. With "PDF_ITENS" the order moves to "2" only when ConverterEtiquetaZPL
        // returns true.
        if (tipo != "PDF_ITENS")
          GravarColunasEPedido(e_.FConnection, pQuery, linha,
                               {{"ETIQ_CONTEUDO_PE", etiqueta},
                                {"STATUS_ECOMMERCE_PE", QStringLiteral("2")},
                                {"ETIQ_TIPO_PE", QStringLiteral("PDF")}});
        else if (e_.ConverterEtiquetaZPL(pQuery.Value(linha, "ID_PE").toInt(), pedido, etiqueta))
          GravarColunasEPedido(e_.FConnection, pQuery, linha,
                               {{"STATUS_ECOMMERCE_PE", QStringLiteral("2")}});
      });
}

}  // namespace norvik
