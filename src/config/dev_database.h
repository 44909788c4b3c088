#pragma once
// Creation of development databases: an ERP database from db/erp.sql (and
// optionally db/demo.sql) and an access database from db/acesso.sql whose
// bd_principal row holds the scrambled ERP path. Installers, the demo and
// the tests use it.

#include <QString>

namespace norvik {

struct DevDatabaseOptions {
  QString erpPath;     // file to create
  QString acessoPath;  // file to create
  QString caminhoErp;  // path stored in bd_principal; erpPath when empty
  bool demo = false;   // also load db/demo.sql, and copy the demo's invoice XMLs (db/nfe)
                       // into "NFe" beside erpPath, the branches' NF-e folder
  QString sqlDir;      // folder of the scripts; found beside the program when empty
};

// Raises Erro with isql's report when a script fails or a file exists.
void CriarBancoDev(const DevDatabaseOptions& options);

// Writes the scrambled value of caminho as the only row of bd_principal.
void GravarCaminhoAcesso(const QString& acessoPath, const QString& caminho);

// The folder holding erp.sql, acesso.sql and demo.sql.
QString LocateSqlDir();

// The isql program of the Firebird installation.
QString LocateIsql();

}  // namespace norvik
