// The ERP server client against the simulated locator service on loopback: host parsing,
// the listing of companies and databases, credentials and table from the settings, failures
// that leave an empty list, and the reply decoding.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/deploy_settings.h"
#include "config/http_client.h"
#include "config/locator_table.h"
#include "config/zpx_connection.h"
#include "locator_service.h"
#include "simulator.h"
#include "support/temp_app_dir.h"

using namespace norvik;
using sim::LocatorService;

namespace {

// "zpx:e7b40c2f9a61d58e3f0b7a24c96d1e85" in Base64.
constexpr char kDefaultAuthorization[] = "Basic enB4OmU3YjQwYzJmOWE2MWQ1OGUzZjBiN2EyNGM5NmQxZTg1";

// Two companies; extra keys are ignored. "Padaria São João" is sent as single-byte text.
const std::string kListing =
    "[{\"codigo\":1,\"nome\":\"Matriz\",\"cnpj\":\"00.000.000/0001-00\",\"bancos\":["
    "{\"id\":10,\"host\":\"srv/3050:C:\\\\dados\\\\erp.fdb\",\"password\":\"pw1\","
    "\"type\":\"P\",\"description\":\"Produção\",\"parent\":0},"
    "{\"id\":11,\"host\":\"srv:/bases/teste.fdb\",\"password\":\"pw2\",\"type\":\"T\","
    "\"description\":\"Teste\",\"parent\":10}]},"
    "{\"codigo\":2,\"nome\":\"Padaria S\xE3o Jo\xE3o\",\"bancos\":[]}]";

QString FromLatin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray ToBytes(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray TableBase64(const LocatorTableBytes& table) {
  return QByteArray(reinterpret_cast<const char*>(table.data()), table.size()).toBase64();
}

struct ZpxConnectionTest : ::testing::Test {
  void SetUp() override {
    sim.AddService(std::string(LocatorService::kPrefix), locator);
    sim.Start();
  }
  void WriteSettings(const QByteArray& zpxServerSection) {
    settings.Set("[ZPXSERVER]\n" + zpxServerSection);
  }
  // A client pointed at the simulator, made after the settings are in place.
  std::unique_ptr<TZPXConnection> Client() {
    auto client = std::make_unique<TZPXConnection>();
    client->SetHost(QString::fromStdString(sim.HostPort()));
    return client;
  }

  test::TempAppDir dir;
  DeploySettingsScope settings{QByteArray()};
  sim::Simulator sim;
  std::shared_ptr<LocatorService> locator = std::make_shared<LocatorService>();
};

TEST(ZpxSetHost, SplitsHostAndPort) {
  struct Case {
    const char* value;
    const char* host;
    int port;
    const char* url;
  };
  const Case cases[] = {
      {"servidor", "servidor", 8080, "http://servidor:8080"},
      {"servidor:9090", "servidor", 9090, "http://servidor:9090"},
      {"servidor:abc", "servidor", 8080, "http://servidor:8080"},
      {"servidor:", "servidor", 8080, "http://servidor:8080"},
      {"10.0.0.5:9090:1", "10.0.0.5", 8080, "http://10.0.0.5:8080"},
  };
  DeploySettingsScope settings{QByteArray()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TZPXConnection client;
    EXPECT_FALSE(client.TemHost());
    EXPECT_TRUE(client.Url().isEmpty());
    client.SetHost(c.value);
    EXPECT_TRUE(client.TemHost());
    EXPECT_EQ(client.Host(), c.host);
    EXPECT_EQ(client.Port(), c.port);
    EXPECT_EQ(client.Url(), c.url);
  }
  // A later value replaces the port, it doesn't keep the previous one.
  TZPXConnection client;
  client.SetHost("a:9090");
  client.SetHost("b");
  EXPECT_EQ(client.Url(), "http://b:8080");
}

TEST_F(ZpxConnectionTest, ListsCompaniesAndDatabasesInOrder) {
  locator->SetListing(kListing);
  auto client = Client();
  EXPECT_TRUE(client->Encrypt());
  client->ListDatabase();

  const QList<TCompanyInfo>& companies = client->Companys();
  ASSERT_EQ(companies.size(), 2);
  EXPECT_EQ(companies[0].Codigo, 1);
  EXPECT_EQ(companies[0].Nome, "Matriz");
  ASSERT_EQ(companies[0].Databases.size(), 2);
  const TDatabaseInfo& first = companies[0].Databases[0];
  EXPECT_EQ(first.ID, 10);
  EXPECT_EQ(first.Host, "srv/3050:C:\\dados\\erp.fdb");
  EXPECT_EQ(first.Password, "pw1");
  EXPECT_EQ(first.Kind, QChar('P'));
  // UTF-8 on the wire is read byte for byte, as single-byte text.
  EXPECT_EQ(first.Description, QString::fromLatin1("Produ\xC3\xA7\xC3\xA3o"));
  EXPECT_EQ(first.Parent, 0);
  EXPECT_EQ(first.Company.Codigo, 1);
  const TDatabaseInfo& second = companies[0].Databases[1];
  EXPECT_EQ(second.ID, 11);
  EXPECT_EQ(second.Host, "srv:/bases/teste.fdb");
  EXPECT_EQ(second.Kind, QChar('T'));
  EXPECT_EQ(second.Parent, 10);
  EXPECT_EQ(companies[1].Codigo, 2);
  EXPECT_EQ(companies[1].Nome, QString::fromUtf8("Padaria São João"));
  EXPECT_TRUE(companies[1].Databases.isEmpty());
  EXPECT_FALSE(client->SelectedDatabase().has_value());

  const auto requests = sim.RequestsTo(LocatorService::kListDatabasesPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].Header("Authorization"), kDefaultAuthorization);
  EXPECT_EQ(client->Authorization(), kDefaultAuthorization);
}

TEST_F(ZpxConnectionTest, CredentialsAndTableComeFromTheSettings) {
  const LocatorTableBytes other = LocatorTable(7);
  struct Case {
    const char* name;
    QByteArray section;
    LocatorTableBytes serverTable;
    const char* authorization;
  };
  const Case cases[] = {
      {"credentials and a table of 4096 bytes",
       "USUARIO=monitor\nSENHA=s3nh@\nTABELA=" + TableBase64(other) + "\n", other,
       "Basic bW9uaXRvcjpzM25oQA=="},
      {"a short table falls back to the built-in one",
       "TABELA=" + QByteArray(100, 'x').toBase64() + "\n", LocatorTable(), kDefaultAuthorization},
      {"a table that isn't Base64 falls back to the built-in one",
       "TABELA=" + TableBase64(other).replace(0, 1, "*") + "\n", LocatorTable(),
       kDefaultAuthorization},
  };
  locator->SetListing(R"([{"codigo":5,"nome":"Filial","bancos":[]}])");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(c.section);
    locator->SetTable(c.serverTable);
    auto client = Client();
    locator->SetCredentials(client->UserName().toStdString(), client->Password().toStdString());
    EXPECT_EQ(client->Authorization(), c.authorization);
    client->ListDatabase();
    ASSERT_EQ(client->Companys().size(), 1);
    EXPECT_EQ(client->Companys()[0].Nome, "Filial");
  }
}

