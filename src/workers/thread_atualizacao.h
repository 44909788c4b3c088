#pragma once
// The fulfilment worker: per valid profile it uploads invoice data,
// generates and updates tracking, schedules shipments, and at most once an
// hour synchronises the returns of every valid profile; each step is guarded
// on its own, and what ends a step is logged as its error.

#include "workers/thread_mp.h"

namespace norvik {

class TThreadAtualizacao : public TThreadMP {
 public:
  // logFile defaults to "NorvikMonitor-" + today's date.
  explicit TThreadAtualizacao(QString logFile = {});

 protected:
  void CheckPerfis() override;

 private:
  // Runs one step guarded: an error ends only that step, with its text-log
  // line and its error entry.
  void Passo(TOperacaoLog op, bool vExibirNotificacoes, const std::function<void()>& passo);
  void PassoFiltrado(const QString& linha, TPasso passo, TOperacao operacao);
  void AtualizarDevolucoes();

  // When the returns step last ran; the first pass runs it.
  QDateTime FUltimaExecDevol;
};

}  // namespace norvik
