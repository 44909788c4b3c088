// The built program, run whole in a temporary application folder: start,
// refusal of a second instance, failures at start, and a prompt end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <map>
#include <random>

#include "common/sql.h"
#include "config/dev_database.h"
#include "config/firebird.h"
#include "demo_marketplaces.h"
#include "pasta_programa.h"
#include "shein_pedidos.h"
#include "shopee_pedidos.h"
#include "simulator.h"
#include "support/ini_simulador.h"
#include "test_certs.h"
#include "tiktok_pedidos.h"

using namespace norvik;

namespace {
// Fixture for running several programs at once. Each process started through Start is kept so that
// TearDown can end it. The base `monitor` member is never started by these tests.
class Process : public test::PastaPrograma {
 protected:
  // Owns every process started by Start. unique_ptr keeps each QProcess at a fixed address, so the
  // references Start returns stay valid when the vector grows.
  std::vector<std::unique_ptr<QProcess>> running;

  // Kills each started process and waits up to 5 s for each. Only then does the base TearDown run
  // for `monitor`.
  void TearDown() override {
    for (auto& p : running) {
      p->kill();
      p->waitForFinished(5000);
    }
    PastaPrograma::TearDown();
  }

  // Profile 7 (integration 4) gets its branch, payment term '30', price table 'T1', credentials
  // 'c'/'s' and other defaults. Profile 8 has only a description and status 'A', so each pass logs
  // an error for it. Tests count its "Perfil: 8 - Loja Incompleta" lines as passes.
  // THREAD_INTERVALO '0' sets a zero interval between passes.
  void AddProfiles() {
    Erp({"INSERT INTO FILIAL (COD_FI, CGC_FI) VALUES (1, '12.345.678/0001-90')",
         "INSERT INTO PRAZOPAGTO (ID_PP, COD_PP) VALUES (5, '30')",
         "INSERT INTO TABELA_PRECOS (ID_TP, COD_TP) VALUES (6, 'T1')",
         "INSERT INTO E_PERFIL_INTEGRACAO (ID_PI, ID_INTEGRACAO_PI, DESCRICAO_PI, STATUS_PI, "
         "ID_REPRES_PADRAO_PI, COD_PRAZO_PADRAO_PI, COD_TAB_PRECO_PADRAO_PI, TOKEN_ACESSO_PI, "
         "SENHA_ACESSO_PI, ID_TRANSP_PADRAO_PI, FILIAL_PEDVENDA_PI, LOGISTIC_PI) VALUES (7, 4, "
         "'Loja Shein', 'A', 1, '30', 'T1', 'c', 's', 1, 1, 'x')",
         "INSERT INTO E_PERFIL_INTEGRACAO (ID_PI, ID_INTEGRACAO_PI, DESCRICAO_PI, STATUS_PI) "
         "VALUES "
         "(8, 3, 'Loja Incompleta', 'A')",
         "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('NORVIK_MP', "
         "'THREAD_INTERVALO', '0')"});
  }

  // The check runs before the new entry is added, so only earlier processes count. When one still
  // runs, Launch skips waiting for the database files to be released.
  QProcess& Start() {
    const bool outroRodando = std::any_of(running.begin(), running.end(), [](const auto& r) {
      return r->state() != QProcess::NotRunning;
    });
    running.push_back(std::make_unique<QProcess>());
    Launch(*running.back(), outroRodando);
    return *running.back();
  }

  // Ends the program with a termination signal; returns how long it took.
  qint64 Terminate(QProcess& p) {
    // Times the span from the signal to the end. A program that ignores the signal ends the wait
    // after 10000 ms and fails the expectation.
    QElapsedTimer t;
    t.start();
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(10000));
    return t.elapsed();
  }
};
}  // namespace

