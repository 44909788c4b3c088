/*
 * Runs the log browser's page statements on a thread of their own. Ler stores the newest request
 * under mutex_ and wakes run. run takes the request, opens its own SQLite connection on first use,
 * reads the page with LerPagina and queues resposta onto destino's thread. The destructor sets
 * parar_ and waits, so run has left its loop before the members go.
 */
#include "app/leitor_log.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "common/sql.h"

namespace norvik {
namespace {
// Prepares the statement, binds it and reads every row. A failed prepare, exec or fetch gives an
// empty page whose Erro holds the driver's text.
TPaginaLog LerPagina(const QSqlDatabase& db, const TConsultaLog& consulta) {
  TPaginaLog pagina;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok = q.prepare(consulta.Texto());
  if (ok) {
    for (const auto& [nome, valor] : consulta.Binds) q.bindValue(nome, valor);
    ok = q.exec();
  }
  if (!ok) {
    pagina.Erro = SqlErrorText(q.lastError());
    return pagina;
  }
  while (q.next()) pagina.Linhas.push_back(LerLinhaLog(q));
  if (q.lastError().isValid()) {  // a failed fetch is no "no more rows"
    pagina.Linhas.clear();
    pagina.Erro = SqlErrorText(q.lastError());
  }
  return pagina;
}
}  // namespace

TLeitorLog::TLeitorLog(QString caminho) : caminho_(std::move(caminho)) {}

TLeitorLog::~TLeitorLog() {
  {
    QMutexLocker lock(&mutex_);
    parar_ = true;
    acordar_.wakeAll();
  }
  wait();
}

void TLeitorLog::Ler(TConsultaLog consulta, QObject* destino, Resposta resposta) {
  // The thread starts with the first request. A request still waiting in pedido_ is overwritten,
  // so only the newest one is read.
  if (!isRunning()) start();
  QMutexLocker lock(&mutex_);
  pedido_ = Pedido{std::move(consulta), destino, std::move(resposta)};
  acordar_.wakeAll();
}

void TLeitorLog::run() {
  // The name carries this object's address, so two live readers never share a connection name.
  const QString nome =
      QStringLiteral("fdConnSQLiteLeitor-%1").arg(reinterpret_cast<quintptr>(this));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    db.setDatabaseName(caminho_);
    for (;;) {
      Pedido pedido;
      {
        QMutexLocker lock(&mutex_);
        while (!pedido_ && !parar_) acordar_.wait(&mutex_);
        // A stop wins over a waiting request: that request is dropped and its resposta never runs.
        if (parar_) break;
        pedido = std::move(*pedido_);
        pedido_.reset();
      }
      TPaginaLog pagina;
      if (!db.isOpen() && !db.open())
        pagina.Erro = SqlErrorText(db.lastError());
      else
        pagina = LerPagina(db, pedido.consulta);
      QMetaObject::invokeMethod(
          pedido.destino,
          [resposta = std::move(pedido.resposta), pagina = std::move(pagina)]() mutable {
            resposta(std::move(pagina));
          },
          Qt::QueuedConnection);
    }
    db.close();
  }
  // This runs after the scope closes, once the last QSqlDatabase handle of this name is gone.
  QSqlDatabase::removeDatabase(nome);
}

}  // namespace norvik
