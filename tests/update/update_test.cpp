// The update check against the simulator's version service and download
// host over HTTPS: comparing versions, reading the service's replies, the
// signed manifest, downloads with their bounds, and the hand-over to the
// launcher of a build checked beside the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>

#include "common/error.h"
#include "common/json_path.h"
#include "config/deploy_settings.h"
#include "config/zpx_connection.h"
#include "locator_service.h"
#include "support/atualizacoes_simuladas.h"
#include "support/temp_app_dir.h"
#include "update/assinatura.h"
#include "update/atualizacao.h"
#include "update/download.h"
#include "update/manifesto.h"
#include "update/script_launcher.h"
#include "update/versao.h"

using namespace norvik;

namespace {

// The build is 3003 bytes (3000 plus "fim"). That is the size the manifest records, and the
// endless-download case quotes it.
const QByteArray kMonitor = QByteArray(3000, 'm') + "fim";
const QByteArray kLauncher = QByteArray(2000, 'l') + "fim";

// The fixture gives the simulated version service and download host the same temporary folder the
// program uses. Deploy settings point at the simulator from SetUp until TearDown.
class Atualizacao : public ::testing::Test {
 protected:
  test::TempAppDir dir;
  test::AtualizacoesSimuladas servicos{dir.path()};
  // This is a reference to the services' own pointer, so Reset, On and Requests act on the
  // simulator the services answer from.
  std::unique_ptr<sim::Simulator>& sim = servicos.sim;
  // This is held by pointer so TearDown can release it explicitly before the members are
  // destroyed.
  std::unique_ptr<DeploySettingsScope> settings;
  QByteArray chave;
  TZPXConnection zpx;
  QStringList log;
  QStringList entregues;              // scripts handed to the launcher
  QString versaoLauncher = "1.0.40";  // what the launcher beside the monitor says it is
  QString versaoBuild = "1.0.44";     // what the downloaded monitor build says it is
  // The value is atomic because a helper thread sets it while the download polls it on the test
  // thread.
  std::atomic<bool> parar{false};

  void SetUp() override {
    settings = std::make_unique<DeploySettingsScope>(servicos.Configuracao());
    chave = servicos.ChavePublica();
  }
  void TearDown() override { settings.reset(); }

  QString Base() const { return servicos.Base(); }
  sim::UpdateService& Servico() { return *servicos.servico; }

  // PidMonitor 4321 is the pid the expected scripts name. The limit bounds each download at 20 s.
  TAmbienteAtualizacao Ambiente(const QString& versaoMonitor = "1.0.43") {
    TAmbienteAtualizacao a;
    a.Zpx = &zpx;
    a.PastaApp = dir.path();
    a.VersaoMonitor = versaoMonitor;
    a.PidMonitor = 4321;
    a.Chave = chave;
    a.Limites.TempoMaximoMs = 20000;
    a.Parar = [this] { return parar.load(); };
    a.Log = [this](const QString& t) { log << t; };
    // Only the downloaded new-monitor file reports versaoBuild. Any other file asked about, in
    // practice the launcher, reports versaoLauncher.
    a.VersaoArquivo = [this](const QString& arquivo) {
      return arquivo == dir.file(NomeLocal(kArquivoNovoMonitor)) ? versaoBuild : versaoLauncher;
    };
    // This records each script instead of starting anything, and reports success. It also checks
    // that the launcher run is the one beside the program.
    a.IniciarLauncher = [this](const QString& launcher, const QString& script) {
      EXPECT_EQ(launcher, dir.file(NomeLocal(kArquivoLauncher)));
      entregues << script;
      return true;
    };
    return a;
  }
  // What the check left beside the program besides the monitor and launcher.
  QStringList Deixados() const {
    // Everything else found in the folder, such as a downloaded build, a manifest copy or a
    // partial file, counts as left behind.
    QStringList arquivos = QDir(dir.path()).entryList(QDir::Files | QDir::System);
    arquivos.removeAll("NorvikMonitor.ini");
    arquivos.removeAll(NomeLocal(kArquivoLauncher));
    return arquivos;
  }
};

}  // namespace

