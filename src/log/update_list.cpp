#include "log/update_list.h"

#include <algorithm>

namespace norvik {

TNKUpdateItem& TNKUpdateList::Add(const QString& titulo, const QStringList& sql) {
  int highest = 0;
  for (const auto& item : items_) highest = std::max(highest, item.ID);
  TNKUpdateItem item;
  item.ID = highest + 1;
  item.Titulo = titulo;
  item.SQL = sql;
  items_.push_back(item);
  return items_.back();
}

const TNKUpdateList& lstAtualizacoesLog() {
  static const TNKUpdateList list = [] {
    TNKUpdateList l;
    l.Add("Cria a tabela Atualizacoes",
          {"CREATE TABLE [atualizacoes] (", "  [codigo] INT, ", "  [data] DATE, ",
           "  [versao] VARCHAR(12), ", "  CONSTRAINT [] PRIMARY KEY ([codigo]));"});
    l.Add("Cria a tabela Log",
          {"CREATE TABLE [log](", "  [id] INTEGER PRIMARY KEY AUTOINCREMENT, ",
           "  [perfil] INTEGER,", "  [operacao] TEXT, ", "  [identificador] TEXT, ",
           "  [data] TIMESTAMP, ", "  [tipo] TEXT, ", "  [mensagem] BLOB_TEXT);"});
    return l;
  }();
  return list;
}

}  // namespace norvik
