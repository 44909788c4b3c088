#pragma once
// Marketplace returns in the ERP: the row of E_DEVOLUCOES brought up to date
// and its items in E_DEVOLUCOES_ITENS rebuilt, both in one transaction.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace norvik {

class TDataSet;

// A returned item as the marketplace lists it.
struct TItemDevolucao {
  QString ItemId;   // ITEM_ID_DI
  QString ModelId;  // MODEL_ID_DI
  QString Descricao;
  double Qtde = 0;
  double Preco = 0;
};

// What a marketplace reports of one return: the columns of E_DEVOLUCOES to
// set (fixed names chosen by the caller, values bound), and the items when
// the marketplace lists them (none: the items are left alone).
struct TAtualizacaoDevolucao {
  std::vector<std::pair<QString, QVariant>> Campos;
  std::optional<std::vector<TItemDevolucao>> Itens;
};

// Writes the return ID_DE = pIdDevolucao in one transaction: its columns,
// then, when the update carries items and the return is not settled
// (RESOLVIDO_DE 'S', read inside the transaction), its items replaced. The
// n-th item of an ITEM_ID_DI and MODEL_ID_DI keeps the GERAR_ESTOQUE_PROD_DI
// the ERP user chose for the n-th former line of that pair; a new one gets
// "N". Raises Erro, with nothing written, on a database error. pNovoId draws
// ID_DI.
void GravarDevolucao(const QSqlDatabase& db, int pIdDevolucao, const TAtualizacaoDevolucao& dados,
                     const std::function<qint64()>& pNovoId);

// Opens pQuery on db with the profile's returns still open: in no final status
// (accepted, closed, cancelled, refund paid) and not settled in the ERP.
void AbrirDevolucoesAbertas(TDataSet& pQuery, const QSqlDatabase& db, int pPerfil);

}  // namespace norvik