// The expected results are 1 when the second version is newer, 2 when the first is, and 0 when
// they are equal. For example, "1.0" against "1.0.0" gives 1, and "0.0.9" against "0.1" gives 2.
TEST(CompareVersion, ComparesPartByPartWeightedByTheirNumber) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.0.43", "1.0.44", 1}, {"1.0.44", "1.0.43", 2}, {"1.0.43", "1.0.43", 0},
      {"2.0.0", "1.99.99", 2}, {"1.0", "1.0.0", 1},     {"1.0.0.1", "1.0.1", 2},
      {"0.0.9", "0.1", 2},  // different part counts: compared by value as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CompareVersion(c.a, c.b), c.expected);
  }
}

// A part above 99 is refused whichever side it is on. An empty version counts as one part that is
// not a number, quoted as ''.
TEST(CompareVersion, RefusesPartsAbove99AndPartsThatAreNotNumbers) {
  struct Case {
    const char* a;
    const char* b;
    const char* erro;
  } cases[] = {
      {"1.0.43", "1.0.100", "Não foi possível comparar as versões."},
      {"1.0.100", "1.0.43", "Não foi possível comparar as versões."},
      {"1.0.x", "1.0.1", "'x' não é um número inteiro válido"},
      {"", "1.0.1", "'' não é um número inteiro válido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    try {
      CompareVersion(c.a, c.b);
      // If no exception is thrown, the case fails.
      ADD_FAILURE() << "no error";
    } catch (const Erro& e) {
      EXPECT_EQ(e.message(), QString(c.erro));
    }
  }
}

// The script is expected to have exactly three steps in this order: close the monitor's process,
// install the announced build from beside the program, then run a file.
TEST(ScriptLauncher, IsJsonNamingTheMonitorsProcessAndTheAnnouncedVersion) {
  const ordered_json script = ParseJson(ScriptLauncher(4321, "1.0.44"));
  ASSERT_TRUE(script.is_array());
  ASSERT_EQ(script.size(), 3u);
  EXPECT_EQ(JsonStr(script[0], "command"), "closeapp");
  EXPECT_EQ(JsonInt(script[0], "pid"), 4321);
  EXPECT_EQ(JsonStr(script[1], "command"), "install");
  EXPECT_EQ(JsonStr(script[1], "version"), "1.0.44");
  EXPECT_EQ(JsonStr(script[1], "source"), "$APP_PATH/NorvikMonitor_update.exe");
  EXPECT_EQ(JsonStr(script[2], "command"), "runfile");
}

// The maker's version service: only a quoted version is a version; anything
// else is logged and means "no update".
TEST_F(Atualizacao, VersionReadsOnlyAQuotedVersion) {
  using R = sim::UpdateService::VersionReply;
  // Every failure case must fall back to "1.0.0", which means no update. The logged flag tells the
  // failures that are logged apart from an empty reply, which is not.
  struct Case {
    const char* name;
    std::function<void()> script;
    const char* expected;
    bool logged;
  } cases[] = {
      {"quoted", [&] { Servico().SetVersion("NorvikMonitor", "1.0.44"); }, "1.0.44", false},
      {"html page", [&] { Servico().SetVersion("NorvikMonitor", "", R::Html); }, "1.0.0", true},
      {"server error", [&] { Servico().SetVersion("NorvikMonitor", "1.0.44", R::ServerError); },
       "1.0.0", true},
      {"quoted garbage", [&] { Servico().SetVersion("NorvikMonitor", "versão nova"); }, "1.0.0",
       true},
      {"empty",
       [&] {
         // The route set on the simulator overrides the service's quoted reply, so the request
         // gets a 200 with an empty body.
         Servico().SetVersion("NorvikMonitor", "1.0.44", R::Quoted);
         sim->On("GET", "/index.php/versao/listar").Reply(200, "", "text/html");
       },
       "1.0.0", false},
      {"dropped connection", [&] { sim->On("GET", "/index.php/versao/listar").Drop(); }, "1.0.0",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a cleared simulator and log, so the request count below covers only
    // this case.
    sim->Reset();
    log.clear();
    c.script();
    EXPECT_EQ(Version("NorvikMonitor", Ambiente()), c.expected);
    EXPECT_EQ(!log.isEmpty(), c.logged) << log.join('\n').toStdString();
    // Each Version call is expected to make exactly one request, naming the program in the
    // "programa" parameter.
    const auto requests = sim->RequestsTo("/index.php/versao/listar");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("programa"), "NorvikMonitor");
  }
}

