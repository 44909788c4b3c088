/*
 * Recognizes one administration command, "--criar-banco-dev" as the first argument after the
 * program. It gathers the command's options and two file paths, runs the database creation and
 * turns the result into an exit code: 0 when done, 1 when the creation failed (message on stderr),
 * 2 on wrong usage (usage text on stderr).
 */
#include "app/admin_command.h"

#include <cstdio>

#include "common/error.h"
#include "config/dev_database.h"

namespace norvik {
namespace {
constexpr const char* kUso =
    "Uso: NorvikMonitor --criar-banco-dev ERP.fdb ACESSO.fdb [--demo] [--caminho-erp VALOR]\n"
    "  Cria o banco ERP de desenvolvimento e o banco de acesso, e grava no banco de acesso o\n"
    "  caminho do ERP (ou VALOR, p.ex. servidor/3050:/dados/erp.fdb) embaralhado.\n";
}

std::optional<int> RunAdminCommand(const QStringList& arguments) {
  if (arguments.size() < 2 || arguments[1] != QLatin1String("--criar-banco-dev"))
    return std::nullopt;
  DevDatabaseOptions options;
  QStringList files;
  // Flags may come in any position after the command, and any other argument counts as a file. A
  // "--caminho-erp" with nothing after it is itself counted as a file name.
  for (int i = 2; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--demo")) {
      options.demo = true;
    } else if (arguments[i] == QLatin1String("--caminho-erp") && i + 1 < arguments.size()) {
      options.caminhoErp = arguments[++i];
    } else {
      files << arguments[i];
    }
  }
  // Exactly two files are required: the ERP database first, then the access database.
  if (files.size() != 2) {
    std::fputs(kUso, stderr);
    return 2;
  }
  options.erpPath = files[0];
  options.acessoPath = files[1];
  try {
    CriarBancoDev(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", MessageOf(e).toUtf8().constData());
    return 1;
  }
  return 0;
}

}  // namespace norvik
