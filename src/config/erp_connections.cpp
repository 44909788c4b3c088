/*
 * Works out where the ERP database is and opens it. BeforeConnectZPX takes the path from a locator
 * set with SetLocator when that reports a host. Otherwise it descrambles the value that getSenha
 * reads from the access database, or uses the settings file when that value is empty. ConectarZPX
 * then opens the connection and refuses a second running instance. A failed access read sets
 * FErroAcesso, after which BeforeConnectZPX raises at its start without reconnecting.
 */
#include "config/erp_connections.h"

#include <QDir>
#include <QSqlError>

#include "common/error.h"
#include "common/sql.h"
#include "config/carregar_configuracoes.h"
#include "config/database_path.h"
#include "config/descrambler.h"
#include "config/firebird.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/termination.h"

namespace norvik {
namespace {
const QString kErroCaminho =
    QStringLiteral("Ocorreu um erro ao buscar o caminho do banco de dados.");

// A handler's report of a connection error, with the address it was for;
// an unreachable file ends the process.
void ReportConnectionError(const QString& message, const QString& notFoundText,
                           const QString& endereco) {
  // A message containing "open file" is taken as an unreachable file: it gets the not-found text
  // and ends the process with code 0. Any other message is only shown.
  if (message.contains(QStringLiteral("open file"))) {
    ShowMessageBox(notFoundText + "\n\r" + message + '\n' + endereco, QStringLiteral("Conectar"));
    EndProcessNow(0);
  }
  ShowMessageBox(message + '\n' + endereco, QStringLiteral("Conectar"));
}
}  // namespace

QString EnderecoConexao(const FbConnectionSettings& settings, const QString& origem) {
  const QString banco = QDir::toNativeSeparators(settings.Database);
  const QString onde =
      settings.Server.isEmpty()
          ? QStringLiteral("Banco local (sem servidor): %1").arg(banco)
          : QStringLiteral("Servidor: %1, porta %2, banco: %3")
                .arg(settings.Server,
                     settings.Port.isEmpty() ? QStringLiteral("3050") : settings.Port, banco);
  return onde + QStringLiteral(" (") + origem + ')';
}

MonitorProcessPatterns MonitorProcessPatternsFor(const QString& programName) {
  const QString nome = programName.toUpper();
  // For a program named "abc" the patterns are "%ABC.EXE%", an executable anywhere in a Windows
  // process path, and "%/ABC", a POSIX path ending in the name.
  return {'%' + nome + ".EXE%", "%/" + nome};
}

ErpConnections::ErpConnections(QString programName) : programName_(std::move(programName)) {}

ErpConnections::~ErpConnections() {
  CloseConnection(kConZPX);
  CloseConnection(kConAcesso);
}

void ErpConnections::SetLocator(std::function<bool()> hasHost,
                                std::function<std::optional<LocatorDatabase>()> selected) {
  locatorHasHost_ = std::move(hasHost);
  locatorSelected_ = std::move(selected);
}

QSqlDatabase ErpConnections::ZPX() const {
  return QSqlDatabase::database(kConZPX, false);
}

FbConnectionSettings ErpConnections::BeforeConnectAcesso() {
  // When the first read raised, later calls return the fields as that read left them and do not
  // raise again.
  if (!FConnAcessoParams.Loaded) {
    FConnAcessoParams.Loaded = true;
    CarregarConfiguracoes(FConnAcessoParams, QStringLiteral("BD-ACESSO"));
  }
  // The access database's value is used as written: it is never split.
  return {kDriverID,
          FConnAcessoParams.Database,
          FConnAcessoParams.Server,
          FConnAcessoParams.Port,
          FConnAcessoParams.UserName,
          FConnAcessoParams.Password};
}

QString ErpConnections::getSenha() {
  try {
    const FbConnectionSettings settings = BeforeConnectAcesso();
    QString senha;
    {
      // Read as bytes whatever the column's type (binary blob, or text in
      // NONE, OCTETS or WIN1252): a text column would be transliterated by
      // the connection, and some scrambled bytes have no character.
      try {
        QSqlDatabase db = OpenFirebird(kConAcesso, settings);
        QSqlQuery query = ExecSql(db, QStringLiteral("select cast(replace(senha,ASCII_CHAR(0),"
                                                     "'\\zero') as blob sub_type binary) as "
                                                     "senha from bd_principal"));
        // No row leaves senha empty, which BeforeConnectZPX takes as using the settings file's
        // path; only an error during the fetch raises.
        if (query.next())
          senha = FromWin1252(query.value(0).toByteArray());
        else if (query.lastError().isValid())
          throw Erro(SqlErrorText(query.lastError()));  // a failed fetch is no "no row"
      } catch (const Erro& e) {
        OnErroAcesso(e.message(), settings);
        // The dialog with the access database's address is shown here; the rethrow reaches the
        // outer catch, which keeps the text and closes the connection.
        throw;
      }
    }
    CloseConnection(kConAcesso);
    return senha;
  } catch (const std::exception& e) {
    erroAcessoTexto_ = MessageOf(e);
    CloseConnection(kConAcesso);
    // "ERRO" tells BeforeConnectZPX that the read failed; the reason itself is kept in
    // erroAcessoTexto_, which erroCaminho appends.
    return QStringLiteral("ERRO");
  }
}

void ErpConnections::BeforeConnectZPX() {
  // The reason follows the message on its own line: what failed, where.
  auto erroCaminho = [this] {
    return Erro(erroAcessoTexto_.isEmpty() ? kErroCaminho
                                           : kErroCaminho + '\n' + erroAcessoTexto_);
  };
  if (FErroAcesso) throw erroCaminho();
  // zpx_ is reset so no field of an earlier attempt survives; when the locator supplies the path,
  // Server, Port and UserName stay empty unless the path itself carries a server.
  zpx_ = {};
  if (locatorHasHost_ && locatorHasHost_()) {
    const std::optional<LocatorDatabase> entry =
        locatorSelected_ ? locatorSelected_() : std::nullopt;
    if (!entry) throw Erro(QStringLiteral("Não existe banco configurado."));
    zpx_.Database = entry->Host;
    zpx_.Password = entry->Password;
    origemZpx_ = QStringLiteral("banco escolhido no servidor do ERP de Parametros.ini");
  } else {
    if (!FConnZPXParams.Loaded) {
      FConnZPXParams.Loaded = true;
      CarregarConfiguracoes(FConnZPXParams, QStringLiteral("BD-ZPX"));
    }
    zpx_.Password = FConnZPXParams.Password;
    zpx_.Server = FConnZPXParams.Server;
    zpx_.Port = FConnZPXParams.Port;
    zpx_.UserName = FConnZPXParams.UserName;
    const QString senha = getSenha();
    if (senha.isEmpty()) {
      zpx_.Database = FConnZPXParams.Database;
      origemZpx_ = QStringLiteral("seção [BD-ZPX] de ") + CaminhoZivaziVU();
    } else if (senha == QLatin1String("ERRO")) {
      FErroAcesso = true;
      throw erroCaminho();
    } else {
      origemZpx_ = QStringLiteral("caminho guardado no banco de acesso; servidor e usuário da "
                                  "seção [BD-ZPX] de ") +
                   CaminhoZivaziVU();
      // Turned back into WIN1252 bytes first, so the \zero marks and the descrambler work on the
      // stored bytes and not on UTF-16 characters.
      QByteArray bytes = ToWin1252(senha);
      bytes.replace(QByteArrayLiteral("\\zero"), QByteArray(1, '\0'));
      zpx_.Database = FromWin1252(Descramble(bytes, ConfiguredScrambleKeys()));
    }
  }
  zpx_.DriverID = kDriverID;
  // Splitting comes last: "srv/3051:/data/erp.fdb" replaces the file's Server and Port with srv
  // and 3051 and leaves /data/erp.fdb, while "C:\erp.fdb" is kept whole.
  SplitServerPath(zpx_);
}

void ErpConnections::AfterConnectZPX(const QSqlDatabase& db) {
  const MonitorProcessPatterns padroes = MonitorProcessPatternsFor(programName_);
  QSqlQuery count = ExecSql(db,
                            QStringLiteral("SELECT COUNT(MON$REMOTE_ADDRESS) QTDE "
                                           "FROM MON$ATTACHMENTS "
                                           "WHERE UPPER(MON$REMOTE_PROCESS) LIKE :WINDOWS "
                                           "OR UPPER(MON$REMOTE_PROCESS) LIKE :POSIX "),
                            {{":WINDOWS", padroes.windows}, {":POSIX", padroes.posix}});
  // No row counts as zero. The count includes this connection, so more than one means another
  // instance is attached.
  const int qtde = count.next() ? count.value(0).toInt() : 0;
  count.finish();
  if (qtde > 1) {
    ShowMessageBox(
        QStringLiteral("NorvikMonitor já está em execução. Não é possível executar novamente."),
        QStringLiteral("Conectar"));
    EndProcessNow(0);
  }
}

QSqlDatabase ErpConnections::ConectarZPX() {
  // BeforeConnectZPX runs outside the try, so its errors reach the caller without OnErroZPX's
  // dialog and without the address appended.
  BeforeConnectZPX();
  try {
    QSqlDatabase db = OpenFirebird(kConZPX, zpx_);
    AfterConnectZPX(db);
    return db;
  } catch (const Erro& e) {
    OnErroZPX(e.message());
    // If the dialog returns, the error is raised again as ErroConexao, with the address and where
    // it came from on the next line.
    throw ErroConexao(e.message() + '\n' + EnderecoConexao(zpx_, origemZpx_));
  }
}

void ErpConnections::OnErroZPX(const QString& message) {
  ReportConnectionError(message, QStringLiteral("Caminho do banco não localizado."),
                        EnderecoConexao(zpx_, origemZpx_));
}

void ErpConnections::OnErroAcesso(const QString& message, const FbConnectionSettings& settings) {
  ReportConnectionError(message, QStringLiteral("Caminho do banco de Acesso não localizado."),
                        EnderecoConexao(settings, QStringLiteral("seção [BD-ACESSO] de ") +
                                                      CaminhoZivaziVU()));
}

}  // namespace norvik