// With a local ERP server the versions come from its locator service and the
// builds from its own address; the maker's services are not asked.
TEST_F(Atualizacao, ALocalErpServerGivesTheVersionsAndTheDownloadBase) {
  // A second simulator plays the local ERP server. Pointing the connection's host at it is what
  // switches both the versions and the download base away from the maker's services.
  sim::Simulator local;
  auto locator = std::make_shared<sim::LocatorService>();
  local.AddService(std::string(sim::LocatorService::kPrefix), locator);
  local.Start();
  zpx.SetHost(QString::fromStdString(local.HostPort()));
  const std::string caminho = "/services/rest/TAccessMethods/version/";
  // The launcher lookup is unsuccessful. The monitor lookup announces 1.0.44 over the installed
  // 1.0.43, so the check goes on to fetch the manifest.
  locator->SetText(caminho + "norviklauncher", R"({"success":false})");
  locator->SetText(caminho + "NorvikMonitor", R"({"success":true,"version":"1.0.44"})");
  try {
    VerificarAtualizacao(Ambiente("1.0.43"));
    ADD_FAILURE() << "handed over";
  } catch (const Erro& e) {
    // The failure must name the manifest under the local server's own base URL, which shows the
    // download base moved there.
    EXPECT_TRUE(e.message().contains(QString::fromStdString(local.BaseUrl()) +
                                     "/atualizacoes/manifesto.json"))
        << e.message().toStdString();
  }
  EXPECT_TRUE(entregues.isEmpty());
  // The maker's simulator must have received no request at all.
  EXPECT_TRUE(sim->Requests().empty());

  // A non-version answer from the locator service also falls back to "1.0.0", with exactly one log
  // line.
  locator->SetText(caminho + "NorvikMonitor", R"({"success":true,"version":"<html>"})");
  log.clear();
  EXPECT_EQ(Version("NorvikMonitor", Ambiente()), "1.0.0");
  EXPECT_EQ(log.size(), 1);
}

TEST_F(Atualizacao, WithoutAVersionServiceThereIsNoUpdate) {
  // The settings keep only a download URL. With no version service, the check sends no request and
  // reports no update.
  DeploySettingsScope semServico("[ATUALIZACAO]\nURL_DOWNLOAD=https://x\n");
  EXPECT_EQ(Version("NorvikMonitor", Ambiente()), "1.0.0");
  EXPECT_FALSE(VerificarAtualizacao(Ambiente()));
  EXPECT_TRUE(sim->Requests().empty());
}

