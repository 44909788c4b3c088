/*
 * Gives each test a copy of the template ERP database, opened under the connection name that
 * TearDown closes. It installs a real log store as the main one and creates a TIntegracao pointed
 * at that connection and at a log file in the temporary folder. Helpers insert complete profile,
 * order and order-line rows with per-test overrides and write NORVIK_MP parameters. They also read
 * back what the engine logged, from both its text file and the store. TearDown undoes SetUp in
 * reverse order.
 */
#pragma once
// An engine on a fresh development ERP database, with its log hand-over
// landing in a real log store and text file of a temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <map>

#include "common/sql.h"
#include "config/deploy_settings.h"
#include "config/erp_connections.h"
#include "config/firebird.h"
#include "integration/integracao.h"
#include "integration/marketplace.h"
#include "log/log_handover.h"
#include "log/log_store.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

namespace norvik::test {

class EngineFixture : public ::testing::Test {
 protected:
  TempAppDir dir;
  DeploySettingsScope settings{QByteArray()};  // no deployment settings until a test sets them
  LogStore store;
  QSqlDatabase db;
  std::unique_ptr<TIntegracao> engine;

  void SetUp() override {
    QDir().mkpath(dir.file("MonitorLog"));
    CopyErpDatabase(dir.file("erp.fdb"));
    db = OpenEmbedded(ErpConnections::kConZPX, dir.file("erp.fdb"));
    store.Open();
    SetMainLogStore(&store);
    engine = std::make_unique<TIntegracao>();
    engine->FConnection = db;
    engine->FLogFile = dir.file("MonitorLog/engine.log");
    // These rows are the ones InsertProfile's defaults refer to: branch 1, payment term code '30',
    // price table 'T1' and profile group 3.
    Exec("INSERT INTO FILIAL (COD_FI, CGC_FI) VALUES (1, '12.345.678/0001-90')");
    Exec("INSERT INTO PRAZOPAGTO (ID_PP, COD_PP) VALUES (5, '30')");
    Exec("INSERT INTO TABELA_PRECOS (ID_TP, COD_TP) VALUES (6, 'T1')");
    Exec("INSERT INTO E_GRUPO_PERFIL (ID_GP, NIVEL_ENVIO_PROD_GP) VALUES (3, NULL)");
  }

  void TearDown() override {
    // The engine goes first, while the log store and connection it was given still exist; the
    // store is then unset before the fixture destroys it.
    engine.reset();
    SetMainLogStore(nullptr);
    // The fixture's own handle is dropped first, so no copy of the connection is left when
    // CloseConnection runs.
    db = {};
    CloseConnection(ErpConnections::kConZPX);
  }

  void Exec(const QString& sql) { ExecSql(db, sql); }

  // The selected profile's marketplace as its own class.
  template <class T>
  T& Marketplace() {
    // A dynamic_cast on a reference throws std::bad_cast when the selected marketplace is not a T,
    // so the test fails instead of using the wrong type.
    return dynamic_cast<T&>(engine->Marketplace());
  }

  void SetParametroMP(const QString& key, const QString& value) {
    ExecSql(
        db,
        "UPDATE OR INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('NORVIK_MP', :K, :V) "
        "MATCHING (GRUPO_PA, PARAM_PA)",
        {{":K", key}, {":V", value}});
  }

  // A complete, valid profile of the integrator; overrides set columns
  // (a null QVariant writes NULL).
  void InsertProfile(int id, int integrador, std::map<QString, QVariant> overrides = {}) {
    std::map<QString, QVariant> cols{{"ID_PI", id},
                                     {"ID_INTEGRACAO_PI", integrador},
                                     {"DESCRICAO_PI", "Perfil " + QString::number(id)},
                                     {"STATUS_PI", "A"},
                                     {"ID_REPRES_PADRAO_PI", 9},
                                     {"COD_PRAZO_PADRAO_PI", "30"},
                                     {"COD_TAB_PRECO_PADRAO_PI", "T1"},
                                     {"TOKEN_ACESSO_PI", "cliente-" + QString::number(id)},
                                     {"SENHA_ACESSO_PI", "segredo-" + QString::number(id)},
                                     {"ID_TRANSP_PADRAO_PI", 4},
                                     {"FILIAL_PEDVENDA_PI", 1},
                                     {"LOGISTIC_PI", "Correios"},
                                     {"GRUPO_PERFIL_PI", 3},
                                     {"ENVIAR_NFE_PI", "S"},
                                     {"DESCTO_N_DESTAC_NF_PI", "N"}};
    // An override replaces a default or adds a column the defaults lack; for example,
    // {"STATUS_PI", QVariant()} inserts the profile with STATUS_PI NULL.
    for (const auto& [k, v] : overrides) cols[k] = v;
    InsertRow("E_PERFIL_INTEGRACAO", cols);
  }

  // A staged order; overrides set columns (a null QVariant writes NULL).
  void InsertPedido(int id, int perfil, int integrador,
                    std::map<QString, QVariant> overrides = {}) {
    std::map<QString, QVariant> cols{{"ID_PE", id},
                                     {"ID_PERFIL_INTEGRACAO_PE", perfil},
                                     {"ID_INTEGRACAO_PE", integrador},
                                     {"NUM_PEDIDO_PE", "MP" + QString::number(id)},
                                     {"DATA_SINC_PE", QDateTime::currentDateTime()}};
    for (const auto& [k, v] : overrides) cols[k] = v;
    InsertRow("E_PEDIDOS", cols);
  }

  // An active line of the sales order.
  void InsertItemPedidoVenda(const QString& pedido, const QString& item = "1",
                             const QVariant& sit = QVariant()) {
    InsertRow("ITENSPV", {{"PEDIDO_IT", pedido}, {"ITEM_IT", item}, {"SIT_IT", sit}});
  }

  void InsertRow(const QString& table, const std::map<QString, QVariant>& cols) {
    QStringList names, marks;
    for (const auto& [k, v] : cols) {
      names << k;
      marks << ":" + k;
    }
    QSqlQuery q(db);
    // Each column is bound through a placeholder named after it. For example, ID_PE and
    // NUM_PEDIDO_PE give INSERT INTO E_PEDIDOS (ID_PE,NUM_PEDIDO_PE) VALUES
    // (:ID_PE,:NUM_PEDIDO_PE), and std::map keeps both lists in the same sorted order.
    q.prepare("INSERT INTO " + table + " (" + names.join(',') + ") VALUES (" + marks.join(',') +
              ")");
    for (const auto& [k, v] : cols) q.bindValue(":" + k, v);
    // A failed insert is a non-fatal failure, so the test goes on without the row.
    if (!q.exec()) ADD_FAILURE() << SqlErrorText(q.lastError()).toStdString();
  }

  // Lines the engine wrote to its text file, without their time stamps.
  QStringList EngineLines() {
    DrainMainThread();
    QStringList lines;
    for (const QString& line :
         QString::fromUtf8(dir.read("MonitorLog/engine.log")).split("\r\n", Qt::SkipEmptyParts))
      lines << line.mid(20);
    return lines;
  }

  // Log entries as "perfil|operacao|identificador|tipo|mensagem".
  QStringList Entries() {
    DrainMainThread();
    QSqlQuery q =
        ExecSql(store.Connection(),
                "SELECT perfil, operacao, identificador, tipo, mensagem FROM log ORDER BY id");
    QStringList out;
    while (q.next())
      out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString(), q.value(4).toString()}
                 .join('|');
    return out;
  }
};

}  // namespace norvik::test
