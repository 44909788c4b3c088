/*
 * Keeps each profile's token state in a map keyed by profile, behind one mutex shared by every
 * registry. A token obtained overwrites both times and clears the error; an error keeps the times.
 * Readers get copies taken under the lock.
 */
#include "log/estado_tokens.h"

#include <QMutex>

namespace norvik {
namespace {
QMutex gMutex;  // guards every registry's map
}

void TRegistroTokens::RegistrarTokenObtido(int perfil, const QDateTime& obtido,
                                           const QDateTime& expira) {
  QMutexLocker lock(&gMutex);
  // operator[] creates a default state for an unseen profile, so an error before any token leaves
  // Obtido invalid.
  TEstadoToken& estado = estados_[perfil];
  estado.Obtido = obtido;
  estado.Expira = expira;
  estado.Erro.clear();
  estado.DataErro = QDateTime();
}

void TRegistroTokens::RegistrarErroToken(int perfil, const QString& erro,
                                         const QDateTime& quando) {
  QMutexLocker lock(&gMutex);
  TEstadoToken& estado = estados_[perfil];
  estado.Erro = erro;
  estado.DataErro = quando;
}

std::optional<TEstadoToken> TRegistroTokens::Estado(int perfil) const {
  QMutexLocker lock(&gMutex);
  const auto it = estados_.find(perfil);
  if (it == estados_.end()) return std::nullopt;
  return it->second;
}

std::map<int, TEstadoToken> TRegistroTokens::Todos() const {
  QMutexLocker lock(&gMutex);
  return estados_;
}

void TRegistroTokens::Limpar() {
  QMutexLocker lock(&gMutex);
  estados_.clear();
}

TRegistroTokens& RegistroTokens() {
  // Constructed on the first call.
  static TRegistroTokens registro;
  return registro;
}

}  // namespace norvik
