#pragma once
// What the two workers share: their own ERP connection and engine, the loop
// of passes over the active profiles with a pause of THREAD_INTERVALO
// minutes, the order query, and the hand-over of their text lines and error
// counts to the main thread.

#include <QDateTime>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "common/dataset.h"
#include "common/relogio.h"
#include "config/connection_params.h"
#include "erp/staging.h"
#include "integration/integracao.h"
#include "log/operacoes.h"

namespace norvik {

class TThreadMP : public QThread {
 public:
  // connectionName: "fdConnSincPed" or "fdConnSinc"; logFile: the worker's
  // text file, named for its creation day.
  TThreadMP(QString connectionName, QString logFile);
  ~TThreadMP() override;

  // The main connection's resolved values, copied before start.
  FbConnectionSettings FConexaoParams;

  // Asks the loop to end and cuts every wait short (the pause, a rate-limit
  // wait of a request). A pass in flight ends first. Any thread.
  void Parar();
  bool Parando() const;

  // The worker's clock, which its engine uses too; a test hands its own
  // before start.
  TRelogio& Relogio() { return *FRelogio; }
  void UsarRelogio(TRelogio& relogio);

  // Hands one line for the worker's text file to the main thread; an empty
  // text gives a separator line.
  void AtualizarLog(const QString& pTexto);
  const QString& LogPathFile() const { return FLogPathFile; }

  // The engine operations the steps run. Runs the engine's dispatchers;
  // tests record the calls instead.
  std::function<void(TOperacao operacao, TDataSet& pedidos)> FExecutarOperacao;

  // Minutes between passes, from THREAD_INTERVALO ("3" when missing). A value
  // that is not a whole number, or is negative, gives 3 and a log line.
  int IntervaloMinutos();

 protected:
  void run() override;  // Execute
  virtual void CheckPerfis() = 0;

  std::vector<TPerfilAtivo> PerfisAtivos();
  void FiltrarPedidos(TPasso pPasso);
  void ExecutarOperacao(TOperacao operacao);
  // Hands the error count of the current profile's operation over
  // [inicio, fim] to the main thread; textoInicial is logged there first ("Totaliza Erros: " + op
  // or "ExibirNotificacoes"); the count runs only when contar is true.
  void TotalizarErros(TOperacaoLog op, const QDateTime& inicio, const QDateTime& fim,
                      const QString& textoInicial, bool contar, const QString& textoContagem);

  std::unique_ptr<TIntegracao> FIntegracao;
  QSqlDatabase FConexao;
  TDataSet FQryPedido;
  QString FLogPathFile;

 public:
  TIntegracao& Integracao() { return *FIntegracao; }

 private:
  void Pausar(int minutos);
  // Opens the worker's connection when it is closed or a failure marked it.
  void Conectar();
  void Desconectar();

  QString FConnectionName;
  TRelogio FRelogioProprio;
  TRelogio* FRelogio = &FRelogioProprio;
  bool FReconectar = false;  // this thread only: reopen before the next use
};

}  // namespace norvik
