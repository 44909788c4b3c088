#include "erp/devolucoes.h"

#include <QSqlQuery>
#include <deque>
#include <map>

#include "common/dataset.h"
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

// What the ERP user chose for each former line, per item and model in the
// order the lines were written: lines of the same item and model each keep
// their own choice.
std::map<TChaveItem, std::deque<QString>> EscolhasEstoque(const QSqlDatabase& db,
                                                          int pIdDevolucao) {
  QSqlQuery q = ExecSql(db,
                        "SELECT ITEM_ID_DI, MODEL_ID_DI, GERAR_ESTOQUE_PROD_DI FROM "
                        "E_DEVOLUCOES_ITENS WHERE ID_DEVOLUCAO_DI = :ID ORDER BY ID_DI",
                        {{":ID", pIdDevolucao}});
  std::map<TChaveItem, std::deque<QString>> escolhas;
  while (q.next())  // CHAR(1) comes padded
    escolhas[{q.value(0).toString(), q.value(1).toString()}].push_back(
        q.value(2).toString().trimmed());
  return escolhas;
}

// Whether the ERP user settled the return, as the transaction sees it now.
bool Resolvida(const QSqlDatabase& db, int pIdDevolucao) {
  QSqlQuery q = ExecSql(db, "SELECT RESOLVIDO_DE FROM E_DEVOLUCOES WHERE ID_DE = :ID",
                        {{":ID", pIdDevolucao}});
  return q.next() && q.value(0).toString().trimmed() == "S";
}

void SubstituirItens(const QSqlDatabase& db, int pIdDevolucao,
                     const std::vector<TItemDevolucao>& itens,
                     const std::function<qint64()>& pNovoId) {
  std::map<TChaveItem, std::deque<QString>> escolhas = EscolhasEstoque(db, pIdDevolucao);
  ExecSql(db, "DELETE FROM E_DEVOLUCOES_ITENS DI WHERE DI.ID_DEVOLUCAO_DI = :ID",
          {{":ID", pIdDevolucao}});
  for (const TItemDevolucao& item : itens) {
    QString gerar = QStringLiteral("N");
    std::deque<QString>& anteriores = escolhas[{item.ItemId, item.ModelId}];
    if (!anteriores.empty()) {
      if (!anteriores.front().isEmpty()) gerar = anteriores.front();
      anteriores.pop_front();
    }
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
             {":GERAR", gerar}});
  }
}

}  // namespace

void GravarDevolucao(const QSqlDatabase& db, int pIdDevolucao, const TAtualizacaoDevolucao& dados,
                     const std::function<qint64()>& pNovoId) {
  TTransacao transacao(db);
  // The update locks the row first: a settlement the ERP user commits
  // meanwhile is seen by the check after it, or waits for this transaction.
  AtualizarCampos(db, pIdDevolucao, dados.Campos);
  if (dados.Itens && !Resolvida(db, pIdDevolucao))
    SubstituirItens(db, pIdDevolucao, *dados.Itens, pNovoId);
  transacao.Commit();
}

void AbrirDevolucoesAbertas(TDataSet& pQuery, const QSqlDatabase& db, int pPerfil) {
  pQuery.Close();
  pQuery.Open(db,
              "SELECT * FROM E_DEVOLUCOES E WHERE E.STATUS_DE NOT IN "
              "('ACCEPTED','CLOSED','CANCELLED','REFUND_PAID') AND (E.RESOLVIDO_DE <> 'S') AND "
              "E.ID_PERFIL_INTEGRACAO_DE = " +
                  QString::number(pPerfil));
}

}  // namespace norvik