TEST_F(ZpxConnectionTest, AnyFailureLeavesAnEmptyListWithoutRaising) {
  const std::string noParent =
      R"([{"codigo":1,"nome":"A","bancos":[)"
      R"({"id":1,"host":"h","password":"p","type":"P","description":"d","parent":0}]},)"
      R"({"codigo":2,"nome":"B","bancos":[)"
      R"({"id":2,"host":"h","password":"p","type":"P","description":"d"}]}])";
  struct Case {
    const char* name;
    std::function<void(ZpxConnectionTest&, TZPXConnection&)> arrange;
  };
  using T = ZpxConnectionTest&;
  using C = TZPXConnection&;
  const Case cases[] = {
      {"one database lacks \"parent\"", [&](T t, C) { t.locator->SetListing(noParent); }},
      {"a number given as text",
       [](T t, C) { t.locator->SetListing(R"([{"codigo":"1","nome":"A","bancos":[]}])"); }},
      {"a fractional number",
       [](T t, C) { t.locator->SetListing(R"([{"codigo":1.5,"nome":"A","bancos":[]}])"); }},
      {"an empty type",
       [](T t, C) {
         t.locator->SetListing(R"([{"codigo":1,"nome":"A","bancos":[{"id":1,"host":"h",)"
                               R"("password":"p","type":"","description":"d","parent":0}]}])");
       }},
      {"an object instead of an array",
       [](T t, C) { t.locator->SetListing(R"({"codigo":1,"nome":"A","bancos":[]})"); }},
      {"not JSON", [](T t, C) { t.locator->SetListing("<html>erro</html>"); }},
      {"wrong credentials", [](T t, C) { t.locator->SetCredentials("zpx", "outra"); }},
      {"a body that isn't encoded",
       [](T t, C) {
         t.sim.On("GET", std::string(LocatorService::kListDatabasesPath)).Reply(200, "[]");
       }},
      {"a masking table other than the client's",
       [](T t, C) { t.locator->SetTable(LocatorTable(7)); }},
      {"a dropped connection",
       [](T t, C) { t.sim.On("GET", std::string(LocatorService::kListDatabasesPath)).Drop(); }},
      {"no server on the port", [](T, C client) { client.SetHost("127.0.0.1:1"); }},
  };
  const std::string good = R"([{"codigo":9,"nome":"Z","bancos":[]}])";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The service as set up, and a client holding a previous listing.
    sim.Reset();
    locator->SetCredentials(std::string(LocatorService::kDefaultUser),
                            std::string(LocatorService::kDefaultPassword));
    locator->SetTable(LocatorTable());
    locator->SetListing(good);
    auto client = Client();
    client->ListDatabase();
    ASSERT_EQ(client->Companys().size(), 1);

    c.arrange(*this, *client);
    EXPECT_NO_THROW(client->ListDatabase());
    EXPECT_TRUE(client->Companys().isEmpty());
  }
}

