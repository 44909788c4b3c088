#pragma once
// Development databases for tests: a template ERP database and access
// database are built once per test program from db/, and each test copies
// the files it needs (copying a closed database file is valid and fast).

#include <QSqlDatabase>
#include <QString>

namespace norvik::test {

// Copies the template ERP database to path.
void CopyErpDatabase(const QString& path);
// Copies a template ERP database that also holds the demo data of db/demo.sql.
void CopyDemoErpDatabase(const QString& path);
// Copies the template access database to path; its bd_principal is empty.
void CopyAcessoDatabase(const QString& path);

// Opens an embedded connection of the calling thread to the database file.
QSqlDatabase OpenEmbedded(const QString& connectionName, const QString& path);

// Waits until no embedded engine holds the database file, this process's
// own included: an engine may let the file go a moment after its last
// connection closed, and a program started in that moment finds the file
// taken ("Database already opened with engine instance"). False when the
// file is still held after timeoutMs.
bool WaitUntilDatabaseReleased(const QString& path, int timeoutMs = 30000);

// A real Firebird server for the remote path, named by the test script in
// NORVIK_TEST_FB_HOST ("127.0.0.1/3050") and NORVIK_TEST_FB_PASSWORD (the
// SYSDBA password). Empty host when none is available.
QString RemoteServerHost();
QString RemoteServerPort();
QString RemoteServerPassword();

}  // namespace norvik::test
