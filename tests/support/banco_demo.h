#pragma once
// A fresh copy of the demo ERP database per test, with small helpers to
// read single values and set the ERP parameters a case needs.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "common/sql.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

// Readable failure messages for texts and lists of rows.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << '"' << s.toStdString() << "\" ";
  *os << '}';
}

namespace norvik::test {

class BancoDemo : public ::testing::Test {
 protected:
  void SetUp() override { NovoBanco(); }

  // A fresh copy on a new connection (a table of cases starts each case anew).
  void NovoBanco() {
    if (db_.isOpen()) db_.close();
    ++copias_;
    const QString path = dir_.file(QStringLiteral("erp%1.fdb").arg(copias_));
    CopyDemoErpDatabase(path);
    db_ = OpenEmbedded(
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            QString::number(copias_),
        path);
  }

  QVariant Valor(const QString& sql, SqlBinds binds = {}) const {
    QSqlQuery q = ExecSql(db_, sql, binds);
    return q.next() ? q.value(0) : QVariant();
  }
  int Inteiro(const QString& sql, SqlBinds binds = {}) const { return Valor(sql, binds).toInt(); }
  QString Texto(const QString& sql, SqlBinds binds = {}) const {
    return Valor(sql, binds).toString();
  }
  // Every row of sql, columns trimmed (the driver pads CHAR columns) and
  // joined by "|", rows in the statement's order.
  QStringList Linhas(const QString& sql, SqlBinds binds = {}) const {
    QSqlQuery q = ExecSql(db_, sql, binds);
    QStringList linhas;
    while (q.next()) {
      QStringList colunas;
      for (int i = 0; i < q.record().count(); ++i)
        colunas << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString().trimmed());
      linhas << colunas.join('|');
    }
    return linhas;
  }
  void Parametro(const QString& grupo, const QString& nome, const QString& valor) const {
    ExecSql(db_,
            "UPDATE OR INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES (:G, :P, :V) "
            "MATCHING (GRUPO_PA, PARAM_PA)",
            {{":G", grupo}, {":P", nome}, {":V", valor}});
  }

  // The demo's invoiced orders (db/demo.sql): their staged rows are left out by kForaDaDemo;
  // their sales orders, one line each, are these.
  static inline const QString kForaDaDemo = QStringLiteral("ID_PE NOT BETWEEN 901 AND 904");
  static inline const QStringList kPedidosVendaDemo = {"EC900901", "EC900902", "EC900903",
                                                       "EC900904"};

  TempAppDir dir_;
  QSqlDatabase db_;
  int copias_ = 0;
};

}  // namespace norvik::test
