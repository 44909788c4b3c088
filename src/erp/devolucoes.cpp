#include "erp/devolucoes.h"

#include <QSqlQuery>
#include <map>

#include "common/sql.h"
#include "erp/transacao.h"

namespace norvik {
namespace {

using TChaveItem = std::pair<QString, QString>;  // ITEM_ID_DI, MODEL_ID_DI

void AtualizarCampos(const QSqlDatabase& db, int pIdDevolucao,
                     const std::vector<std::pair<QString, QVariant>>& campos) {
  if (campos.empty()) return;
  QStringList atribuicoes;
  SqlBindList binds;
  for (const auto& [coluna, valor] : campos) {
    atribuicoes << coluna + " = :" + coluna;
    binds.emplace_back(":" + coluna, valor);
  }
  binds.emplace_back(":ID_DE", pIdDevolucao);
  ExecSql(db, "UPDATE E_DEVOLUCOES SET " + atribuicoes.join(", ") + " WHERE ID_DE = :ID_DE", binds);
}

// What the ERP user chose for each former item.
std::map<TChaveItem, QString> EscolhasEstoque(const QSqlDatabase& db, int pIdDevolucao) {
  QSqlQuery q = ExecSql(db,
                        "SELECT ITEM_ID_DI, MODEL_ID_DI, GERAR_ESTOQUE_PROD_DI FROM "
                        "E_DEVOLUCOES_ITENS WHERE ID_DEVOLUCAO_DI = :ID",
                        {{":ID", pIdDevolucao}});
  std::map<TChaveItem, QString> escolhas;
  while (q.next()) {
    const QString escolha = q.value(2).toString().trimmed();  // CHAR(1) comes padded
    if (!escolha.isEmpty()) escolhas[{q.value(0).toString(), q.value(1).toString()}] = escolha;
  }
  return escolhas;
}

void SubstituirItens(const QSqlDatabase& db, int pIdDevolucao,
                     const std::vector<TItemDevolucao>& itens,
                     const std::function<qint64()>& pNovoId) {
  const std::map<TChaveItem, QString> escolhas = EscolhasEstoque(db, pIdDevolucao);
  ExecSql(db, "DELETE FROM E_DEVOLUCOES_ITENS DI WHERE DI.ID_DEVOLUCAO_DI = :ID",
          {{":ID", pIdDevolucao}});
  for (const TItemDevolucao& item : itens) {
    const auto escolha = escolhas.find({item.ItemId, item.ModelId});
    ExecSql(db,
            "INSERT INTO E_DEVOLUCOES_ITENS (ID_DI, ID_DEVOLUCAO_DI, ITEM_ID_DI, MODEL_ID_DI, "
            "DESCRICAO_DI, QTDE_DI, PRECO_DI, GERAR_ESTOQUE_PROD_DI) VALUES (:ID_DI, :ID_DE, "
            ":ITEM, :MODEL, :DESCRICAO, :QTDE, :PRECO, :GERAR)",
            {{":ID_DI", pNovoId()},
             {":ID_DE", pIdDevolucao},
             {":ITEM", item.ItemId},
             {":MODEL", item.ModelId},
             {":DESCRICAO", item.Descricao},
             {":QTDE", item.Qtde},
             {":PRECO", item.Preco},
             {":GERAR", escolha == escolhas.end() ? QStringLiteral("N") : escolha->second}});
  }
}

}  // namespace

void GravarDevolucao(const QSqlDatabase& db, int pIdDevolucao, const TAtualizacaoDevolucao& dados,
                     bool pReconstruirItens, const std::function<qint64()>& pNovoId) {
  TTransacao transacao(db);
  AtualizarCampos(db, pIdDevolucao, dados.Campos);
  if (pReconstruirItens && dados.Itens) SubstituirItens(db, pIdDevolucao, *dados.Itens, pNovoId);
  transacao.Commit();
}

}  // namespace norvik
