/*
 * Compares, recognises and extracts version texts. CompareVersion rests on Valor, which turns a
 * text into one number. VersaoCitada accepts a reply only when EhVersao accepts the text between
 * its quotes.
 */
#include "update/versao.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "common/error.h"

namespace norvik {
namespace {

double Valor(const QString& versao) {
  const QStringList partes = versao.split('.');
  const int c = static_cast<int>(partes.size());
  double valor = 0;
  for (int i = 0; i < c; ++i) {
    bool ok = false;
    const int parte = partes[i].trimmed().toInt(&ok);
    if (!ok) throw Erro("'" + partes[i] + "' não é um número inteiro válido");
    if (parte > 99) throw Erro(QStringLiteral("Não foi possível comparar as versões."));
    // Part i of c parts weighs 100^(c - i): "1.0.44" gives 1x1000000 + 0 + 44x100 = 1004400. The
    // weight depends on the count of parts, so "2.0" (20000) is below "1.0.0" (1000000).
    valor += parte * std::pow(100.0, c - i);
  }
  return valor;
}

}  // namespace

int CompareVersion(const QString& a, const QString& b) {
  const double va = Valor(a);
  const double vb = Valor(b);
  if (va == vb) return 0;
  return va < vb ? 1 : 2;
}

bool EhVersao(const QString& text) {
  static const QRegularExpression kVersao(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
  return kVersao.match(text).hasMatch();
}

std::optional<QString> VersaoCitada(const QString& resposta) {
  const QString texto = resposta.trimmed();
  // Fewer than three characters cannot hold two quotes and a digit, so such a reply is refused
  // before the quotes are checked.
  if (texto.size() < 3 || !texto.startsWith('"') || !texto.endsWith('"')) return std::nullopt;
  const QString versao = texto.mid(1, texto.size() - 2);
  if (!EhVersao(versao)) return std::nullopt;
  return versao;
}

}  // namespace norvik
