#pragma once
// The log browser's statements over the local log store: one page of
// entries at a time, filtered by profile, type, operations, an optional
// range of calendar days and a text, in the order of one column.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;

namespace norvik {

// Columns of the browser, in display order.
enum TColunaLog : int {
  colData,
  colPerfil,
  colTipo,
  colOperacao,
  colIdentificador,
  colMensagem,
  colTotal
};

struct TFiltroLog {
  QString Perfil = QStringLiteral("*");  // "*" or a profile id
  QString Tipo = QStringLiteral("*");    // "*", "I" or "E"
  QStringList Operacoes;                 // empty: every operation
  std::optional<QDate> DataIni, DataFim;  // local calendar days
  QString Texto;                          // within the identifier or the message
};

struct TOrdemLog {
  int Coluna = colData;
  bool Decrescente = true;  // newest first
};

// One entry as the browser reads it: the message whole.
struct TLinhaLog {
  qint64 Id = 0;
  int Perfil = 0;
  QString Data;  // as stored: UTC "yyyy-MM-dd HH:mm:ss[.zzz]"
  QString Tipo, Operacao, Identificador, Mensagem;
};

struct TConsultaLog {
  QStringList Linhas;  // the statement, one line per clause
  std::vector<std::pair<QString, QVariant>> Binds;

  QString Texto() const { return Linhas.join(QLatin1Char('\n')); }
};

// The page of at most `limite` entries that follows `depois` (the last entry
// of the previous page; none for the first page) in the given order, ties
// broken by the entry number in the same direction. Every value from the
// user is bound.
//
// The stored `data` is UTC text while the user picks local days, so each
// bound is the local day's first (or last) moment converted to UTC and
// written in the stored form: the comparison as text is then a comparison of
// moments.
TConsultaLog MontarConsultaLog(const TFiltroLog& filtro, const TOrdemLog& ordem,
                               const TLinhaLog* depois, int limite);

// The entry of the current row of a page statement.
TLinhaLog LerLinhaLog(const QSqlQuery& query);

// The operations of one kind of work, as the browser offers them and the
// main window's counts lead to them.
struct TGrupoOperacoes {
  QString Titulo;
  QStringList Operacoes;
};
const std::vector<TGrupoOperacoes>& GruposOperacoes();
// The group of that title; nullptr when there is none.
const TGrupoOperacoes* GrupoOperacoes(const QString& titulo);

}  // namespace norvik
