/*
 * Builds the log store's list of schema updates once, on first use, and returns that same const
 * instance afterwards. Add numbers each item from the highest ID so far, so the order of the Add
 * calls fixes every number.
 */
#include "log/update_list.h"

#include <algorithm>

namespace norvik {

// Scans every item for the highest ID, so an empty list gives 1; after IDs 1 and 2 the next is 3.
TNKUpdateItem& TNKUpdateList::Add(const QString& titulo, const QStringList& sql) {
  int highest = 0;
  for (const auto& item : items_) highest = std::max(highest, item.ID);
  TNKUpdateItem item;
  item.ID = highest + 1;
  item.Titulo = titulo;
  item.SQL = sql;
  items_.push_back(item);
  // The reference points into the vector, and a later Add that reallocates the vector leaves it
  // dangling.
  return items_.back();
}

const TNKUpdateList& lstAtualizacoesLog() {
  // A function-local static, initialised once. Reordering these calls renumbers the updates.
  static const TNKUpdateList list = [] {
    TNKUpdateList l;
    l.Add("Cria a tabela Atualizacoes",
          {"CREATE TABLE [atualizacoes] (", "  [codigo] INT, ", "  [data] DATE, ",
           "  [versao] VARCHAR(12), ", "  CONSTRAINT [] PRIMARY KEY ([codigo]));"});
    l.Add("Cria a tabela Log",
          {"CREATE TABLE [log](", "  [id] INTEGER PRIMARY KEY AUTOINCREMENT, ",
           "  [perfil] INTEGER,", "  [operacao] TEXT, ", "  [identificador] TEXT, ",
           "  [data] TIMESTAMP, ", "  [tipo] TEXT, ", "  [mensagem] BLOB_TEXT);"});
    // The workers' error count after each step, without reading the table.
    l.Add("Cria o indice das contagens de erros",
          {"CREATE INDEX IF NOT EXISTS [log_erros] ON [log] ([perfil], [operacao], [tipo], "
           "[data]);"});
    // The log browser's pages, newest first, of every profile or of one.
    l.Add("Cria o indice da data", {"CREATE INDEX IF NOT EXISTS [log_data] ON [log] ([data]);"});
    l.Add("Cria o indice do perfil e da data",
          {"CREATE INDEX IF NOT EXISTS [log_perfil_data] ON [log] ([perfil], [data]);"});
    return l;
  }();
  return list;
}

}  // namespace norvik
