// Idle passes of the order worker over 20 profiles (the five demo profiles
// and three copies of each) on an embedded demo database, against the
// simulator over HTTPS on loopback. A first pass, not timed, imports the demo
// orders; each timed pass then finds nothing new. The worker pauses
// THREAD_INTERVALO (3 minutes) on a clock of the benchmark's between passes,
// so tokens expire as they would. The counters give the requests and the
// token requests per idle pass, the connections they came on, and the
// requests of the first pass (every token asked for: what each pass cost while
// the tokens were not kept).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <set>

#include "banco_demo.h"
#include "common/sql.h"
#include "config/deploy_settings.h"
#include "config/erp_connections.h"
#include "config/firebird.h"
#include "demo_marketplaces.h"
#include "platform/app_dir.h"
#include "simulator.h"
#include "support/ini_simulador.h"
#include "test_certs.h"
#include "token_service.h"
#include "workers/thread_pedido.h"

using namespace norvik;

namespace {

constexpr int kPerfis = 20;

// The worker's clock: each pause (the end of a pass) waits until the
// benchmark lets the next pass go, then the time moves on by the pause.
class RelogioDePassagens : public TRelogio {
 public:
  QDateTime Agora() const override {
    std::lock_guard lock(mutex_);
    return hora_;
  }
  bool EsperarAte(const QDateTime& quando) override {
    std::unique_lock lock(mutex_);
    ++pausas_;
    mudou_.notify_all();
    mudou_.wait(lock, [&] { return liberadas_ >= pausas_ || encerrado_; });
    if (encerrado_) return false;
    if (quando > hora_) hora_ = quando;
    return true;
  }
  int Pausas() const {
    std::lock_guard lock(mutex_);
    return pausas_;
  }
  void Liberar() {
    std::lock_guard lock(mutex_);
    ++liberadas_;
    mudou_.notify_all();
  }
  void Encerrar() {
    std::lock_guard lock(mutex_);
    encerrado_ = true;
    mudou_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable mudou_;
  QDateTime hora_ = QDateTime::currentDateTime();
  int pausas_ = 0;
  int liberadas_ = 0;
  bool encerrado_ = false;
};

// The connections the requests came on.
size_t Conexoes(const sim::Simulator& simulador) {
  std::set<int> portas;
  for (const sim::RecordedRequest& r : simulador.Requests()) portas.insert(r.remote_port);
  return portas.size();
}

size_t PedidosDeToken(const sim::Simulator& simulador) {
  size_t n = 0;
  for (std::string_view caminho :
       {sim::TokenService::kTokenPath, sim::TokenService::kVariablesPath,
        sim::TokenService::kAccessTokenPath})
    n += simulador.RequestsTo(caminho).size();
  return n;
}

struct Cenario {
  QTemporaryDir dir;
  std::unique_ptr<sim::Simulator> simulador;
  std::unique_ptr<DeploySettingsScope> configuracao;
  QSqlDatabase db;
  RelogioDePassagens relogio;
  std::unique_ptr<TThreadPedido> worker;
  size_t requisicoesPrimeira = 0, tokensPrimeira = 0;

  // What the engine writes beside the program (the totals' "SQL") goes to
  // the benchmark's folder.
  const QString pastaPrograma = AppDir();

