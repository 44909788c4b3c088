#include "common/vigia_comandos.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace norvik {

namespace {

using Relogio = std::chrono::steady_clock;

struct TLimite {
  int segundos = 0;
  CancelarComando cancelar;
};

struct TVigiado {
  Relogio::time_point prazo;
  CancelarComando cancelar;
  bool cancelado = false;
};

// One thread for the whole process, started with the first watched statement
// and stopped when the program ends.
class TVigia {
 public:
  static TVigia& Instancia() {
    static TVigia vigia;
    return vigia;
  }

  ~TVigia() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      parar_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Definir(const QSqlDriver* conexao, int segundos, CancelarComando cancelar) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (segundos <= 0 || !cancelar)
      limites_.erase(conexao);
    else
      limites_[conexao] = {segundos, std::move(cancelar)};
  }

  quint64 Armar(const QSqlDriver* conexao, int& segundos) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = limites_.find(conexao);
    if (it == limites_.end()) return 0;
    segundos = it->second.segundos;
    const quint64 id = ++ultimo_;
    const Relogio::time_point prazo = Relogio::now() + std::chrono::seconds(segundos);
    vigiados_[id] = {prazo, it->second.cancelar};
    if (!thread_.joinable()) thread_ = std::thread([this] { Vigiar(); });
    // A statement's deadline is almost always later than the one the thread
    // already sleeps until: waking it for every statement would cost a
    // context switch per statement for nothing.
    if (prazo < acordarEm_) cv_.notify_all();
    return id;
  }

  // The cancel runs with the lock held, so once this returns the statement's
  // connection receives no cancel meant for it.
  bool Desarmar(quint64 id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = vigiados_.find(id);
    if (it == vigiados_.end()) return false;
    const bool cancelado = it->second.cancelado;
    vigiados_.erase(it);
    return cancelado;
  }

 private:
  TVigia() = default;

  void Vigiar() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!parar_) {
      auto proximo = Relogio::time_point::max();
      const auto agora = Relogio::now();
      for (auto& [id, v] : vigiados_) {
        if (v.cancelado) continue;
        if (v.prazo <= agora) {
          v.cancelado = true;
          v.cancelar();
        } else if (v.prazo < proximo) {
          proximo = v.prazo;
        }
      }
      acordarEm_ = proximo;
      if (proximo == Relogio::time_point::max())
        cv_.wait(lock);
      else
        cv_.wait_until(lock, proximo);
      acordarEm_ = Relogio::time_point::min();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<const QSqlDriver*, TLimite> limites_;
  std::map<quint64, TVigiado> vigiados_;
  quint64 ultimo_ = 0;
  // When the waiting thread wakes by itself (max: only when notified); min
  // while it is not waiting, as it looks at every statement before it waits.
  Relogio::time_point acordarEm_ = Relogio::time_point::min();
  bool parar_ = false;
  std::thread thread_;
};

}  // namespace

void DefinirLimiteEspera(const QSqlDriver* conexao, int segundos, CancelarComando cancelar) {
  TVigia::Instancia().Definir(conexao, segundos, std::move(cancelar));
}

void RemoverLimiteEspera(const QSqlDriver* conexao) { TVigia::Instancia().Definir(conexao, 0, {}); }

TVigiaComando::TVigiaComando(const QSqlDriver* conexao) {
  id_ = TVigia::Instancia().Armar(conexao, segundos_);
}

TVigiaComando::~TVigiaComando() { Encerrar(); }

bool TVigiaComando::Encerrar() {
  if (id_ != 0) {
    cancelado_ = TVigia::Instancia().Desarmar(id_) || cancelado_;
    id_ = 0;
  }
  return cancelado_;
}

}  // namespace norvik
