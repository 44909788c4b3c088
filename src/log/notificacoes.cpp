/*
 * Carries notifications from any thread to one main-thread queue. AdicionarNotificacao builds one
 * and either adds it at once or posts the addition. Adicionar appends it and fires AoAdicionar,
 * and Retirar returns the oldest.
 */
#include "log/notificacoes.h"

#include "platform/main_thread.h"

namespace norvik {
namespace {
TFilaNotificacao* gFila = nullptr;  // main thread only
}

void TFilaNotificacao::Adicionar(const TNotificacao& notificacao) {
  fila_.push_back(notificacao);
  if (AoAdicionar) AoAdicionar();
}

std::optional<TNotificacao> TFilaNotificacao::Retirar() {
  if (fila_.empty()) return std::nullopt;
  TNotificacao n = fila_.front();
  fila_.pop_front();
  return n;
}

void SetFilaNotificacao(TFilaNotificacao* fila) {
  gFila = fila;
}

void AdicionarNotificacao(const QString& pTitulo, const QString& pMensagem,
                          TTipoNotificacao pTipo) {
  const TNotificacao n{pTitulo, pMensagem, pTipo};
  // gFila is read when the lambda runs, not when it is posted, so a queue detached in between
  // drops the notification.
  auto adicionar = [n] {
    if (gFila) gFila->Adicionar(n);
  };
  if (IsMainThread())
    adicionar();
  else
    PostToMain(adicionar);
}

}  // namespace norvik
