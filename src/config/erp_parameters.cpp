/*
 * Reads and writes the ERP's PARAM table, audits each write through the GRAVALOG procedure, draws
 * generator values and lists a profile group's branches. Every routine runs its statement through
 * ExecSql on the connection the caller passes. setParameter reads the old value with getParameter
 * before its upsert, so that GravarLog can record both the old and the new value. GravarLog builds
 * its call from SqlGravarLog and ValoresGravarLog.
 */
#include "config/erp_parameters.h"

#include <QDateTime>
#include <QRegularExpression>

#include "common/error.h"
#include "common/sql.h"

namespace norvik {

QString getParameter(const QSqlDatabase& pConexao, const QString& Secao, const QString& Param,
                     const QString& Default) {
  QSqlQuery query = ExecSql(pConexao,
                            QStringLiteral("SELECT VALOR_PA FROM PARAM WHERE GRUPO_PA = :GRUPO and "
                                           "PARAM_PA = :PARAM"),
                            {{":GRUPO", Secao}, {":PARAM", Param}});
  // No row gives Default. A row whose VALOR_PA is null gives an empty string, not Default.
  if (!query.next()) return Default;
  return query.value(0).isNull() ? QString() : query.value(0).toString();
}

void setParameter(const QSqlDatabase& pConexao, const QString& Secao, const QString& Valor,
                  const QString& Param) {
  // Read before the write, so the audit gets the old value. A missing row is audited with an empty
  // old value.
  const QString antigo = getParameter(pConexao, Secao, Param, QString());
  // MATCHING on group and name updates the existing row or adds one, so repeated calls keep a
  // single row per pair.
  ExecSql(pConexao,
          QStringLiteral("UPDATE OR INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES "
                         "(:GRUPO,:PARAM,:VALOR) MATCHING (GRUPO_PA, PARAM_PA)"),
          {{":GRUPO", Secao}, {":PARAM", Param}, {":VALOR", Valor}});
  GravarLog(Secao + "|" + Param, QStringLiteral("PARAM"), pConexao, Valor, antigo,
            QStringLiteral("VALOR_PA"));
}

const QString& SqlGravarLog() {
  static const QString sql = QStringLiteral(
      "EXECUTE PROCEDURE GRAVALOG (:CHAVE, :ARQ, :CAMPO, :USUARIO, :DATA, :VRANT, :VRATU)");
  return sql;
}

SqlBindList ValoresGravarLog(const QString& Chave, const QString& NomeTabela, const QString& VrAtu,
                             const QString& VrAnt, const QString& Campo) {
  // left() cuts without failing: a 45-character key goes as its first 30 characters and a
  // 250-character value as its first 100. DATA is the local time of this call.
  return {{":CHAVE", Chave.left(30)},
          {":ARQ", NomeTabela},
          {":CAMPO", Campo},
          {":USUARIO", QStringLiteral("MONITOR")},
          {":DATA", QDateTime::currentDateTime()},
          {":VRANT", VrAnt.left(100)},
          {":VRATU", VrAtu.left(100)}};
}

void GravarLog(const QString& Chave, const QString& NomeTabela, const QSqlDatabase& pConexao,
               const QString& VrAtu, const QString& VrAnt, const QString& Campo) {
  ExecSql(pConexao, SqlGravarLog(), ValoresGravarLog(Chave, NomeTabela, VrAtu, VrAnt, Campo));
}

qint64 getNewGenerator(const QString& NomeGenerator, const QSqlDatabase& pConexao) {
  // The name becomes part of the statement: only a plain identifier is accepted.
  static const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  // The check runs before any SQL: "A1_B" passes, while "GEN-1" or an empty name throws.
  if (!kIdentifier.match(NomeGenerator).hasMatch())
    throw Erro(QStringLiteral("Generator inválido: ") + NomeGenerator);
  // gen_id with step 1 advances the generator and returns the new value.
  QSqlQuery query = ExecSql(pConexao, "select gen_id(" + NomeGenerator + ", 1) from RDB$DATABASE");
  if (!query.next()) throw Erro(QStringLiteral("Generator sem valor: ") + NomeGenerator);
  return query.value(0).toLongLong();
}

QStringList FiliaisGrupo(const QSqlDatabase& pConexao, int pGrupoPerfil) {
  QSqlQuery query = ExecSql(pConexao,
                            QStringLiteral("SELECT F.ID_GRUPO_PERFIL_GF, F.FILIAL_GF\n"
                                           "FROM E_GRUPO_PERFIL_FILIAL F\n"
                                           "WHERE F.ID_GRUPO_PERFIL_GF = :GRUPO"),
                            {{":GRUPO", pGrupoPerfil}});
  QStringList filiais;
  while (query.next()) filiais << query.value(1).toString();
  return filiais;
}

}  // namespace norvik
