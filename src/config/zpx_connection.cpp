/*
 * Talks to the ERP server over HTTP and turns its listing into companies and databases. The
 * constructor reads the credentials and the masking table once. SetHost builds FUrl, which
 * ListDatabase uses. Get sends one GET with Basic authorization and fixed time-outs and raises on
 * a status outside 2xx. When FEncrypt is set, which is its initial value, Get passes the body
 * through Decode: read the header, check the size bound, inflate, then unmask. ListDatabase hands
 * the text to ParseListing, which checks the type of every member and raises BadListing on a
 * mismatch. Any failure leaves the list empty.
 */
#include "config/zpx_connection.h"

#include <zlib.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "common/json_path.h"
#include "config/deploy_settings.h"
#include "config/http_client.h"
#include "config/limites_resposta.h"

namespace norvik {
namespace {

using nlohmann::ordered_json;

const QString kSection = QStringLiteral("ZPXSERVER");

// A listing that doesn't have the expected shape.
struct BadListing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The table given in the settings as Base64 of exactly 4096 bytes, else the built-in one.
LocatorTableBytes ConfiguredTable() {
  // A value that fails Base64 decoding, or that decodes to any size other than 4096, leaves the
  // built-in table in place.
  const QByteArray text =
      DeploySettings::Get().Value(kSection, QStringLiteral("TABELA")).toLatin1();
  const auto decoded =
      QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  LocatorTableBytes table = LocatorTable();
  if (decoded && decoded.decoded.size() == static_cast<qsizetype>(kLocatorTableSize))
    std::copy(decoded.decoded.begin(), decoded.decoded.end(), table.begin());
  return table;
}

quint32 LittleEndian32(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  // Reads the bytes from at+3 down to at, so the first byte is the lowest. For example, 01 00 00
  // 00 gives 1. The caller guarantees that at+3 is inside the array.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<quint8>(bytes[at + i]);
  return value;
}

// The first `length` bytes the zlib stream inflates to.
QByteArray Inflate(const QByteArray& stream, quint32 length) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw ZPXFailure(QStringLiteral("zlib indisponível."));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
  z.avail_in = static_cast<uInt>(stream.size());
  QByteArray out;
  int code = Z_OK;
  // Grows by chunks so that a false length in the header can't reserve memory by itself.
  constexpr quint32 kChunk = 64 * 1024;
  // The loop ends when length bytes are out, or when inflate returns anything but Z_OK. That
  // includes Z_STREAM_END at the end of the stream and Z_BUF_ERROR when no progress is possible.
  while (static_cast<quint32>(out.size()) < length && code == Z_OK) {
    const qsizetype done = out.size();
    const quint32 want = std::min(kChunk, length - static_cast<quint32>(done));
    out.resize(done + want);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    z.avail_out = want;
    code = inflate(&z, Z_NO_FLUSH);
    // Shrinks back to the bytes inflate actually wrote, so a stream that ends early leaves out
    // shorter than length.
    out.resize(done + (want - z.avail_out));
  }
  inflateEnd(&z);
  // Z_STREAM_END is accepted even when the output is short. The size check below catches a stream
  // that ended before the announced length.
  if (code != Z_OK && code != Z_STREAM_END)
    throw ZPXFailure(QStringLiteral("Resposta compactada inválida (zlib %1).").arg(code));
  if (static_cast<quint32>(out.size()) < length)
    throw ZPXFailure(QStringLiteral("Resposta menor que o tamanho anunciado."));
  return out;
}

const ordered_json& Member(const ordered_json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw BadListing(std::string("missing \"") + key + "\"");
  return *it;
}

int WholeNumber(const ordered_json& object, const char* key) {
  const ordered_json& value = Member(object, key);
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      // Unsigned values above INT_MAX, signed values outside int's range, floating-point numbers
      // and non-numbers all fall through to the error.
      if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return static_cast<int>(n);
    } else {
      const auto n = value.get<std::int64_t>();
      if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return static_cast<int>(n);
    }
  }
  throw BadListing(std::string("\"") + key + "\" is not a whole number");
}

QString Text(const ordered_json& object, const char* key) {
  const ordered_json& value = Member(object, key);
  if (!value.is_string()) throw BadListing(std::string("\"") + key + "\" is not text");
  return QString::fromStdString(value.get_ref<const std::string&>());
}