// At least three passes over profile 8 must show in both the order log and the update log before
// the program is ended.
TEST_F(Process, BothWorkersPassRepeatedlyAndTheProgramEndsAtOnce) {
  AddProfiles();
  QProcess& p = Start();
  // Stderr is appended to the failure message because a failed start reports there.
  ASSERT_TRUE(WaitFor([&] {
    return PedidoLog().count("Perfil: 8 - Loja Incompleta") >= 3 &&
           AtualizacaoLog().count("Perfil: 8 - Loja Incompleta") >= 3;
  })) << PedidoLog().toStdString()
      << Stderr(p);
  EXPECT_LT(Terminate(p), 5000);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  for (const QString& log : {PedidoLog(), AtualizacaoLog()}) {
    EXPECT_TRUE(log.contains("Perfil: 7 - Loja Shein"));
    // Either message is accepted for the incomplete profile 8, which lacks the price table and the
    // other defaults profile 7 has.
    EXPECT_TRUE(
        log.contains("O Integrador não foi definido para o Perfil selecionado.") ||
        log.contains("A Tabela de Preços padrão não foi definida para o Perfil selecionado."));
  }
  // "Totaliza Pedidos" and "Agendando envio" show that each worker went past the profile line into
  // later steps of its pass.
  EXPECT_TRUE(PedidoLog().contains("Totaliza Pedidos"));
  EXPECT_TRUE(AtualizacaoLog().contains("Agendando envio"));
}

TEST_F(Process, ASecondInstanceIsRefusedWithoutTouchingADatabase) {
  QProcess& first = Start();
  // The log store appearing shows the first instance has finished its start sequence.
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(dir.file("MonitorLog/log.db")); }));
  // The access database now points at a file that does not exist. A second run that reached a
  // database would report that instead of the refusal checked below.
  WriteIni(dir.file("nenhum.fdb"));  // a second run reaching a database would fail loudly
  // Start sees the first program running, so Launch does not wait for the database files, which
  // the first still holds.
  QProcess& second = Start();
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  // It says where the one running is.
  const QString erros = QString::fromUtf8(second.readAllStandardError());
  // The refusal must name the first program's process id exactly, as QProcess reports it.
  EXPECT_TRUE(erros.contains(
      QString("Erro: NorvikMonitor já está em execução! (processo %1)\n").arg(first.processId())))
      << erros.toStdString();
  // The refusal must leave the first program running.
  EXPECT_EQ(first.state(), QProcess::Running);
  Terminate(first);
}

TEST_F(Process, AMissingAccessDatabaseIsReportedAndEndsTheProgram) {
  // The access path names a file that does not exist. The program must end on its own with exit
  // code 0.
  WriteIni(dir.file("nenhum-acesso.fdb"));
  QProcess& p = Start();
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitCode(), 0);
  // The expected message ends in "\n\r", in that order.
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                  .contains("Conectar: Caminho do banco de Acesso não localizado.\n\r"));
}

TEST_F(Process, WithoutTheErpTheProgramStaysWithoutWorkers) {
  // The extra "CHAVE=9" line goes into the [BD-ZPX] section. The program must report that section
  // as unloadable.
  WriteIni(dir.file("acesso.fdb"), "CHAVE=9\r\n");
  QProcess& p = Start();
  QString erros;
  p.setReadChannel(QProcess::StandardError);
  // Stderr is read piece by piece. Each poll waits up to 100 ms and appends what came, so a
  // message split across reads is still matched.
  ASSERT_TRUE(WaitFor([&] {
    p.waitForReadyRead(100);
    erros += QString::fromUtf8(p.readAllStandardError());
    return erros.contains("NorvikMonitor: Falha ao carregar o arquivo de configurações: BD-ZPX");
  })) << erros.toStdString();
  // No log store and an empty update log show that neither worker started.
  EXPECT_EQ(p.state(), QProcess::Running);  // the tray and "Fechar" still work
  EXPECT_FALSE(QFile::exists(dir.file("MonitorLog/log.db")));
  EXPECT_TRUE(AtualizacaoLog().isEmpty());
  EXPECT_LT(Terminate(p), 5000);
}

