#pragma once
// Waiting in tests for an event (a log line, a request, a file), never for a fixed time: the
// condition is asked until it holds, up to a time limit that only bounds a failing test.

#include <chrono>
#include <functional>

namespace norvik::test {

enum class Esperando {
  Dormindo,         // the calling thread sleeps a little between asks
  ServindoEventos,  // the calling thread serves its own events between asks, so a timer or a
                    // queued call is seen as it happens (widgets, the main thread's queue)
};

// True as soon as condicao holds; false when limite has passed without it.
bool EsperarAte(const std::function<bool()>& condicao,
                std::chrono::milliseconds limite = std::chrono::seconds(30),
                Esperando enquanto = Esperando::Dormindo);

}  // namespace norvik::test
