// The statement watchdog cancels each statement at its own connection's
// limit, whatever else it is already watching.
#include "common/vigia_comandos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace norvik {
namespace {

// A connection as the watchdog sees it: a key and how to cancel; its limit
// goes with it.
struct TConexaoFalsa {
  ~TConexaoFalsa() { RemoverLimiteEspera(Chave()); }

  std::mutex mutex;
  std::condition_variable cv;
  int cancelamentos = 0;

  const QSqlDriver* Chave() const { return reinterpret_cast<const QSqlDriver*>(this); }
  void Cancelar() {
    std::lock_guard<std::mutex> lock(mutex);
    ++cancelamentos;
    cv.notify_all();
  }
  bool EsperarCancelamento(std::chrono::seconds ate) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, ate, [this] { return cancelamentos > 0; });
  }
};

TEST(VigiaComandosTest, AShortLimitArmedWhileALongerOneIsWatchedIsCancelledAtItsOwnLimit) {
  TConexaoFalsa longa, curta;
  DefinirLimiteEspera(longa.Chave(), 3600, [&] { longa.Cancelar(); });
  DefinirLimiteEspera(curta.Chave(), 1, [&] { curta.Cancelar(); });
  {
    // The watchdog now sleeps until the long limit; the short statement
    // must wake it.
    TVigiaComando lento(longa.Chave());
    TVigiaComando preso(curta.Chave());
    ASSERT_TRUE(curta.EsperarCancelamento(std::chrono::seconds(30)));
    EXPECT_TRUE(preso.Encerrar());
    EXPECT_FALSE(lento.Encerrar());
  }
  // Statements that end in time are never cancelled, and the next one
  // after them is still watched.
  for (int i = 0; i < 1000; ++i) {
    TVigiaComando rapido(curta.Chave());
    EXPECT_FALSE(rapido.Encerrar());
  }
  curta.cancelamentos = 0;
  TVigiaComando outro(curta.Chave());
  ASSERT_TRUE(curta.EsperarCancelamento(std::chrono::seconds(30)));
  EXPECT_TRUE(outro.Encerrar());
  EXPECT_EQ(longa.cancelamentos, 0);
}

TEST(VigiaComandosTest, StatementsThatEndedInTimeDoNotWakeTheWatchdogAtTheirDeadlines) {
  TConexaoFalsa conexao;
  DefinirLimiteEspera(conexao.Chave(), 1, [&] { conexao.Cancelar(); });
  for (int i = 0; i < 100; ++i) {
    TVigiaComando comando(conexao.Chave());
    EXPECT_FALSE(comando.Encerrar());
  }
  // Between passes nothing runs: the deadlines of what ran pass unnoticed.
  const quint64 antes = DespertaresDoVigia();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(DespertaresDoVigia(), antes);
  EXPECT_EQ(conexao.cancelamentos, 0);
}

TEST(VigiaComandosTest, AConnectionWithoutALimitIsNotWatched) {
  TConexaoFalsa semLimite;
  TVigiaComando comando(semLimite.Chave());
  EXPECT_EQ(comando.Segundos(), 0);
  EXPECT_FALSE(comando.Encerrar());
}

}  // namespace
}  // namespace norvik
