#pragma once
// The unified-stock pass on the demo ERP database, its counterparts the
// simulator over HTTPS: the changed-product list of a Shopee batch and what
// the pass leaves behind (request bodies, stock-update log rows).

#include <string>
#include <vector>

#include "support/simulated_engine.h"

namespace norvik::test {

class PublicacaoDemo : public SimulatedEngine {
 protected:
  TListaRegProd lista;

  void SetUp() override {
    SimulatedEngine::SetUp();
    // The demo database in place of the empty one.
    engine->FConnection = db = {};
    CloseConnection(ErpConnections::kConZPX);
    CopyDemoErpDatabase(dir.file("demo.fdb"));
    db = OpenEmbedded(ErpConnections::kConZPX, dir.file("demo.fdb"));
    engine->FConnection = db;
    SetParametroMP("ESTOQUE_UNIFICADO", "S");
  }

  void TearDown() override {
    DrainMainThread();  // no entry of this test lands in the next one's store
    SimulatedEngine::TearDown();
  }

  void Vendido(const QString& variacao) { engine->AdicionarProdutoLista(db, lista, variacao); }
  void Publicar() { engine->AtualizarEstoqueUnificado(db, lista, "GRAVAR_PEDIDOS_SHOPEE"); }

  // The rows of a query, their columns joined by "|".
  QStringList Linhas(const QString& sql) {
    QSqlQuery q = ExecSql(db, sql);
    QStringList out;
    while (q.next()) {
      QStringList cols;
      for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString().trimmed();
      out << cols.join('|');
    }
    return out;
  }
  // Log id, stock item, quantity and profile of every published variation.
  QStringList Publicados() {
    return Linhas(
        "SELECT ID_LOG_LI, ID_PROD_ITEM_ESTOQUE_LI, QTDE_LI, ID_PERFIL_LI FROM "
        "LOG_ATUALIZ_ESTOQUE_MP_ITENS ORDER BY ID_LOG_LI, ID_PERFIL_LI");
  }
  std::vector<std::string> Corpos(const char* path) {
    std::vector<std::string> out;
    for (const auto& r : sim->RequestsTo(path)) out.push_back(r.body);
    return out;
  }
  QStringList Erros() { return Entries().filter("|E|"); }
};

}  // namespace norvik::test
