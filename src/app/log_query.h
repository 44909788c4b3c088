#pragma once
// The log browser's statement over the local log store: entries filtered by
// profile, type and an optional range of calendar days, oldest first.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace norvik {

struct TConsultaLog {
  QStringList Linhas;  // the statement, one line per clause
  std::vector<std::pair<QString, QVariant>> Binds;

  QString Texto() const { return Linhas.join(QLatin1Char('\n')); }
};

// pPerfil: "*" for every profile, else the profile id; pTipo: "*", "I" or
// "E"; the dates are local calendar days, either bound may be missing.
//
// The stored `data` is UTC text "yyyy-MM-dd HH:mm:ss" while the user picks
// local days, so each bound is the local day's first (or last) second
// converted to UTC and written in the stored form: the comparison as text is
// then a comparison of moments, and "23:59:59" keeps the whole last day.
TConsultaLog MontarConsultaLog(const QString& pPerfil, const QString& pTipo,
                               const std::optional<QDate>& pDataIni,
                               const std::optional<QDate>& pDataFim);

}  // namespace norvik
