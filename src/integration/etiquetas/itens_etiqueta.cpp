// The invoice items printed under a converted label, and the conversion job
// that carries them to the converter.
#include <cmath>

#include "integration/integracao.h"

namespace norvik {

void TIntegracao::SQLItensEtiqueta(TDataSet& pSQL, int pIDPedido) {
  // The items of the invoice whose access key the order stored, summed per
  // stock code and description; an empty key is no invoice's.
  pSQL.Open(FConnection,
            "SELECT SUM(I.QTDE_SA) QTDE_SA, P.CODIGO_PI AS SKU, I.DESC_SA AS DESCRICAO\n"
            "FROM NOTASAI N\n"
            "INNER JOIN ITENSNS I ON I.FILIAL_SA = N.FILIAL_NS AND I.DOCTO_SA = N.DOCTO_NS AND "
            "I.SERIE_SA = N.SERIE_NS\n"
            "INNER JOIN PROD_ITEM_ESTOQUE P ON P.ID_PI = I.ID_PROD_ITEM_ESTOQUE_SA\n"
            "WHERE N.CHAVE_NFE_NS = (\n"
            "    SELECT FIRST 1 E.CHAVE_NFE_PE FROM E_PEDIDOS E WHERE E.ID_PE = :ID_PE AND "
            "E.ID_PERFIL_INTEGRACAO_PE = :PERFIL\n"
            ") AND N.CHAVE_NFE_NS <> ''\n"
            "GROUP BY  P.CODIGO_PI, I.DESC_SA",
            {{":ID_PE", pIDPedido}, {":PERFIL", FPerfilIntegracao}});
}

namespace {
// A quantity as a JSON number: whole quantities as integers.
ordered_json Quantidade(const QVariant& v) {
  const double q = v.toDouble();
  if (std::floor(q) == q && std::fabs(q) < 1e15) return static_cast<long long>(q);
  return q;
}
}  // namespace

ordered_json TIntegracao::MontarJSONEtiqueta(const TDataSet& pSQL, const QString& vNomeArquivo,
                                             int /*QtdeItens: the rows of pSQL decide*/) const {
  constexpr int kMaxItens = 5;
  ordered_json job = ordered_json::object();
  job["file"] = {{"from", (vNomeArquivo + ".pdf").toStdString()},
                 {"to", (vNomeArquivo + ".zpl").toStdString()}};
  job["zpl"] = {{"blackness", 51},
                {"rotate", "N"},
                {"scale", 2.5},
                {"canvas_scale", {{"width", 1.1}, {"height", 1.2}}}};
  ordered_json produtos = {{"fontsize", 18},
                           {"margin_top", 30},
                           {"line_height", 25},
                           {"header", true},
                           {"maxitens", kMaxItens}};
  if (pSQL.RecordCount() <= kMaxItens) {
    produtos["columns"] =
        ordered_json::array({{{"text", "."}, {"left", 20}, {"name", "space"}},
                             {{"text", "QTDE"}, {"left", 40}, {"name", "quantidade"}},
                             {{"text", "PRODUTO"}, {"left", 100}, {"name", "produto"}}});
    produtos["itens"] = ordered_json::array();
    // The item text goes in as it is: the JSON writer escapes it, once.
    for (int i = 0; i < pSQL.RecordCount(); ++i)
      produtos["itens"].push_back({{"space", ""},
                                   {"quantidade", Quantidade(pSQL.Value(i, "QTDE_SA"))},
                                   {"produto", (pSQL.Value(i, "SKU").toString() + " - " +
                                                pSQL.Value(i, "DESCRICAO").toString())
                                                   .toStdString()}});
  }
  job["produtos"] = std::move(produtos);
  return job;
}

}  // namespace norvik
