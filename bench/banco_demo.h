#pragma once
// A demo ERP database created for a benchmark in folder, opened embedded as
// the connection named nome (the file is "<nome>.fdb").

#include <QSqlDatabase>
#include <QString>

#include "config/dev_database.h"
#include "config/firebird.h"

namespace norvik::bench {

inline QSqlDatabase CriarBancoDemo(const QString& folder, const QString& nome) {
  DevDatabaseOptions opcoes;
  opcoes.erpPath = folder + "/" + nome + ".fdb";
  opcoes.acessoPath = folder + "/" + nome + "-acesso.fdb";
  opcoes.demo = true;
  opcoes.sqlDir = QStringLiteral(NORVIK_SOURCE_DIR "/db");
  CriarBancoDev(opcoes);
  return OpenFirebird(
      nome, {QString(), opcoes.erpPath, QString(), QString(), QStringLiteral("SYSDBA"), QString()});
}

}  // namespace norvik::bench
