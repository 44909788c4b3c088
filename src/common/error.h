#pragma once
// The system's errors: exceptions carrying a message, caught where the
// behaviour says (once per pass, once per step, once per order).

#include <QString>
#include <stdexcept>

namespace norvik {

class Erro : public std::runtime_error {
 public:
  explicit Erro(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The message of any exception, as the logs show it.
inline QString MessageOf(const std::exception& e) {
  if (auto* erro = dynamic_cast<const Erro*>(&e)) return erro->message();
  return QString::fromUtf8(e.what());
}

}  // namespace norvik
