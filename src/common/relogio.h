#pragma once
// The program's clock: the time now, and waits that a stop request cuts
// short. Each worker owns one and hands it to its engine, so that closing
// the program ends any wait at once; tests give the engine a clock of their
// own and move its time instead of sleeping.

#include <QDateTime>
#include <QMutex>
#include <QWaitCondition>

namespace norvik {

class TRelogio {
 public:
  virtual ~TRelogio() = default;

  virtual QDateTime Agora() const { return QDateTime::currentDateTime(); }
  // Waits until quando, or until a stop request; false when stopped.
  virtual bool EsperarAte(const QDateTime& quando);
  bool Esperar(qint64 ms) { return EsperarAte(Agora().addMSecs(ms)); }

  // Cuts every wait short, the current one and all later ones, until
  // Retomar (any thread).
  void Parar();
  void Retomar();
  bool Parado() const;

 protected:
  mutable QMutex FMutex;
  QWaitCondition FAcordar;
  bool FParado = false;
};

// The clock of whoever has none of its own (the main window's engine).
TRelogio& RelogioPadrao();

}  // namespace norvik
