#pragma once
// Reads the log browser's pages off the main thread: a thread of its own
// with its own connection to the store runs one page statement at a time
// and hands the rows to the main thread. The main thread never waits for
// the store, however large it is or however long a text search scans.

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <optional>
#include <vector>

#include "log/consulta_log.h"

namespace norvik {

struct TPaginaLog {
  std::vector<TLinhaLog> Linhas;
  QString Erro;  // the store's error; empty when the page was read
};

class TLeitorLog : public QThread {
 public:
  // caminho: the store's file.
  explicit TLeitorLog(QString caminho);
  ~TLeitorLog() override;  // stops and waits for a page being read

  // Reads the page and runs resposta with it on the main thread, in the
  // context of destino, which must outlive this reader (its owner). A
  // request not yet started is replaced by a newer one. Main thread only.
  using Resposta = std::function<void(TPaginaLog)>;
  void Ler(TConsultaLog consulta, QObject* destino, Resposta resposta);

 protected:
  void run() override;

 private:
  struct Pedido {
    TConsultaLog consulta;
    QObject* destino = nullptr;
    Resposta resposta;
  };

  QString caminho_;
  QMutex mutex_;
  QWaitCondition acordar_;
  std::optional<Pedido> pedido_;  // guarded by mutex_
  bool parar_ = false;            // guarded by mutex_
};

}  // namespace norvik