  Cenario() {
    SetAppDir(dir.path());
    // The main connection: the engine reads the ERP parameters on it.
    db = bench::CriarBancoDemo(dir.path(), ErpConnections::kConZPX);
    // Three copies of each demo profile, on the same accounts.
    const QString colunas =
        "ID_INTEGRACAO_PI, DTALTER_PEDVENDA_PI, DATA_ULT_SINC_PRODUTOS_PI, NIVEIS_ENVIO_PROD_PI, "
        "ID_REPRES_PADRAO_PI, COD_PRAZO_PADRAO_PI, COD_TAB_PRECO_PADRAO_PI, TOKEN_ACESSO_PI, "
        "SENHA_ACESSO_PI, STATUS_PI, ID_TRANSP_PADRAO_PI, FILIAL_PEDVENDA_PI, "
        "DT_ULT_SINC_PAGAMENTO_PI, CONTA_PI, LOGISTIC_PI, DT_ULT_SINC_DEVOLUCOES_PI, "
        "ENVIAR_NFE_PI, DESCTO_N_DESTAC_NF_PI, GRUPO_PERFIL_PI, INC_ESTOQUE_PADRAO_PI, "
        "DTALTER_PEDVENDA_CANC_PI, TIPO_FRETE_PADRAO_PI, ETIQ_TIPO_PI";
    for (int copia = 1; copia * 5 < kPerfis; ++copia)
      ExecSql(db, "INSERT INTO E_PERFIL_INTEGRACAO (ID_PI, DESCRICAO_PI, " + colunas +
                      ") SELECT ID_PI + " + QString::number(copia * 5) + ", DESCRICAO_PI || ' " +
                      QString::number(copia) + "', " + colunas +
                      " FROM E_PERFIL_INTEGRACAO WHERE ID_PI <= 5");
    ExecSql(db, "UPDATE PARAM SET VALOR_PA = '3' WHERE GRUPO_PA = 'NORVIK_MP' AND "
                "PARAM_PA = 'THREAD_INTERVALO'");
    const QString caminho = db.databaseName();

    const auto certs = sim::GenerateTestCertificates(dir.filePath("certs").toStdString());
    simulador = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    simulador->SetKeepAliveTimeout(60);  // as long as real servers keep an idle connection
    sim::AddDemoMarketplaces(*simulador);
    simulador->Start();
    configuracao =
        std::make_unique<DeploySettingsScope>(test::IniSimulador(*simulador, certs.ca_cert));

    worker = std::make_unique<TThreadPedido>(dir.filePath("pedido.log"));
    worker->FConexaoParams = {"", caminho, "", "", "SYSDBA", ""};
    worker->UsarRelogio(relogio);
    worker->start();
    AguardarPausa(1);  // the first pass: every token asked for, the demo orders imported
    requisicoesPrimeira = simulador->Requests().size();
    tokensPrimeira = PedidosDeToken(*simulador);
  }

  ~Cenario() {
    worker->Parar();
    relogio.Encerrar();
    while (!worker->wait(10)) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    db = QSqlDatabase();
    CloseConnection(ErpConnections::kConZPX);
    SetAppDir(pastaPrograma);
  }

  // Serves the worker's calls to the main thread until its pause number n.
  void AguardarPausa(int n) {
    while (relogio.Pausas() < n) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

// The worker ends, and the folder goes, before the benchmark returns.
void BM_PassagemOciosa20Perfis(benchmark::State& state) {
  Cenario c;
  if (c.requisicoesPrimeira == 0) {
    QCoreApplication::processEvents();
    QFile log(c.dir.filePath("pedido.log"));
    log.open(QIODevice::ReadOnly);
    state.SkipWithError(("the first pass made no request: " + log.readAll().right(2000))
                            .toStdString()
                            .c_str());
    return;
  }
  double requisicoes = 0, tokens = 0, conexoes = 0, passagens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.simulador->ClearRequests();
    const int pausa = c.relogio.Pausas() + 1;
    state.ResumeTiming();
    c.relogio.Liberar();
    c.AguardarPausa(pausa);
    state.PauseTiming();
    requisicoes += c.simulador->Requests().size();
    tokens += PedidosDeToken(*c.simulador);
    conexoes += Conexoes(*c.simulador);
    ++passagens;
    state.ResumeTiming();
  }
  state.counters["requisicoes_por_passagem"] = requisicoes / passagens;
  state.counters["tokens_por_passagem"] = tokens / passagens;
  state.counters["conexoes_por_passagem"] = conexoes / passagens;
  state.counters["requisicoes_primeira_passagem"] = static_cast<double>(c.requisicoesPrimeira);
  state.counters["tokens_primeira_passagem"] = static_cast<double>(c.tokensPrimeira);
}
BENCHMARK(BM_PassagemOciosa20Perfis)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
