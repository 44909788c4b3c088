#pragma once
// Notifications of pending work and errors: any thread adds one, the main
// thread keeps them first in first out until the shell shows them.

#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace norvik {

// Any other value is a kind the popup shows without changing its colours.
enum TTipoNotificacao : int { tnMensagem = 0, tnErro = 1 };

struct TNotificacao {
  QString Titulo;
  QString Menssagem;
  TTipoNotificacao Tipo = tnMensagem;
};

// The queue of the data module. Main thread only.
class TFilaNotificacao {
 public:
  void Adicionar(const TNotificacao& notificacao);
  std::optional<TNotificacao> Retirar();
  bool Vazia() const { return fila_.empty(); }
  size_t Tamanho() const { return fila_.size(); }

  // Called after each addition (the shell starts its timer there).
  std::function<void()> AoAdicionar;

 private:
  std::deque<TNotificacao> fila_;
};

// The queue additions go to; nullptr detaches. Main thread only.
void SetFilaNotificacao(TFilaNotificacao* fila);

// Callable from any thread: hands a copy to the main thread and returns at
// once; on the main thread it is added immediately. Without a queue the
// notification is dropped.
void AdicionarNotificacao(const QString& pTitulo, const QString& pMensagem, TTipoNotificacao pTipo);

}  // namespace norvik
