#include "update/verificador.h"

#include "common/error.h"
#include "platform/main_thread.h"
#include "platform/termination.h"
#include "update/assinatura.h"

namespace norvik {
namespace {
constexpr int kIntervaloMs = 24 * 60 * 60 * 1000;
constexpr int kEsperaAoFecharMs = 3000;
}  // namespace

TVerificadorAtualizacao::TVerificadorAtualizacao() {
  FTimer.setInterval(kIntervaloMs);
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Verificar(); });
}

TVerificadorAtualizacao::~TVerificadorAtualizacao() {
  FTimer.stop();
  *FParar = true;
  // A check ends within about a second of the request (each download asks
  // for it); one still busy after the wait (a version service that holds its
  // reply) is left to the end of the process.
  if (FThread && !FThread->wait(kEsperaAoFecharMs)) (void)FThread.release();
}

void TVerificadorAtualizacao::Iniciar(TAmbienteAtualizacao ambiente) {
  const auto log = ambiente.Log;
  try {
    log(DescricaoChaveRelease());
    ambiente.Chave = ChavePublicaRelease();
  } catch (const std::exception& e) {
    log("Verificar atualização: " + MessageOf(e));
    return;
  }
  ambiente.Log = [log](const QString& texto) { PostToMain([log, texto] { log(texto); }); };
  ambiente.Parar = [parar = FParar] { return parar->load() || TerminationRequested(); };
  FAmbiente = std::move(ambiente);
  Verificar();
  FTimer.start();
}

void TVerificadorAtualizacao::Verificar() {
  if (FThread && !FThread->isFinished()) return;  // the last check still runs
  FThread.reset(QThread::create([ambiente = FAmbiente] {
    try {
      // The launcher took over: the monitor ends as "Fechar" ends it, the
      // workers with their stop grace, exit code 0.
      if (VerificarAtualizacao(ambiente)) PostToMain([] { RequestTermination(); });
    } catch (const std::exception& e) {
      ambiente.Log("Verificar atualização: " + MessageOf(e));
    }
  }));
  FThread->start();
}

}  // namespace norvik
