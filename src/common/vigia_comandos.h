#pragma once
// How long a statement may wait on its connection. A connection registers
// its limit and how to cancel what it runs (config/firebird does it for the
// ERP connections); while a statement of that connection runs, a watchdog
// thread cancels it once the limit passes. A statement blocked by a row that
// another connection holds (an ERP user with a screen left open) then fails
// instead of holding the worker without end.

#include <QtGlobal>
#include <functional>

#include "common/error.h"

class QSqlDriver;

namespace norvik {

// A statement that another connection's lock kept from finishing: a row in
// use by an ERP user past the wait limit, or an update conflict. Nothing of
// the order is kept; it is tried again in the next pass.
class ErroBloqueio : public Erro {
 public:
  using Erro::Erro;
};

using CancelarComando = std::function<void()>;

// Registers (or replaces) the limit, in whole seconds, of the connection
// whose driver is given (each open connection has its own); 0 or less
// removes it.
void DefinirLimiteEspera(const QSqlDriver* conexao, int segundos, CancelarComando cancelar);
void RemoverLimiteEspera(const QSqlDriver* conexao);

// How many times the watchdog thread has woken (a deadline passed): between
// passes, with no statement running, it does not.
quint64 DespertaresDoVigia();

// Watches one statement of the connection for as long as it lives; a
// connection without a limit is not watched.
class TVigiaComando {
 public:
  explicit TVigiaComando(const QSqlDriver* conexao);
  ~TVigiaComando();
  TVigiaComando(const TVigiaComando&) = delete;
  TVigiaComando& operator=(const TVigiaComando&) = delete;

  // Ends the watch; true when the watchdog cancelled the statement.
  bool Encerrar();
  int Segundos() const { return segundos_; }

 private:
  quint64 id_ = 0;
  int segundos_ = 0;
  bool cancelado_ = false;
};

}  // namespace norvik