// The new build is downloaded beside the program and checked against the
// release's manifest before the launcher gets it.
TEST_F(Atualizacao, ANewerMonitorIsDownloadedAndCheckedBeforeItIsHandedOver) {
  struct Case {
    const char* servico;
    bool entrega;
  } cases[] = {{"1.0.44", true}, {"1.0.43", false}, {"1.0.42", false}, {"1.0.0", false}};
  // The launcher the build is handed to, installed beside the monitor.
  dir.write(NomeLocal(kArquivoLauncher), kLauncher);
  // The launcher service announces 1.0.0, older than the local launcher's 1.0.40, so only the
  // monitor can be downloaded here.
  Servico().SetVersion("norviklauncher", "1.0.0");
  // Publishing writes the signed release, including release/r/manifesto.json and its .sig, which
  // are read further down.
  servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.servico);
    entregues.clear();
    Servico().SetVersion("NorvikMonitor", c.servico);
    EXPECT_EQ(VerificarAtualizacao(Ambiente("1.0.43")), c.entrega);
    // Only the case with 1.0.44 over the installed 1.0.43 hands over, with the script for pid 4321
    // and the announced version.
    EXPECT_EQ(entregues, c.entrega ? QStringList{ScriptLauncher(4321, "1.0.44")} : QStringList{});
  }
  // After the loop, the build accepted in the first case is still beside the program and is
  // executable.
  EXPECT_EQ(dir.read(NomeLocal(kArquivoNovoMonitor)), kMonitor);
  EXPECT_TRUE(QFileInfo(dir.file(NomeLocal(kArquivoNovoMonitor))).isExecutable());
  // The launcher checks the build again against the manifest kept beside it.
  EXPECT_EQ(dir.read(kManifestoNovoMonitor), dir.read("release/r/manifesto.json"));
  EXPECT_EQ(dir.read(kManifestoNovoMonitor + ".sig"), dir.read("release/r/manifesto.json.sig"));

  // A link in the launcher's place is not run: nothing is handed over, nothing is left.
  const QString launcher = dir.file(NomeLocal(kArquivoLauncher));
  dir.write("alvo", kLauncher);
  // The launcher's place becomes a link to a copy of the launcher.
  ASSERT_TRUE(QFile::remove(launcher) && QFile::link(dir.file("alvo"), launcher));
  entregues.clear();
  Servico().SetVersion("NorvikMonitor", "1.0.44");
  try {
    VerificarAtualizacao(Ambiente("1.0.43"));
    ADD_FAILURE() << "handed over";
  } catch (const Erro& e) {
    EXPECT_TRUE(e.message().contains("não é um arquivo comum")) << e.message().toStdString();
  }
  EXPECT_TRUE(entregues.isEmpty());
  // The rejected run leaves no build or manifest copy behind. Only the link's target remains.
  EXPECT_EQ(Deixados(), QStringList{"alvo"});
}

