#include "common/vigia_comandos.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace norvik {

namespace {

// CLOCK_MONOTONIC, which the thread's timer counts in.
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
// and stopped when the program ends. It sleeps on a timer set to the earliest
// deadline of the statements it watches: a statement that starts or ends sets
// or clears the timer without waking the thread, which wakes only when a
// deadline passes (and a statement ends before it, nearly always, clears it).
class TVigia {
 public:
  static TVigia& Instancia() {
    static TVigia vigia;
    return vigia;
  }

  ~TVigia() {
    if (thread_.joinable()) {
      const uint64_t um = 1;
      while (::write(parar_, &um, sizeof um) < 0 && errno == EINTR) {
      }
      thread_.join();
    }
    ::close(timer_);
    ::close(parar_);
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
    if (!timerArmado_ || prazo < timerPrazo_) ArmarTimer(prazo);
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
    if (vigiados_.empty()) DesarmarTimer();
    return cancelado;
  }

  quint64 Despertares() {
    std::lock_guard<std::mutex> lock(mutex_);
    return despertares_;
  }

 private:
  TVigia()
      : timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
        parar_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  void ArmarTimer(Relogio::time_point prazo) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(prazo.time_since_epoch());
    itimerspec quando{};
    quando.it_value.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    quando.it_value.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &quando, nullptr);
    timerArmado_ = true;
    timerPrazo_ = prazo;
  }

  void DesarmarTimer() {
    if (!timerArmado_) return;
    const itimerspec nunca{};
    ::timerfd_settime(timer_, 0, &nunca, nullptr);
    timerArmado_ = false;
  }

  void Vigiar() {
    pollfd fds[2] = {{timer_, POLLIN, 0}, {parar_, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      uint64_t expiracoes = 0;
      while (::read(timer_, &expiracoes, sizeof expiracoes) < 0 && errno == EINTR) {
      }
      std::lock_guard<std::mutex> lock(mutex_);
      ++despertares_;
      timerArmado_ = false;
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
      if (proximo != Relogio::time_point::max()) ArmarTimer(proximo);
    }
  }

  std::mutex mutex_;
  const int timer_;  // expires at the earliest deadline watched; disarmed when none is
  const int parar_;  // written when the program ends
  bool timerArmado_ = false;
  Relogio::time_point timerPrazo_;
  std::map<const QSqlDriver*, TLimite> limites_;
  std::map<quint64, TVigiado> vigiados_;
  quint64 ultimo_ = 0;
  quint64 despertares_ = 0;
  std::thread thread_;
};

}  // namespace

void DefinirLimiteEspera(const QSqlDriver* conexao, int segundos, CancelarComando cancelar) {
  TVigia::Instancia().Definir(conexao, segundos, std::move(cancelar));
}

void RemoverLimiteEspera(const QSqlDriver* conexao) { TVigia::Instancia().Definir(conexao, 0, {}); }

quint64 DespertaresDoVigia() { return TVigia::Instancia().Despertares(); }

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
