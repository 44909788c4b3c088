#pragma once
// The update check of the running monitor: at start and then every 24
// hours, each check on a thread of its own, so the event loop, the log
// hand-over and the workers never wait for the version service or a
// download. A stop request of the program ends a check in flight.

#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

#include "update/atualizacao.h"

namespace norvik {

class TVerificadorAtualizacao {
 public:
  TVerificadorAtualizacao();
  // Asks a check in flight to stop and waits a short while for it.
  ~TVerificadorAtualizacao();

  // Logs the release key in use and runs the first check now, the next ones
  // every 24 hours. ambiente.Log is called on the main thread; a check that
  // handed over to the launcher ends the program as "Fechar" does.
  void Iniciar(TAmbienteAtualizacao ambiente);

 private:
  void Verificar();

  TAmbienteAtualizacao FAmbiente;
  QTimer FTimer;
  std::shared_ptr<std::atomic<bool>> FParar = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<QThread> FThread;
};

}  // namespace norvik
