/*
 * Builds the statement one line per clause. Each filter adds a condition and its named bind: the
 * first is joined with WHERE, the rest with AND. Rows come ordered by data.
 */
#include "app/log_query.h"

#include <QDateTime>

#include "log/log_store.h"

namespace norvik {
namespace {
const QString kTodos = QStringLiteral("*");
}  // namespace

TConsultaLog MontarConsultaLog(const QString& pPerfil, const QString& pTipo,
                               const std::optional<QDate>& pDataIni,
                               const std::optional<QDate>& pDataFim) {
  TConsultaLog consulta;
  consulta.Linhas << QStringLiteral("SELECT * FROM log ");
  auto condicao = [&consulta](const QString& texto, const QString& nome, const QVariant& valor) {
    const bool primeira = consulta.Binds.empty();
    consulta.Linhas << (primeira ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + texto;
    consulta.Binds.emplace_back(nome, valor);
  };

  if (pPerfil != kTodos) {
    bool numero = false;
    // A numeric profile text binds as an integer, anything else as the text itself. For example
    // "12" binds 12 and "abc" binds "abc".
    const qlonglong id = pPerfil.toLongLong(&numero);
    condicao(QStringLiteral(" perfil = :perfil"), QStringLiteral(":perfil"),
             numero ? QVariant(id) : QVariant(pPerfil));
  }
  if (pTipo != kTodos) condicao(QStringLiteral(" tipo = :tipo"), QStringLiteral(":tipo"), pTipo);
  // startOfDay/endOfDay give the day's real first and last moments even when
  // a daylight-saving change skips local midnight.
  if (pDataIni)
    condicao(QStringLiteral(" data >= :inicio"), QStringLiteral(":inicio"),
             LogStoreTime(pDataIni->startOfDay()));
  if (pDataFim)
    condicao(QStringLiteral(" data <= :fim"), QStringLiteral(":fim"),
             LogStoreTime(pDataFim->endOfDay()));

  // With neither filter nor dates, the statement is only the SELECT and this ORDER BY, with no
  // binds.
  consulta.Linhas << QStringLiteral("ORDER BY data ");
  return consulta;
}

}  // namespace norvik
