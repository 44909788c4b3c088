#pragma once
// The data module's two Firebird connections: the access database, which
// holds the scrambled ERP database path, and the ERP database itself, with
// their before-connect, after-connect and error handling.

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

#include "common/error.h"
#include "config/connection_params.h"

namespace norvik {

// A connection error the connection's handler has already shown: the caller
// records it without showing it again.
class ErroConexao : public Erro {
 public:
  using Erro::Erro;
};

// Where a connection goes, for its error messages: server, port and database
// (or the embedded file), and where the values came from.
QString EnderecoConexao(const FbConnectionSettings& settings, const QString& origem);

// A database entry of the ERP server's locator service.
struct LocatorDatabase {
  QString Host;
  QString Password;
};

class ErpConnections {
 public:
  static constexpr const char* kDriverID = "FirebirdNorvik3.0";
  static inline const QString kConAcesso = QStringLiteral("fdConAcesso");
  static inline const QString kConZPX = QStringLiteral("fdConZPX");

  // programName: the executable's file name, by which a running monitor is
  // recognised among the database's attachments.
  explicit ErpConnections(QString programName = QStringLiteral("NorvikMonitor"));
  ~ErpConnections();

  // Where the locator service stands: whether it has a host, and the entry
  // selected for the ERP connection (none when nothing was selected).
  void SetLocator(std::function<bool()> hasHost,
                  std::function<std::optional<LocatorDatabase>()> selected);

  // Opens the ERP connection (fdConZPX): resolves its settings, opens it and
  // runs the after-connect checks. A driver error goes through the error
  // handler first (its message names the address) and then propagates as
  // ErroConexao; every other error propagates as it is, unless the process
  // ends.
  QSqlDatabase ConectarZPX();

  // The scrambled ERP path stored in the access database, one character per
  // stored byte; empty when it has no row; "ERRO" when anything fails (the
  // access connection's error handler has shown it first; ErroAcessoTexto
  // says what failed).
  QString getSenha();

  // The ERP connection's values as its before-connect logic left them, for
  // the workers' own connections.
  const FbConnectionSettings& ZPXSettings() const { return zpx_; }
  QSqlDatabase ZPX() const;

  bool ErroAcesso() const { return FErroAcesso; }
  const QString& ErroAcessoTexto() const { return erroAcessoTexto_; }

  TConnectionParams FConnAcessoParams;
  TConnectionParams FConnZPXParams;

 private:
  FbConnectionSettings BeforeConnectAcesso();
  void BeforeConnectZPX();
  void AfterConnectZPX(const QSqlDatabase& db);
  void OnErroZPX(const QString& message);
  void OnErroAcesso(const QString& message, const FbConnectionSettings& settings);

  QString programName_;
  FbConnectionSettings zpx_;
  QString origemZpx_;        // where zpx_ came from, for the messages
  QString erroAcessoTexto_;  // why the access database lookup failed
  bool FErroAcesso = false;
  std::function<bool()> locatorHasHost_;
  std::function<std::optional<LocatorDatabase>()> locatorSelected_;
};

// The LIKE patterns that find a monitor among MON$REMOTE_PROCESS values,
// whichever platform it runs on: a Windows monitor's path holds the file
// name with ".EXE"; elsewhere the file name is the path's last component.
struct MonitorProcessPatterns {
  QString windows;
  QString posix;
};
MonitorProcessPatterns MonitorProcessPatternsFor(const QString& programName);

}  // namespace norvik
