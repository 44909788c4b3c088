// Both workers as real threads on an embedded development database (and, for
// a server restart, on a real server of the test's own): their passes,
// steps, guards, error counts and reconnection, with the engine's
// marketplace operations recorded instead of run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>
#include <mutex>

#include "common/error.h"
#include "config/erp_parameters.h"
#include "log/notificacoes.h"
#include "private_firebird_server.h"
#include "support/engine_fixture.h"
#include "support/espera.h"
#include "support/relogio_manual.h"
#include "workers/thread_atualizacao.h"
#include "workers/thread_pedido.h"

using namespace norvik;

namespace {
class Workers : public test::EngineFixture {
 protected:
  TFilaNotificacao fila;
  std::mutex mutex;
  QStringList calls;  // "operation perfil"

  void SetUp() override {
    EngineFixture::SetUp();
    SetFilaNotificacao(&fila);
    SetParametroMP("THREAD_INTERVALO", "1");
    InsertProfile(7, itShopee, {{"ENVIAR_NFE_PI", "N"}});
    InsertProfile(8, itShopee, {{"TOKEN_ACESSO_PI", QVariant()}});  // invalid
  }
  void TearDown() override {
    SetFilaNotificacao(nullptr);
    EngineFixture::TearDown();
  }

  // Records each operation; fail names operations that raise instead.
  void Record(TThreadMP& worker, QStringList fail = {},
              std::function<void(TThreadMP&, const QString&)> also = {}) {
    worker.FConexaoParams = {"", dir.file("erp.fdb"), "", "", "SYSDBA", ""};
    worker.FExecutarOperacao = [this, &worker, fail, also](TOperacao operacao, TDataSet& pedidos) {
      const QString op = NomeOperacao(operacao);
      {
        std::lock_guard lock(mutex);
        calls << op + " " + QString::number(worker.Integracao().PerfilIntegracao()) + " " +
                     QString::number(pedidos.RecordCount());
      }
      if (also) also(worker, op);
      if (fail.contains(op)) throw Erro("falha em " + op);
    };
  }

  QStringList Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }

  QStringList Lines(const QString& file) {
    test::DrainMainThread();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(file)))
                                   .split("\r\n", Qt::SkipEmptyParts))
      lines << line.mid(20);
    return lines;
  }

  // Runs the main thread's queue until the file holds the line.
  bool WaitForLine(const QString& file, const QString& line, int ms = 20000) {
    return test::EsperarAte([&] { return Lines(file).contains(line); },
                            std::chrono::milliseconds(ms));
  }

  // Stops the worker and returns how long it took.
  qint64 Stop(TThreadMP& worker) {
    QElapsedTimer t;
    t.start();
    worker.Parar();
    while (!worker.wait(10)) QCoreApplication::processEvents();
    test::DrainMainThread();
    return t.elapsed();
  }
};
}  // namespace

TEST_F(Workers, TheOrderWorkerImportsConvertsCountsAndTotals) {
  InsertPedido(1, 7, itShopee);                                 // staged, not converted
  InsertPedido(2, 7, itShopee, {{"NUM_PEDVENDA_PE", "FULL"}});  // imported with error
  const QString log = dir.file("MonitorLog/pedido.log");
  TThreadPedido worker(log);
  Record(worker, {}, [](TThreadMP& w, const QString& op) {
    if (op == "ImportarPedidosECommerce")
      w.Integracao().AddLog(TOperacaoLog::ImportarPedido, "X1", TTipoLog::Erro, "recusado");
  });
  worker.start();
  ASSERT_TRUE(WaitForLine(log, "Perfil: 8 - Perfil 8"));
  ASSERT_TRUE(WaitForLine(log, "O Token de Acesso não foi definido para o Perfil selecionado."));
  EXPECT_LT(Stop(worker), 2000);  // the pause is cut short

  EXPECT_EQ(Calls(), (QStringList{"ImportarPedidosECommerce 7 1", "GravarPedidosECommerce 7 1"}));
  QStringList lines = Lines(log);
  for (QString& l : lines)
    if (l.startsWith("Tempo: ")) l = "Tempo: " + QString(l.size() - 7, '#');
  const QStringList expected{"Perfil: 7 - Perfil 7",
                             "",
                             "Importando Pedidos",
                             "Importar Pedidos - FIM " + QString(48, '-'),
                             "Tempo: ############",
                             "",
                             "",
                             "Totaliza Erros: Importar Pedido",
                             "Totaliza Erros: Gravar Pedido",
                             "Totaliza Erros: Atualizar Estoque",
                             "Totaliza Pedidos",
                             "Perfil: 8 - Perfil 8",
                             "O Token de Acesso não foi definido para o Perfil selecionado.",
                             ""};
  EXPECT_EQ(lines, expected);

  ASSERT_EQ(fila.Tamanho(), 2u);
  const TNotificacao erro = *fila.Retirar();
  EXPECT_EQ(erro.Titulo, "Perfil 7");
  EXPECT_EQ(erro.Menssagem, "Erro ao Importar Pedido. Verifique o Log para ver o motivo.");
  EXPECT_EQ(erro.Tipo, tnErro);
  const TNotificacao totais = *fila.Retirar();
  EXPECT_EQ(totais.Tipo, tnMensagem);
  EXPECT_TRUE(totais.Menssagem.contains("- Pedidos importados com erro: 1"));
}