TEST_F(ZpxConnectionTest, ASilentServerIsGivenUpAfterFiveSeconds) {
  locator->SetListing(R"([{"codigo":9,"nome":"Z","bancos":[]}])");
  sim.On("GET", std::string(LocatorService::kListDatabasesPath)).Delay(8000);
  auto client = Client();
  QElapsedTimer clock;
  clock.start();
  EXPECT_NO_THROW(client->ListDatabase());
  const qint64 elapsed = clock.elapsed();
  EXPECT_TRUE(client->Companys().isEmpty());
  EXPECT_GE(elapsed, 4500);
  EXPECT_LE(elapsed, 6500);
}

TEST_F(ZpxConnectionTest, GetDecodesOtherPathsAndRaisesOnAnErrorStatus) {
  const std::string path = std::string(LocatorService::kPrefix) + "/version/norviklauncher";
  const std::string version = R"({"success":true,"version":"1.0.7"})";
  locator->SetText(path, version);
  auto client = Client();
  EXPECT_EQ(client->Get(client->Url() + QString::fromStdString(path)), FromLatin1(version));
  // A well-encoded body doesn't make an error status a success.
  sim.On("GET", path).Reply(500, sim::EncodeLocatorBody(version, 0, LocatorTable()));
  EXPECT_THROW(client->Get(client->Url() + QString::fromStdString(path)), ZPXFailure);
}

// ---------------------------------------------------------------------------------------------
// Reply decoding.

// A body built here without the shared masking routine: the table entry for byte i is
// K[(start + i) % 4096].
QByteArray HandMadeBody(const std::string& plain, quint32 start, quint32 length,
                        const LocatorTableBytes& table) {
  std::string masked = plain;
  for (size_t i = 0; i < masked.size(); ++i)
    masked[i] = static_cast<char>(static_cast<uint8_t>(masked[i]) ^ table[(start + i) % 4096]);
  uLongf size = compressBound(static_cast<uLong>(masked.size()));
  QByteArray packed(static_cast<qsizetype>(size), '\0');
  EXPECT_EQ(
      compress(reinterpret_cast<Bytef*>(packed.data()), &size,
               reinterpret_cast<const Bytef*>(masked.data()), static_cast<uLong>(masked.size())),
      Z_OK);
  packed.resize(static_cast<qsizetype>(size));
  QByteArray body;
  for (quint32 value : {start, length})
    for (int i = 0; i < 4; ++i) body.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  return body + packed;
}

