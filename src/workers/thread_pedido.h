#pragma once
// The order worker: per valid profile it imports new marketplace orders,
// converts staged orders into sales orders, counts the pass's errors and
// computes the profile's pending totals.

#include "workers/thread_mp.h"

namespace norvik {

class TThreadPedido : public TThreadMP {
 public:
  // logFile defaults to "NorvikMonitorPedido-" + today's date.
  explicit TThreadPedido(QString logFile = {});

 protected:
  void CheckPerfis() override;

 private:
  void ImportarPedidos();
};

}  // namespace norvik