TEST_F(Workers, WithoutNotificationsTheOrderWorkerCountsNothing) {
  SetParametroMP("EXIBIR_NOTIFICACOES", "N");
  Exec("UPDATE E_PERFIL_INTEGRACAO SET STATUS_PI = 'I' WHERE ID_PI = 8");
  const QString log = dir.file("MonitorLog/pedido.log");
  TThreadPedido worker(log);
  Record(worker, {}, [](TThreadMP& w, const QString&) {
    w.Integracao().AddLog(TOperacaoLog::ImportarPedido, "X1", TTipoLog::Erro, "recusado");
  });
  worker.start();
  ASSERT_TRUE(WaitForLine(log, "Totaliza Pedidos"));
  Stop(worker);
  EXPECT_FALSE(Lines(log).join('\n').contains("Totaliza Erros"));
  EXPECT_EQ(Calls(), QStringList{"ImportarPedidosECommerce 7 0"});  // nothing left to convert
  EXPECT_TRUE(fila.Vazia());
}

TEST_F(Workers, AnErrorEndsThePassAndTheNextProfilesWait) {
  Exec("UPDATE E_PERFIL_INTEGRACAO SET TOKEN_ACESSO_PI = 'c8' WHERE ID_PI = 8");
  InsertProfile(9, itShopee);
  const QString log = dir.file("MonitorLog/pedido.log");
  TThreadPedido worker(log);
  Record(worker, {}, [](TThreadMP& w, const QString&) {
    if (w.Integracao().PerfilIntegracao() == 8) throw Erro("gateway fora do ar");
  });
  worker.start();
  ASSERT_TRUE(WaitForLine(log, "Erro: gateway fora do ar"));
  Stop(worker);
  EXPECT_EQ(Calls(), (QStringList{"ImportarPedidosECommerce 7 0", "ImportarPedidosECommerce 8 0"}));
  EXPECT_FALSE(Lines(log).join('\n').contains("Perfil: 9"));
}

TEST_F(Workers, TheFulfilmentWorkerGuardsEachStep) {
  // A converted order with a stored label and no content: selected by the
  // tracking update and the shipment scheduling.
  InsertPedido(1, 7, itShopee,
               {{"NUM_PEDVENDA_PE", "EC000001"},
                {"ETIQ_STATUS_PE", "READY"},
                {"STATUS_ECOMMERCE_PE", "READY_TO_SHIP"}});
  InsertItemPedidoVenda("EC000001");
  InsertProfile(9, itShein, {{"ENVIAR_NFE_PI", "N"}});
  const QString log = dir.file("MonitorLog/atualizacao.log");
  TThreadAtualizacao worker(log);
  Record(worker, {"AtualizarRastreioECommerce"}, [](TThreadMP& w, const QString& op) {
    if (op == "AgendarEnvioEcommerce")
      w.Integracao().AddLog(TOperacaoLog::AgendarEnvio, "1", TTipoLog::Erro, "recusado");
  });
  worker.start();
  ASSERT_TRUE(WaitForLine(log, "Perfil: 9 - Perfil 9"));
  ASSERT_TRUE(test::EsperarAte([&] { return Lines(log).count("Atualizando as devoluções") == 2; }));
  Stop(worker);

  // The failing tracking update doesn't stop the scheduling nor the
  // returns, which run for every valid profile.
  EXPECT_EQ(Calls(), (QStringList{"AtualizarRastreioECommerce 7 1", "AgendarEnvioEcommerce 7 1",
                                  "AtualizarDevolucoesECommerce 7 0",
                                  "AtualizarDevolucoesECommerce 9 0"}));
  const QStringList lines = Lines(log);
  const QStringList perfil7 = lines.mid(0, lines.indexOf("Perfil: 8 - Perfil 8"));
  const QStringList expected{"Perfil: 7 - Perfil 7",
                             "",
                             "Enviando dados de NFe",
                             "",
                             "ExibirNotificacoes",
                             "fdQryErrosLog",
                             "Gerando os códigos de rastreio",
                             "",
                             "ExibirNotificacoes",
                             "fdQryErrosLog",
                             "Atualizando os rastreios",
                             "Erro: falha em AtualizarRastreioECommerce",
                             "",
                             "ExibirNotificacoes",
                             "fdQryErrosLog",
                             "Agendando envio",
                             "",
                             "ExibirNotificacoes",
                             "fdQryErrosLog",
                             "Atualizando as devoluções",
                             "",
                             "ExibirNotificacoes",
                             "fdQryErrosLog"};
  EXPECT_EQ(perfil7, expected);
  // What ended the step is the step's error entry.
  EXPECT_TRUE(Entries().contains("7|Atualizar Rastreio||E|falha em AtualizarRastreioECommerce"));
  // Each profile counts its own errors: profile 9's steps, in the same
  // second, raise nothing for profile 7's errors.
  QStringList mensagens;
  while (fila.Tamanho() > 0) {
    const TNotificacao n = *fila.Retirar();
    EXPECT_EQ(n.Titulo, "Perfil 7");
    mensagens << n.Menssagem;
  }
  EXPECT_EQ(mensagens,
            (QStringList{"Erro ao Atualizar Rastreio. Verifique o Log para ver o motivo.",
                         "Erro ao Agendar Envio. Verifique o Log para ver o motivo."}));
}

