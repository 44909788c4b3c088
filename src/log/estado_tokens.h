#pragma once
// Whether each profile's marketplace access works: the last access token
// obtained (when, and when it expires) or the last token error. The engines
// register here as they obtain tokens; the main window reads it. Any thread.

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>

namespace norvik {

struct TEstadoToken {
  QDateTime Obtido;    // when the last token was obtained; invalid when none
  QDateTime Expira;    // when that token expires; invalid when not told
  QString Erro;        // the last token error; empty once a token was obtained
  QDateTime DataErro;  // when that error happened
};

class TRegistroTokens {
 public:
  // A token obtained for the profile now clears its last error.
  void RegistrarTokenObtido(int perfil, const QDateTime& obtido, const QDateTime& expira);
  // The profile's token request failed; the last token obtained is kept.
  void RegistrarErroToken(int perfil, const QString& erro, const QDateTime& quando);

  std::optional<TEstadoToken> Estado(int perfil) const;
  std::map<int, TEstadoToken> Todos() const;
  void Limpar();

 private:
  std::map<int, TEstadoToken> estados_;
};

// The registry of the process.
TRegistroTokens& RegistroTokens();

}  // namespace norvik