// Whatever the manifest does not vouch for, whatever the host does to the
// transfer, nothing is handed over and nothing is left beside the program.
TEST_F(Atualizacao, WhatTheSignedManifestDoesNotVouchForIsNeverHandedOver) {
  using R = test::AtualizacoesSimuladas::Reply;
  // host is the download host, which the cases below change after publishing.
  auto& host = *servicos.host;
  struct Case {
    const char* name;
    std::function<void()> publicar;
    const char* erro;
  } cases[] = {
      {"signed by another key",
       [&] { servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}}, PlataformaAtual(), true); },
       "Assinatura inválida do manifesto"},
      {"a signed file of another name",
       [&] {
         // The manifest signs only the launcher, while the host serves launcher bytes under the
         // monitor's name.
         servicos.Publicar("1.0.44", {{"NorvikLauncher.exe", kLauncher}});
         host.SetFile("NorvikMonitor.exe", kLauncher.toStdString());
       },
       "O manifesto não traz NorvikMonitor.exe"},
      {"another platform",
       [&] { servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}}, "plan9-mips"); },
       "O manifesto não traz NorvikMonitor.exe"},
      {"an older release",
       [&] { servicos.Publicar("1.0.40", {{"NorvikMonitor.exe", kMonitor}}); },
       "não a versão anunciada 1.0.44"},
      {"tampered",
       [&] {
         servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}});
         // Only the last byte differs, so the size still matches and only the SHA-256 check
         // catches it.
         host.SetFile("NorvikMonitor.exe", (kMonitor.chopped(1) + "!").toStdString());
       },
       "não confere com o SHA-256"},
      {"truncated",
       [&] {
         servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}});
         host.SetFile("NorvikMonitor.exe", kMonitor.toStdString(), R::Truncated);
       },
       "Falha ao baixar"},
      {"endless",
       [&] {
         servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}});
         // The host never ends the body. The download must stop once it passes the 3003 bytes the
         // manifest allows.
         host.SetFile("NorvikMonitor.exe", "", R::Endless);
       },
       "maior que os 3003 bytes do manifesto"},
      {"missing",
       [&] {
         servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}});
         host.Remove("NorvikMonitor.exe");
       },
       "HTTP 404"},
      {"the running build served back as newer",
       [&] {
         servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}});
         // The download is intact, but the build reports the installed version instead of the
         // announced one.
         versaoBuild = "1.0.43";
       },
       "diz ser a versão '1.0.43', não 1.0.44"},
  };
  // The launcher announcement of 1.0.0 keeps the launcher out of the way. Every case announces the
  // monitor as 1.0.44.
  Servico().SetVersion("norviklauncher", "1.0.0");
  Servico().SetVersion("NorvikMonitor", "1.0.44");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This is reset on each pass because one case lowers it.
    versaoBuild = "1.0.44";
    c.publicar();
    try {
      VerificarAtualizacao(Ambiente("1.0.43"));
      ADD_FAILURE() << "handed over";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().contains(c.erro)) << e.message().toStdString();
    }
    EXPECT_TRUE(entregues.isEmpty());
    EXPECT_EQ(Deixados(), QStringList{});
  }
}

TEST_F(Atualizacao, ASlowHostIsAbandonedAtItsTimeLimitAndAStopEndsItAtOnce) {
  servicos.Publicar("1.0.44", {{"NorvikMonitor.exe", kMonitor}});
  servicos.host->SetFile("NorvikMonitor.exe", kMonitor.toStdString(),
                         test::AtualizacoesSimuladas::Reply::Trickle);
  // The expected entry is taken from the signed manifest the way the check takes it: announced
  // 1.0.44, installed 1.0.43.
  const auto manifesto = LerManifesto(dir.read("release/r/manifesto.json"),
                                      dir.read("release/r/manifesto.json.sig"), chave);
  const TArquivoManifesto esperado = ArquivoAceito(manifesto, kArquivoMonitor, "1.0.44", "1.0.43");
  const QString url = Base() + "/atualizacoes/NorvikMonitor.exe";
  TLimitesDownload limites;
  // The trickling host cannot deliver the 3003 bytes within 1 s, so the download must time out.
  limites.TempoMaximoMs = 1000;
  try {
    BaixarArquivo(url, dir.file("alvo"), esperado, limites, [] { return false; });
    ADD_FAILURE() << "downloaded";
  } catch (const Erro& e) {
    EXPECT_TRUE(e.message().contains("timed out")) << e.message().toStdString();
  }
  // The limit is raised far above the test's length, so only the stop request can end this
  // download.
  limites.TempoMaximoMs = 600000;
  // The first request seen by the host came from the timed-out attempt. A second one means this
  // download has started.
  std::thread pedido([&] {
    // Once the host has the second request, the program asks to stop.
    while (servicos.host->Requests().size() < 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    parar = true;
  });
  try {
    BaixarArquivo(url, dir.file("alvo"), esperado, limites, [&] { return parar.load(); });
    ADD_FAILURE() << "downloaded";
  } catch (const Erro& e) {
    EXPECT_TRUE(e.message().contains("interrompido")) << e.message().toStdString();
  }
  // The helper thread is joined before the folder is checked, so it never outlives the captured
  // fixture.
  pedido.join();
  // Neither interrupted attempt may leave a partial file.
  EXPECT_EQ(Deixados(), QStringList{});
}

// A missing launcher is downloaded whatever version is reported, and so is one that reports no
// version. A local launcher at or above the announced 1.0.41 is kept.
TEST_F(Atualizacao, TheLauncherIsDownloadedWhenMissingOrOlder) {
  struct Case {
    const char* name;
    bool existe;
    const char* versaoLocal;
    bool baixa;
  } cases[] = {
      {"missing", false, "9.9.9", true}, {"older", true, "1.0.40", true},
      {"same", true, "1.0.41", false},   {"newer", true, "1.0.42", false},
      {"no version", true, "", true},
  };
  Servico().SetVersion("norviklauncher", "1.0.41");
  servicos.Publicar("1.0.41", {{"NorvikLauncher.exe", kLauncher}});
  const QString launcher = dir.file(NomeLocal(kArquivoLauncher));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the launcher absent, or holding "antigo" if the case says it exists.
    QFile::remove(launcher);
    if (c.existe) dir.write(NomeLocal(kArquivoLauncher), "antigo");
    versaoLauncher = c.versaoLocal;
    // No case hands a monitor build over, so the call returns false even when the launcher is
    // replaced.
    EXPECT_FALSE(VerificarAtualizacao(Ambiente()));
    EXPECT_EQ(dir.read(NomeLocal(kArquivoLauncher)), c.baixa ? kLauncher : "antigo");
  }
  // The downloaded launcher must be executable.
  EXPECT_TRUE(QFileInfo(launcher).isExecutable());
}