TEST_F(Workers, IntervalValues) {
  struct Case {
    QVariant valor;
    int minutos;
    bool logged;
  } cases[] = {{"5", 5, false},  {"0", 0, false}, {QVariant(), 3, false},
               {"abc", 3, true}, {"-2", 3, true}, {"1.5", 3, true}};
  TThreadPedido worker(dir.file("MonitorLog/intervalo.log"));
  worker.FConexaoParams = {"", dir.file("erp.fdb"), "", "", "SYSDBA", ""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.valor.toString().toStdString());
    Exec("DELETE FROM PARAM WHERE PARAM_PA = 'THREAD_INTERVALO'");
    if (c.valor.isValid()) SetParametroMP("THREAD_INTERVALO", c.valor.toString());
    dir.write("MonitorLog/intervalo.log", "");
    EXPECT_EQ(worker.IntervaloMinutos(), c.minutos);
    EXPECT_EQ(!Lines(dir.file("MonitorLog/intervalo.log")).isEmpty(), c.logged);
  }
  CloseConnection("fdConnSincPed");
}

TEST_F(Workers, BothWorkersPassRepeatedlyAndStopPromptly) {
  SetParametroMP("THREAD_INTERVALO", "0");  // passes back to back
  TThreadPedido pedido(dir.file("MonitorLog/pedido.log"));
  TThreadAtualizacao atualizacao(dir.file("MonitorLog/atualizacao.log"));
  Record(pedido);
  Record(atualizacao);
  pedido.start();
  atualizacao.start();
  auto passes = [&](const QString& file) { return Lines(file).count("Perfil: 8 - Perfil 8"); };
  test::EsperarAte([&] {
    return passes(dir.file("MonitorLog/pedido.log")) >= 3 &&
           passes(dir.file("MonitorLog/atualizacao.log")) >= 3;
  });
  EXPECT_GE(passes(dir.file("MonitorLog/pedido.log")), 3);
  EXPECT_GE(passes(dir.file("MonitorLog/atualizacao.log")), 3);
  EXPECT_LT(Stop(pedido) + Stop(atualizacao), 5000);
  const QString messages = Lines(dir.file("MonitorLog/atualizacao.log")).join('\n');
  EXPECT_TRUE(messages.contains("O Token de Acesso não foi definido para o Perfil selecionado."));
}