std::string AllBytes(size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char>(i * 7 % 256));
  return text;
}

TEST(ZpxDecode, RoundTripsFromAnyStartIndex) {
  const LocatorTableBytes table = LocatorTable();
  struct Case {
    uint32_t start;
    size_t size;
  };
  // Starts near the end of the table wrap around to its beginning; a long text wraps twice.
  const Case cases[] = {{0, 0}, {0, 300}, {4095, 1}, {4095, 2}, {4094, 600}, {2000, 9000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", " << c.size << " bytes");
    const std::string plain = AllBytes(c.size);
    const auto length = static_cast<quint32>(c.size);
    EXPECT_EQ(TZPXConnection::Decode(HandMadeBody(plain, c.start, length, table), table),
              FromLatin1(plain));
    EXPECT_EQ(TZPXConnection::Decode(ToBytes(sim::EncodeLocatorBody(plain, c.start, table)), table),
              FromLatin1(plain));
  }
  // Only the announced length counts when the stream holds more.
  EXPECT_EQ(TZPXConnection::Decode(HandMadeBody("abcdef", 4095, 3, table), table), "abc");
}

TEST(ZpxDecode, RejectsMalformedBodies) {
  const LocatorTableBytes table = LocatorTable();
  const QByteArray good = HandMadeBody("[1,2,3]", 10, 7, table);
  QByteArray corrupt = good;
  corrupt[9] = static_cast<char>(corrupt[9] ^ 0x55);
  struct Case {
    const char* name;
    QByteArray body;
  };
  const Case cases[] = {
      {"shorter than its header", good.left(7)},
      {"start index 4096", HandMadeBody("[1,2,3]", 4096, 7, table)},
      {"length beyond the stream", HandMadeBody("[1,2,3]", 10, 8, table)},
      {"truncated stream", good.left(good.size() - 6)},
      {"corrupt stream", corrupt},
      {"no stream", good.left(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(TZPXConnection::Decode(c.body, table), ZPXFailure);
  }
}

// A reply declaring its own inflated size (a 1.5 MB reply once declared 4 GiB
// and took 4.6 GB of memory) is refused past the reply bound before inflating.
TEST(ZpxDecode, ADeclaredSizePastTheReplyBoundIsRefused) {
  DeploySettingsScope settings{QByteArray("[LIMITES]\nTAMANHO_RESPOSTA_API=64\n")};
  const LocatorTableBytes table = LocatorTable();
  const std::string atLimit(64 * 1024, '[');
  EXPECT_EQ(TZPXConnection::Decode(HandMadeBody(atLimit, 7, 64 * 1024, table), table).size(),
            64 * 1024);
  const std::string bomb(64 * 1024 + 1, '\0');
  for (const QByteArray& body : {HandMadeBody(bomb, 7, 64 * 1024 + 1, table),
                                 HandMadeBody("[1]", 0, 0xFFFFFFFFu, table)}) {
    try {
      TZPXConnection::Decode(body, table);
      ADD_FAILURE() << "decoded";
    } catch (const ZPXFailure& e) {
      EXPECT_TRUE(e.message().contains(
          "bytes descompactados, acima do limite de 65536 bytes ([LIMITES] TAMANHO_RESPOSTA_API"))
          << e.message().toStdString();
    }
  }
}

TEST(ZpxDecode, BuiltInTableIsStable) {
  // The installed servers hold this table: it must not change.
  const LocatorTableBytes table = LocatorTable();
  EXPECT_EQ((std::vector<int>(table.begin(), table.begin() + 8)),
            (std::vector<int>{239, 48, 238, 251, 90, 152, 181, 132}));
  EXPECT_EQ(table[4095], 156);
  EXPECT_EQ(table, LocatorTable(kLocatorTableSeed));
  EXPECT_NE(table, LocatorTable(kLocatorTableSeed + 1));
  std::vector<bool> seen(256);
  for (uint8_t byte : table) seen[byte] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

}  // namespace