// The launcher's place holds a link: the new launcher takes the place of the
// link; the file it pointed to is not written.
TEST_F(Atualizacao, ALinkInPlaceOfTheLauncherIsReplacedNotWrittenThrough) {
  Servico().SetVersion("norviklauncher", "1.0.41");
  servicos.Publicar("1.0.41", {{"NorvikLauncher.exe", kLauncher}});
  dir.write("alvo", "não é o launcher");
  const QString launcher = dir.file(NomeLocal(kArquivoLauncher));
  // The launcher's place holds a link to "alvo".
  ASSERT_TRUE(QFile::link(dir.file("alvo"), launcher));
  EXPECT_FALSE(VerificarAtualizacao(Ambiente()));
  // The link's target keeps its contents, and the link itself gives way to a regular file holding
  // the new launcher.
  EXPECT_EQ(dir.read("alvo"), "não é o launcher");
  EXPECT_FALSE(QFileInfo(launcher).isSymLink());
  EXPECT_EQ(dir.read(NomeLocal(kArquivoLauncher)), kLauncher);
}

TEST_F(Atualizacao, TheReleaseKeyIsTheCarriedOneUnlessTheSettingsNameAnother) {
  {
    // With no CHAVE_PUBLICA setting, the built-in 32-byte key is used. It is not the test key, and
    // its description says so.
    DeploySettingsScope semChave("[ATUALIZACAO]\n");
    EXPECT_EQ(ChavePublicaRelease().size(), 32);
    EXPECT_NE(ChavePublicaRelease(), chave);
    EXPECT_TRUE(DescricaoChaveRelease().endsWith("(embutida)"));
  }
  // When the inner scope ends, the fixture's settings apply again, and they name the test key.
  EXPECT_EQ(ChavePublicaRelease(), chave);
  // The fingerprint logged is the one the signing tool prints for the key.
  const QString impressao =
      QString::fromUtf8(test::AssinarRelease({"impressao", servicos.Chave()}).trimmed());
  EXPECT_EQ(DescricaoChaveRelease(), "Chave de atualização: " + impressao +
                                         " (CHAVE_PUBLICA de NorvikMonitor.ini no lugar da "
                                         "chave embutida)");
  // A CHAVE_PUBLICA value that is not valid Base64 makes asking for the key throw.
  DeploySettingsScope invalida("[ATUALIZACAO]\nCHAVE_PUBLICA=nao-e-base64!\n");
  EXPECT_THROW(ChavePublicaRelease(), Erro);
}