TEST_F(Workers, AWorkerReconnectsAfterThePassARestartOfTheServerFailed) {
  // A real server of this test's own, that goes away in the middle of a pass
  // and comes back: the worker's attachment still reports itself open, so
  // only a fresh connection after the failed pass gets it working again.
  test::PrivateFirebirdServer server;
  if (!server.Unavailable().isEmpty()) GTEST_SKIP() << server.Unavailable().toStdString();
  if (test::RemoteServerPassword().isEmpty())
    GTEST_SKIP() << "no SYSDBA password of the server (NORVIK_TEST_FB_PASSWORD)";
  SetParametroMP("THREAD_INTERVALO", "0");
  // The server opens the database file: this process lets it go first.
  engine->FConnection = QSqlDatabase();
  db = QSqlDatabase();
  CloseConnection(ErpConnections::kConZPX);
  ASSERT_TRUE(server.Start()) << server.Log().toStdString();

  const QString log = dir.file("MonitorLog/pedido.log");
  TThreadPedido worker(log);
  worker.FConexaoParams = {"",       dir.file("erp.fdb"),         server.Host(), server.Port(),
                           "SYSDBA", test::RemoteServerPassword()};
  // The program's main connection goes to the same server, and breaks with it.
  OpenFirebird(ErpConnections::kConZPX, worker.FConexaoParams);
  std::atomic<int> importacoes{0};
  std::atomic<bool> reiniciado{false};
  worker.FExecutarOperacao = [&](TOperacao op, TDataSet&) {
    if (op != TOperacao::ImportarPedidos) return;
    // In the first pass the server restarts under the worker's feet.
    if (importacoes++ == 0) {
      server.Stop();
      reiniciado = server.Start();
    }
  };
  worker.start();
  const bool passouDeNovo = WaitForLine(log, "Totaliza Pedidos", 60000);
  Stop(worker);
  server.Stop();

  ASSERT_TRUE(reiniciado) << server.Log().toStdString();
  const QStringList lines = Lines(log);
  EXPECT_TRUE(passouDeNovo) << lines.join('\n').toStdString();
  // The pass the restart hit failed and was logged; the next one got
  // through on a fresh attachment.
  EXPECT_GE(importacoes.load(), 2);
  EXPECT_FALSE(lines.filter(QRegularExpression("^Erro: ")).isEmpty())
      << lines.join('\n').toStdString();
}

// The returns step runs when an hour has passed since it last ran, on the
// worker's clock: with passes every 30 minutes it runs at the first pass and
// again at the fourth (90 minutes on), not at the third (60 minutes on).
TEST_F(Workers, TheReturnsStepRunsAgainOnlyAfterAnHour) {
  SetParametroMP("THREAD_INTERVALO", "30");
  const QString log = dir.file("MonitorLog/atualizacao.log");
  test::RelogioManual relogio;
  const QDateTime inicio = relogio.Hora;
  TThreadAtualizacao worker(log);
  worker.UsarRelogio(relogio);
  relogio.PararAposEsperas = 4;    // passes at 0, 30, 60 and 90 minutes
  std::vector<qint64> devolucoes;  // minutes from the start; written by the worker only
  Record(worker, {}, [&](TThreadMP&, const QString& op) {
    if (op == "AtualizarDevolucoesECommerce")
      devolucoes.push_back(inicio.secsTo(relogio.Hora) / 60);
  });
  worker.start();
  // The worker asks the main thread for parameters: serve it until it ends.
  QElapsedTimer t;
  t.start();
  while (!worker.wait(10) && t.elapsed() < 60000) QCoreApplication::processEvents();
  ASSERT_TRUE(worker.isFinished());
  test::DrainMainThread();
  EXPECT_EQ(devolucoes, (std::vector<qint64>{0, 90}));
  // Every pause was a wait on the clock: no time really passed.
  EXPECT_EQ(relogio.Esperas, (std::vector<qint64>(4, 30 * 60 * 1000)));
}

// A profile's pass that used up its time (a peer that stalled) leaves the
// operations still to run for the next pass, and says so in its log.
TEST_F(Workers, APassPastItsTimeLeavesTheRestForTheNextPass) {
  InsertPedido(1, 7, itShopee);  // staged, not converted: the conversion would run
  const QString log = dir.file("MonitorLog/pedido.log");
  test::RelogioManual relogio;
  TThreadPedido worker(log);
  worker.UsarRelogio(relogio);
  relogio.PararAposEsperas = 0;  // one pass
  Record(worker, {}, [&](TThreadMP&, const QString& op) {
    if (op == "ImportarPedidosECommerce") relogio.Hora = relogio.Hora.addSecs(600);
  });
  worker.start();
  QElapsedTimer t;
  t.start();
  while (!worker.wait(10) && t.elapsed() < 60000) QCoreApplication::processEvents();
  ASSERT_TRUE(worker.isFinished());
  EXPECT_EQ(Calls(), (QStringList{"ImportarPedidosECommerce 7 1"}));
  EXPECT_TRUE(Lines(log).contains(
      "Tempo da execução do perfil esgotado ([HTTP] LIMITE_PERFIL = 600 s): o que falta fica para "
      "a próxima execução. GravarPedidosECommerce não executado."))
      << Lines(log).join('\n').toStdString();
}

// A stop request ends the pause at once and the worker ends.
TEST_F(Workers, AStopRequestEndsThePause) {
  SetParametroMP("THREAD_INTERVALO", "600");
  const QString log = dir.file("MonitorLog/pedido.log");
  TThreadPedido worker(log);
  Record(worker);
  worker.start();
  ASSERT_TRUE(WaitForLine(log, "Totaliza Pedidos"));
  EXPECT_LT(Stop(worker), 20000);  // not the ten hours of the pause
}
