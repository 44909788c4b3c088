#pragma once
// The ordered list of schema updates that creates and upgrades the log store.

#include <QString>
#include <QStringList>
#include <vector>

namespace norvik {

enum class TNKUpdateTipo { upGlobal };

struct TNKUpdateItem {
  int ID = 0;
  QString Titulo;
  QString Versao;
  QStringList SQL;
  bool Enabled = true;
  TNKUpdateTipo Tipo = TNKUpdateTipo::upGlobal;

  QString TituloExibido() const {
    return Titulo.isEmpty() ? QStringLiteral("Nova Atualização") : Titulo;
  }
  QString Statement() const { return SQL.join('\n'); }
};

class TNKUpdateList {
 public:
  // Appends an item; its ID is one more than the highest ID in the list.
  TNKUpdateItem& Add(const QString& titulo, const QStringList& sql);
  const std::vector<TNKUpdateItem>& Items() const { return items_; }

 private:
  std::vector<TNKUpdateItem> items_;
};

// The log store's list: 1 creates "atualizacoes", 2 creates "log", 3 to 5
// its indexes (the error count, the browser's pages).
const TNKUpdateList& lstAtualizacoesLog();

}  // namespace norvik
