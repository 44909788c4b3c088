#pragma once
// The ERP's parameter table PARAM, its audit procedure GRAVALOG, generators
// and the branches of a profile group. Each routine runs on the connection it
// is given, so every thread calls them with its own; none catches an error.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "common/sql.h"

namespace norvik {

QString getParameter(const QSqlDatabase& pConexao, const QString& Secao, const QString& Param,
                     const QString& Default);

// Writes the value and audits the change of VALOR_PA.
void setParameter(const QSqlDatabase& pConexao, const QString& Secao, const QString& Valor,
                  const QString& Param);

// Audits a changed field through GRAVALOG: the key is cut to 30 characters,
// the values to 100; the user is "MONITOR".
void GravarLog(const QString& Chave, const QString& NomeTabela, const QSqlDatabase& pConexao,
               const QString& VrAtu, const QString& VrAnt, const QString& Campo);
// The GRAVALOG call GravarLog runs and its values, for a caller that runs it
// through statements prepared once (a conversion writes many entries).
const QString& SqlGravarLog();
SqlBindList ValoresGravarLog(const QString& Chave, const QString& NomeTabela, const QString& VrAtu,
                             const QString& VrAnt, const QString& Campo);

// The generator's next value; it advances on every call.
qint64 getNewGenerator(const QString& NomeGenerator, const QSqlDatabase& pConexao);

QStringList FiliaisGrupo(const QSqlDatabase& pConexao, int pGrupoPerfil);

}  // namespace norvik