TEST_F(Process, ADamagedLogStoreIsRecreatedAndOldLabelsCleared) {
  AddProfiles();  // a worker's first line shows the start sequence is through
  // 4500 bytes of text stand in the place of the log store, so it lacks the SQLite header.
  dir.write("MonitorLog/log.db", QByteArray("not a database ").repeated(300));
  // Both rows hold a label marked 'READY'. Order A was synchronised 40 days ago and B 10 days ago.
  // Only A's label is expected to be cleared, so the cutoff lies between 10 and 40 days.
  Erp(
      {"INSERT INTO E_PEDIDOS (ID_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE, DATA_SINC_PE, "
       "ETIQ_CONTEUDO_PE, ETIQ_STATUS_PE) VALUES (1, 7, 'A', DATEADD(-40 DAY TO "
       "CURRENT_TIMESTAMP), "
       "x'5E58415E585A', 'READY')",
       "INSERT INTO E_PEDIDOS (ID_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE, DATA_SINC_PE, "
       "ETIQ_CONTEUDO_PE, ETIQ_STATUS_PE) VALUES (2, 7, 'B', DATEADD(-10 DAY TO "
       "CURRENT_TIMESTAMP), "
       "x'5E58415E585A', 'READY')"});
  QProcess& p = Start();
  // The "LOG SQLITE: " line reports the damaged store. The "SQLite format 3" header then shows it
  // was recreated.
  ASSERT_TRUE(WaitFor([&] { return PedidoLog().contains("LOG SQLITE: "); }));
  ASSERT_TRUE(WaitFor([&] { return dir.read("MonitorLog/log.db").startsWith("SQLite format 3"); }));
  // The workers start after the labels are cleared.
  ASSERT_TRUE(WaitFor([&] { return PedidoLog().contains("Perfil: 8 - Loja Incompleta"); }));
  Terminate(p);
  EXPECT_TRUE(dir.read("MonitorLog/log.db").startsWith("SQLite format 3"));
  EXPECT_EQ(ErpValue("SELECT ETIQ_STATUS_PE FROM E_PEDIDOS WHERE ID_PE = 1"), "CLEARED");
  EXPECT_EQ(ErpValue("SELECT ETIQ_CONTEUDO_PE FROM E_PEDIDOS WHERE ID_PE = 1"), "<null>");
  EXPECT_EQ(ErpValue("SELECT ETIQ_STATUS_PE FROM E_PEDIDOS WHERE ID_PE = 2"), "READY");
}

TEST_F(Process, CommittedLogEntriesSurviveAKilledProgram) {
  AddProfiles();  // every pass logs an error entry for the incomplete profile
  QProcess& p = Start();
  // The count of entries committed so far, read beside the running program.
  auto entradas = [&] {
    int n = 0;
    {
      QSqlDatabase log = QSqlDatabase::addDatabase("QSQLITE", "conferir");
      log.setDatabaseName(dir.file("MonitorLog/log.db"));
      log.setConnectOptions("QSQLITE_OPEN_READONLY");
      if (log.open()) {
        QSqlQuery q(log);
        if (q.exec("SELECT count(*) FROM log") && q.next()) n = q.value(0).toInt();
      }
    }
    // The inner scope has already destroyed the QSqlDatabase handle, so the connection can be
    // removed without being in use.
    QSqlDatabase::removeDatabase("conferir");
    return n;
  };
  int vistas = 0;
  // `vistas` keeps the last count read, which is at least 3.
  ASSERT_TRUE(WaitFor([&] { return (vistas = entradas()) >= 3; }));
  p.kill();  // no chance to write or close anything
  ASSERT_TRUE(p.waitForFinished(10000));
  // After a kill, the store still holds at least the entries read before it, so those entries were
  // on disk.
  EXPECT_GE(entradas(), vistas);
}

