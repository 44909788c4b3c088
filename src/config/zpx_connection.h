#pragma once
// Client of the local ERP server: where it is, its HTTP settings, the decoding of its replies
// and the listing of the installation's companies and their databases.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <optional>

#include <stdexcept>
#include "common/error.h"

#include "config/locator_table.h"

namespace norvik {

struct TInfo {
  int Codigo = 0;
};

// A database of a company, as the server lists it.
struct TDatabaseInfo {
  int ID = 0;
  QString Host;      // where the Firebird database is, "server/port:path" and the like
  QString Password;  // its Firebird password
  QChar Kind;        // one-letter type, kept as listed
  QString Description;
  int Parent = 0;  // ID of the entry this one belongs to
  TInfo Company;   // the owning company (its code)
};

struct TCompanyInfo : TInfo {
  QString Nome;
  QList<TDatabaseInfo> Databases;  // in the server's order
};

// A request to the ERP server that failed after the transport succeeded: a status outside
// 2xx or a reply that doesn't decode. Transport failures raise HttpFailure.
class ZPXFailure : public Erro {
 public:
  using Erro::Erro;
};

class TZPXConnection {
 public:
  static constexpr int kDefaultPort = 8080;
  static constexpr int kConnectTimeoutMs = 5000;
  static constexpr int kResponseTimeoutMs = 5000;
  static inline const QString kListDatabasesPath =
      QStringLiteral("/services/rest/TAccessMethods/ListDatabases");

  // Takes the credentials and the decoding table from "NorvikMonitor.ini" ([ZPXSERVER] USUARIO,
  // SENHA, TABELA) as they are now.
  TZPXConnection();

  // "host" or "host:port"; a port that isn't a whole number gives 8080.
  void SetHost(const QString& value);
  bool TemHost() const { return !FHost.isEmpty(); }

  // Lists the companies and their databases into Companys(). Never raises: on any failure
  // (connection, time-out, status, decoding, JSON) the list is left empty.
  void ListDatabase();

  // GETs url with the client's header and time-outs and returns the reply, decoded when the
  // client is set to encrypted replies. Raises HttpFailure or ZPXFailure.
  QString Get(const QString& url) const;

  // Decodes an encoded reply body: start index and length (both little-endian 32-bit), then a
  // zlib stream whose first `length` bytes are masked with the table from the start index.
  // Each resulting byte is one character of the same code. Raises ZPXFailure, also when the
  // declared length passes [LIMITES] TAMANHO_RESPOSTA_API.
  static QString Decode(const QByteArray& body, const LocatorTableBytes& table);

  // "Basic " + Base64(user name + ":" + password).
  QByteArray Authorization() const;

  const QString& Host() const { return FHost; }
  int Port() const { return FPort; }
  const QString& Url() const { return FUrl; }
  const QString& UserName() const { return FUserName; }
  const QString& Password() const { return FPassword; }
  bool Encrypt() const { return FEncrypt; }
  const QList<TCompanyInfo>& Companys() const { return FCompanys; }

  // The database the ERP connection opens while a host is set; nothing in the program picks
  // one, so it stays empty unless a caller selects one.
  const std::optional<TDatabaseInfo>& SelectedDatabase() const { return FSelectedDatabase; }
  void SelectDatabase(std::optional<TDatabaseInfo> database) {
    FSelectedDatabase = std::move(database);
  }

 private:
  QString FHost;
  int FPort = kDefaultPort;
  QString FUrl;
  QString FUserName;
  QString FPassword;
  QList<TCompanyInfo> FCompanys;
  std::optional<TDatabaseInfo> FSelectedDatabase;
  bool FEncrypt = true;
  LocatorTableBytes table_;
};

}  // namespace norvik