QList<TCompanyInfo> ParseListing(const QString& text) {
  const ordered_json listing = ParseJson(text);  // its depth bounded
  if (!listing.is_array()) throw BadListing("not an array");
  QList<TCompanyInfo> companies;
  for (const ordered_json& item : listing) {
    if (!item.is_object()) throw BadListing("company is not an object");
    TCompanyInfo company;
    company.Codigo = WholeNumber(item, "codigo");
    company.Nome = Text(item, "nome");
    const ordered_json& bancos = Member(item, "bancos");
    if (!bancos.is_array()) throw BadListing("\"bancos\" is not an array");
    for (const ordered_json& banco : bancos) {
      if (!banco.is_object()) throw BadListing("database is not an object");
      TDatabaseInfo database;
      database.ID = WholeNumber(banco, "id");
      database.Host = Text(banco, "host");
      database.Password = Text(banco, "password");
      const QString type = Text(banco, "type");
      // Only the first character of type is kept. An empty type is refused because front() needs
      // at least one character.
      if (type.isEmpty()) throw BadListing("empty \"type\"");
      database.Kind = type.front();
      database.Description = Text(banco, "description");
      database.Parent = WholeNumber(banco, "parent");
      // Each database carries the code of its owning company, separately from its own Parent.
      database.Company = TInfo{company.Codigo};
      company.Databases.append(database);
    }
    companies.append(company);
  }
  return companies;
}

}  // namespace

TZPXConnection::TZPXConnection()
    : FUserName(
          DeploySettings::Get().Value(kSection, QStringLiteral("USUARIO"), QStringLiteral("zpx"))),
      FPassword(DeploySettings::Get().Value(kSection, QStringLiteral("SENHA"),
                                            QStringLiteral("e7b40c2f9a61d58e3f0b7a24c96d1e85"))),
      table_(ConfiguredTable()) {}

void TZPXConnection::SetHost(const QString& value) {
  // Splits at the first colon. For example, "erp:9090" gives host erp and port 9090, while "erp:x"
  // or "erp:" gives port 8080.
  const qsizetype colon = value.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    FHost = value.left(colon);
    bool ok = false;
    const int port = value.mid(colon + 1).toInt(&ok);
    FPort = ok ? port : kDefaultPort;
  } else {
    FHost = value;
    FPort = kDefaultPort;
  }
  // The URL is rebuilt on every call, so a new host changes the address ListDatabase uses.
  FUrl = QStringLiteral("http://") + FHost + QLatin1Char(':') + QString::number(FPort);
}

void TZPXConnection::ListDatabase() {
  try {
    FCompanys = ParseListing(Get(FUrl + kListDatabasesPath));
  } catch (...) {
    FCompanys.clear();
  }
}

QString TZPXConnection::Get(const QString& url) const {
  HttpRequest request;
  request.method = QStringLiteral("GET");
  request.url = url;
  request.headers = {{QByteArrayLiteral("Authorization"), Authorization()}};
  request.connectTimeoutMs = kConnectTimeoutMs;
  request.readTimeoutMs = kResponseTimeoutMs;
  // The response time-out also bounds a server that accepts and then stays silent.
  request.totalTimeoutMs = kConnectTimeoutMs + kResponseTimeoutMs;
  request.noProxy = true;
  const HttpResult reply = SendOnce(request);
  if (reply.status < 200 || reply.status > 299)
    throw ZPXFailure(QStringLiteral("HTTP/1.1 %1").arg(reply.status));
  // Without encryption, each byte becomes one Latin-1 character, as Decode also does after
  // unmasking.
  return FEncrypt ? Decode(reply.body, table_) : QString::fromLatin1(reply.body);
}

QString TZPXConnection::Decode(const QByteArray& body, const LocatorTableBytes& table) {
  if (body.size() < 8) throw ZPXFailure(QStringLiteral("Resposta curta demais."));
  const quint32 start = LittleEndian32(body, 0);
  const quint32 length = LittleEndian32(body, 4);
  // Only a start index inside the table is accepted, although LocatorMask itself would wrap a
  // larger one.
  if (start >= kLocatorTableSize)
    throw ZPXFailure(QStringLiteral("Índice inicial inválido na resposta."));
  // The declared size is the peer's word: past a reply's bound it is refused
  // before anything is inflated.
  const qint64 limite = TamanhoMaximo(TipoResposta::Api);
  if (length > limite)
    throw ZPXFailure(QStringLiteral("Resposta anuncia %1 bytes descompactados, acima do limite de "
                                    "%2 bytes ([LIMITES] TAMANHO_RESPOSTA_API em "
                                    "NorvikMonitor.ini).")
                         .arg(length)
                         .arg(limite));
  // Inflate never grows out past length, and truncate keeps that bound before the mask runs.
  QByteArray bytes = Inflate(body.mid(8), length);
  bytes.truncate(length);
  // Unmasking starts at table[start] and wraps around. With start 4094, the first three bytes use
  // entries 4094, 4095 and 0.
  LocatorMask(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                        static_cast<std::size_t>(bytes.size())),
              start, table);
  return QString::fromLatin1(bytes);
}

QByteArray TZPXConnection::Authorization() const {
  // User and password are joined as UTF-8 bytes before Base64, so non-ASCII credentials are sent
  // in that encoding.
  return QByteArrayLiteral("Basic ") +
         (FUserName + QLatin1Char(':') + FPassword).toUtf8().toBase64();
}

}  // namespace norvik
