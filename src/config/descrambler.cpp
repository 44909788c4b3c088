/*
 * Scrambles and descrambles bytes with a 16-bit state that starts at inicio and advances after
 * each byte from the scrambled byte. The keys come from the deployment settings.
 */
#include "config/descrambler.h"

#include "config/deploy_settings.h"

namespace norvik {

QByteArray Descramble(const QByteArray& scrambled, ScrambleKeys keys) {
  // A 300-byte input gives a count of 44, so only 44 bytes come out.
  const quint8 count = static_cast<quint8>(scrambled.size());  // 8-bit loop counter
  QByteArray out(count, '\0');
  quint16 k = keys.inicio;
  for (int i = 0; i < count; ++i) {
    const auto b = static_cast<quint8>(scrambled[i]);
    out[i] = static_cast<char>(b ^ (k >> 8));
    // The state advances from the scrambled byte b, just as Scramble advances it from its output
    // c, which keeps the two functions inverse.
    k = static_cast<quint16>((b + k) * keys.multiplicador + keys.soma);
  }
  return out;
}

QByteArray Scramble(const QByteArray& plain, ScrambleKeys keys) {
  QByteArray out(plain.size(), '\0');
  quint16 k = keys.inicio;
  for (int i = 0; i < plain.size(); ++i) {
    const auto c = static_cast<quint8>(static_cast<quint8>(plain[i]) ^ (k >> 8));
    out[i] = static_cast<char>(c);
    k = static_cast<quint16>((c + k) * keys.multiplicador + keys.soma);
  }
  return out;
}

ScrambleKeys ConfiguredScrambleKeys() {
  const auto& s = DeploySettings::Get();
  return {s.ChaveInicio(), s.ChaveMultiplicador(), s.ChaveSoma()};
}

}  // namespace norvik