TEST_F(Process, TerminationDuringAPauseEndsAtOnce) {
  AddProfiles();
  // An interval that is no number gives a 3-minute pause, announced by a
  // line as the pause begins.
  Erp({"UPDATE PARAM SET VALOR_PA = 'x' WHERE PARAM_PA = 'THREAD_INTERVALO'"});
  QProcess& p = Start();
  // The pause starts right after this line is logged. Both workers must be inside it before
  // termination.
  const QString pausa = "THREAD_INTERVALO inválido: 'x'; intervalo de 3 minutos.";
  ASSERT_TRUE(
      WaitFor([&] { return PedidoLog().contains(pausa) && AtualizacaoLog().contains(pausa); }));
  // Two seconds is far below the 3-minute pause, so the pause must be cut short.
  EXPECT_LT(Terminate(p), 2000);
  EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(Process, ALocatorThatNeverAnswersDoesNotStopTheStart) {
  AddProfiles();
  sim::Simulator locator;
  locator.Start();
  // The locator answers only after 8 s, with an empty list.
  locator.On("GET", "/services/rest/TAccessMethods/ListDatabases").Delay(8000).Reply(200, "[]");
  // Parametros.ini points the program's locator host at the simulator.
  dir.write("Parametros.ini",
            "[ZPXSERVER]\r\nHOST=" + QByteArray::fromStdString(locator.HostPort()) + "\r\n");
  QProcess& p = Start();
  // Exactly one request must reach the locator, and it must carry Basic authorization.
  ASSERT_TRUE(WaitFor([&] { return locator.Requests().size() == 1; }));
  const auto asked = locator.Requests()[0];
  EXPECT_EQ(asked.Header("Authorization").rfind("Basic ", 0), 0u);
  // Profile 8 must still be passed at least twice, and the program must keep running, despite the
  // slow answer.
  ASSERT_TRUE(WaitFor([&] { return PedidoLog().count("Perfil: 8 - Loja Incompleta") >= 2; }));
  EXPECT_EQ(p.state(), QProcess::Running);
  Terminate(p);
}

// Killed while an order waits for its pack, the program leaves nothing of
// that order; the next run stages it whole, once.
TEST_F(Process, AKillInTheMiddleOfAnOrderLeavesNothingOfIt) {
  const sim::TestCertificates certs =
      sim::GenerateTestCertificates(dir.file("certs").toStdString());
  sim::Simulator marketplace(certs.server_cert, certs.server_key);
  marketplace.Start();
  marketplace.AddAccount("cliente-ml", "segredo-ml", "998877");
  dir.write("NorvikMonitor.ini", test::IniSimulador(marketplace, certs.ca_cert));
  AddProfiles();
  // Profile 7 becomes integration 2 with the simulator account, and its DTALTER_PEDVENDA_PI is set
  // one day back. Profile 8 is removed, so only profile 7 is worked.
  Erp(
      {"UPDATE E_PERFIL_INTEGRACAO SET ID_INTEGRACAO_PI = 2, TOKEN_ACESSO_PI = 'cliente-ml', "
       "SENHA_ACESSO_PI = 'segredo-ml', DTALTER_PEDVENDA_PI = DATEADD(-1 DAY TO CURRENT_DATE) "
       "WHERE ID_PI = 7",
       "DELETE FROM E_PERFIL_INTEGRACAO WHERE ID_PI = 8"});
  // Each run resets the simulator. The search returns order 1 in pack 900. Order 1 has items A (1
  // unit) and B (2 units), both at 10 each. The pack answer waits packDelayMs.
  auto script = [&](int packDelayMs) {
    marketplace.Reset();
    marketplace.On("GET", "/ml/orders/search")
        .Reply(
            200,
            R"({"display":"complete","results":[{"id":1,"pack_id":900,"shipping":{"id":null},"order_items":[]}]})");
    marketplace.On("GET", "/ml/orders/1")
        .Reply(
            200,
            R"({"id":1,"date_created":"2026-12-11T09:00:00Z","status":"paid","total_amount":30,"buyer":{"id":5},)"
            R"("order_items":[{"item":{"id":"A"},"quantity":1,"unit_price":10,"full_unit_price":10},)"
            R"({"item":{"id":"B"},"quantity":2,"unit_price":10,"full_unit_price":10}]})");
    marketplace.On("GET", "/ml/packs/900")
        .Delay(packDelayMs)
        .Reply(200, R"({"id":900,"orders":[{"id":1}]})");
  };

  // The pack answer is held for 60 s. The program is killed as soon as it asks for the pack, with
  // the order still in progress.
  script(60000);
  QProcess& first = Start();
  ASSERT_TRUE(WaitFor([&] { return !marketplace.RequestsTo("/ml/packs/900").empty(); }))
      << PedidoLog().toStdString();
  first.kill();
  ASSERT_TRUE(first.waitForFinished(10000));
  // No staged row may remain from the killed run.
  EXPECT_EQ(ErpValue("SELECT COUNT(*) FROM E_PEDIDOS"), "0");

  // With no delay, the second run stages one order under the pack number 900, with two item rows.
  script(0);
  QProcess& second = Start();
  ASSERT_TRUE(WaitFor([&] { return PedidoLog().contains("Importar Pedidos - FIM"); }))
      << PedidoLog().toStdString();
  Terminate(second);
  EXPECT_EQ(ErpValue("SELECT COUNT(*) FROM E_PEDIDOS"), "1");
  EXPECT_EQ(ErpValue("SELECT COUNT(*) FROM E_PEDIDOS_ITENS I JOIN E_PEDIDOS P ON P.ID_PE = "
                     "I.ID_PEDIDOS_PI WHERE P.NUM_PEDIDO_PE = '900'"),
            "2");
}

// Killed at random moments of passes over the five demo profiles, then run
// once cleanly, the program leaves every staged order with exactly one sales
// order (with lines) or one outcome marker, and no sales order that no staged
// order holds. Each run finds new staged orders of the four marketplaces whose
// conversion the test can feed (Shopee, TikTok Shop and Shein on the gateway,
// SkyHub from its stored document); the demo's Mercado Livre orders are
// imported and converted by the same runs.
TEST_F(Process, KillsDuringConversionLeaveEachOrderConvertedExactlyOnce) {
  QFile::remove(dir.file("erp.fdb"));
  // The demo database replaces the fresh one from SetUp.
  test::CopyDemoErpDatabase(dir.file("erp.fdb"));
  const sim::TestCertificates certs =
      sim::GenerateTestCertificates(dir.file("certs").toStdString());
  sim::Simulator marketplace(certs.server_cert, certs.server_key);
  sim::AddDemoMarketplaces(marketplace);
  // The three order services share one path prefix next to the demo marketplaces.
  auto shopee = std::make_shared<sim::ShopeeOrderService>(marketplace.Tokens());
  for (const sim::ShopeeOrder& o : sim::DemoShopeeOrders()) shopee->Put(o);
  marketplace.AddService("/zivazivu/index.php/", shopee);
  auto tiktok = std::make_shared<sim::TiktokOrderService>(marketplace.Tokens());
  for (const sim::TiktokOrder& o : sim::DemoTiktokOrders()) tiktok->Put(o);
  marketplace.AddService("/zivazivu/index.php/", tiktok);
  auto shein = std::make_shared<sim::SheinOrderService>(marketplace.Tokens());
  for (const sim::SheinOrder& o : sim::DemoSheinOrders()) shein->Put(o);
  marketplace.AddService("/zivazivu/index.php/", shein);
  marketplace.Start();
  dir.write("NorvikMonitor.ini", test::IniSimulador(marketplace, certs.ca_cert));
  Erp(
      {"UPDATE OR INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES "
       "('NORVIK_MP', 'THREAD_INTERVALO', '0') MATCHING (GRUPO_PA, PARAM_PA)"});

  // Each run stages per marketplace one order to convert, one with an unknown
  // SKU and, on the gateway, one cancelled; what each must end as is kept.
  std::map<QString, QString> esperado;  // staged number -> "EC", "SKUINV" or "CANCELAD"
  // Staged row ids start at 7001, because the id is incremented before it is used.
  int id = 7000;
  QStringList staging;
  // Appends an insert that uses `perfil` both as integration and as profile. The original document
  // is NULL unless one is given. The outcome expected for the number is recorded.
  const auto estagiar = [&](int perfil, const std::string& numero, const QString& fim,
                            const QString& documento = QString()) {
    staging << QString(
                   "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
                   "NUM_PEDIDO_PE, CNPJ_CPF_CLI_PE, CONTEUDO_ORIG_PE, DATA_SINC_PE) VALUES "
                   "(%1, %2, %2, '%3', '39053344705', %4, CURRENT_TIMESTAMP)")
                   .arg(++id)
                   .arg(perfil)
                   .arg(QString::fromStdString(numero))
                   .arg(documento.isEmpty() ? QStringLiteral("NULL") : "'" + documento + "'");
    esperado[QString::fromStdString(numero)] = fim;
  };
  // A SkyHub order document with one item of quantity 1 at 50. Its SKU decides whether conversion
  // can succeed.
  const auto skyhub = [](const std::string& codigo, const char* sku) {
    return QString::fromUtf8(R"({"code":")") + QString::fromStdString(codigo) +
           R"(","placed_at":"2024-07-25T10:00:00-03:00","estimated_delivery":null,)"
           R"("total_ordered":50,"discount":0,"shipping_cost":0,)"
           R"("customer":{"name":"Comprador Novo","vat_number":"39053344705","email":"c@x.com"},)"
           R"("billing_address":{"street":"Rua A","number":"1","city":"Curitiba","region":"PR",)"
           R"("postcode":"80000000","neighborhood":"Centro","complement":null,"phone":"41"},)"
           R"("shipping_address":{"street":"Rua B","number":"2","city":"Curitiba","region":"PR",)"
           R"("postcode":"80000001","neighborhood":"Batel","complement":null},"items":[{"id":")" +
           sku + R"(","qty":1,"special_price":50,"original_price":50}]})";
  };
  int rodada = 0;
  // Round n stages, per outcome, one order each for Shopee (profile 3), TikTok Shop (5) and Shein
  // (4). SkyHub (1) gets the EC and SKUINV outcomes only, giving 11 orders. Round 0, for example,
  // gives CRS0EC, CRT0SKUINV and CRH0CANCELAD. Twenty rounds give 220 numbers.
  const auto novaRodada = [&] {
    staging.clear();
    const std::string n = std::to_string(rodada++);
    for (const char* fim : {"EC", "SKUINV", "CANCELAD"}) {
      const std::string sufixo = n + fim;
      sim::ShopeeOrder o;
      o.order_sn = "CRS" + sufixo;
      o.items = {{8102, "BOLSA", "190000000001", "BOLSA-PRETA", 1, 50, 45}};
      // A model no listing knows, whose SKU no stock item has.
      if (fim == std::string("SKUINV")) o.items = {{9, "X", "", "NAO-EXISTE", 1, 10, 10}};
      if (fim == std::string("CANCELAD")) o.status = "CANCELLED";
      shopee->Put(o);
      estagiar(3, o.order_sn, fim);

      sim::TiktokOrder t;
      t.id = "CRT" + sufixo;
      t.items = {{"L1", "1729582718312380456", "2729382476852921777",
                  fim == std::string("SKUINV") ? "NAO-EXISTE" : "BOLSA-PRETA", "50", "45.50"}};
      if (fim == std::string("CANCELAD")) {
        t.status = "CANCELLED";
        t.cancel_reason = "Desistência";
      }
      tiktok->Put(t);
      estagiar(5, t.id, fim);

      sim::SheinOrder h;
      h.orderNo = "CRH" + sufixo;
      h.items = {{"sz2", "1002", "I5f0k2m9q4",
                  fim == std::string("SKUINV") ? "NAO-EXISTE" : "BOLSA-PRETA", 89.5}};
      if (fim == std::string("CANCELAD")) {
        h.status = sim::SheinOrderService::kCancelled;
        h.cancel_reason = "Desistência";
      }
      shein->Put(h);
      estagiar(4, h.orderNo, fim);

      if (fim != std::string("CANCELAD")) {
        const std::string codigo = "CRK" + sufixo;
        estagiar(1, codigo, fim,
                 skyhub(codigo, fim == std::string("SKUINV") ? "LOJNAO-EXISTE" : "LOJCAN-CER-350"));
      }
    }
    // All of the round's rows are inserted before the program starts, while no program holds the
    // ERP.
    Erp(staging);
  };

  std::random_device semente;
  const unsigned seed = semente();
  // The seed is traced so that a failure shows which kill moments were drawn.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 aleatorio(seed);
  std::uniform_int_distribution<int> momento(0, 2500);
  constexpr int kMortes = 20;
  for (int i = 0; i < kMortes; ++i) {
    novaRodada();
    // Each run is killed 0 to 2500 ms after it logs one more "Gravar Pedidos ECommerce" line than
    // before it started.
    const int antes = PedidoLog().count("Gravar Pedidos ECommerce");
    QProcess& p = Start();
    ASSERT_TRUE(
        WaitFor([&] { return PedidoLog().count("Gravar Pedidos ECommerce") > antes; }, 120000))
        << "run " << i << ": " << Stderr(p) << PedidoLog().right(3000).toStdString();
    QThread::msleep(momento(aleatorio));
    p.kill();
    ASSERT_TRUE(p.waitForFinished(10000));
  }

  // The clean run: its first pass converts what is left, the second finds
  // nothing more to do.
  const int passadas = PedidoLog().count("Importar Pedidos - FIM");
  QProcess& limpa = Start();
  // Ten more end-of-import lines means two passes over each of the five demo profiles.
  ASSERT_TRUE(WaitFor(
      [&] { return PedidoLog().count("Importar Pedidos - FIM") >= passadas + 2 * 5; }, 300000))
      << Stderr(limpa) << PedidoLog().right(5000).toStdString();
  Terminate(limpa);

  // Every staged order of the runs ends as its state asks, once.
  for (const auto& [numero, fim] : esperado) {
    SCOPED_TRACE(numero.toStdString());
    // LIST joins one value per row with that number, using 'aberto' where no sales order is named.
    // A doubled row would give "SKUINV,SKUINV" and fail. For EC, only the prefix of the sales
    // order number is compared.
    const QString resultado = ErpValue(
        "SELECT LIST(COALESCE(NUM_PEDVENDA_PE, 'aberto')) FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = '" +
        numero + "'");
    EXPECT_EQ(fim == "EC" ? resultado.left(2) : resultado, fim);
  }
  // No staged order of the runs lost or doubled.
  EXPECT_EQ(ErpValue("SELECT COUNT(*) FROM E_PEDIDOS WHERE NUM_PEDIDO_PE STARTING WITH 'CR'"),
            QString::number(esperado.size()));
  // One sales order per converted order, the one its staged row names.
  EXPECT_EQ(ErpValue("SELECT COUNT(*) FROM E_PEDIDOS E WHERE (SELECT COUNT(*) FROM PEDVENDA P "
                     "WHERE P.NUMPEDCLI_PV = E.NUM_PEDIDO_PE) <> IIF(E.NUM_PEDVENDA_PE "
                     "STARTING WITH 'EC', 1, 0)"),
            "0");
  // Sales orders created by the five marketplace users must each be named by a staged row and have
  // at least one line in ITENSPV.
  const QString marketplaces = "('SHOPEE', 'TIKTOK', 'SHEIN', 'ML', 'SKYHUB')";
  EXPECT_EQ(ErpValue("SELECT COUNT(*) FROM PEDVENDA P WHERE P.USUARIO_INC_PV IN " + marketplaces +
                     " AND NOT EXISTS (SELECT 1 FROM E_PEDIDOS E WHERE E.NUM_PEDVENDA_PE = "
                     "P.NUM_PV)"),
            "0");
  EXPECT_EQ(ErpValue("SELECT COUNT(*) FROM PEDVENDA P WHERE P.USUARIO_INC_PV IN " + marketplaces +
                     " AND NOT EXISTS (SELECT 1 FROM ITENSPV I WHERE I.PEDIDO_IT = P.NUM_PV)"),
            "0");
  // Every marketplace converted orders in these runs, Mercado Livre's demo orders included.
  EXPECT_EQ(ErpValue("SELECT COUNT(DISTINCT USUARIO_INC_PV) FROM PEDVENDA WHERE USUARIO_INC_PV "
                     "IN " +
                     marketplaces),
            "5");
}
