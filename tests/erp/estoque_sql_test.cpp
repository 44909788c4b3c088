// The quantity a listing offers, in the four variants of the stock
// statement, on the demo stock: T-shirt M (item 16) has 12 in branch 1 with 2
// reserved and 4 in branch 2, one entry document of 12; the mug (item 17)
// has entry documents of 3 and 4 in branch 1 and 6 in branch 2.
#include <gtest/gtest.h>

#include "common/error.h"
#include "erp/estoque_sql.h"
#include "support/banco_demo.h"

using namespace norvik;

namespace {

class EstoqueSql : public test::BancoDemo {};

TEST_F(EstoqueSql, QtdeEstoqueUnificadoInTheFourVariants) {
  struct Caso {
    const char* nome;
    bool movimento;
    bool unificado;
    int item;
    int perfil;
    const char* anuncio;
    double esperado;
  } casos[] = {
      {"balance per branch subtracts the reservation", false, false, 16, 3, "X", 10},
      {"balance unified sums both branches, no reservation", false, true, 16, 3, "X", 16},
      {"movement per branch", true, false, 16, 3, "X", 12},
      {"movement unified sums every entry document", true, true, 17, 3, "X", 13},
      {"movement unified, one document", true, true, 16, 3, "X", 12},
      {"listing increment added to positive stock", false, false, 13, 3, "22334456", 12},
      {"negative balance gives 0 without the increment", false, false, 11, 3, "22334456", 0},
      {"no stock row", false, false, 15, 3, "X", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Parametro("NORVIK_MP", "ESTOQUE_UNIFICADO", c.unificado ? "S" : "N");
    EXPECT_DOUBLE_EQ(QtdeEstoqueUnificado(db_, c.movimento, c.item, 1, c.perfil, c.anuncio),
                     c.esperado);
  }
}

TEST_F(EstoqueSql, AGroupWithoutBranchesIsAnErrorNotZero) {
  Parametro("NORVIK_MP", "ESTOQUE_UNIFICADO", "S");
  for (bool movimento : {false, true}) {
    EXPECT_THROW(MontarSQL(db_, 99, movimento), Erro);
    EXPECT_THROW(QtdeEstoqueUnificado(db_, movimento, 16, 99, 3, "X"), Erro);
  }
  Parametro("NORVIK_MP", "ESTOQUE_UNIFICADO", "N");
  EXPECT_DOUBLE_EQ(QtdeEstoqueUnificado(db_, false, 16, 99, 3, "X"), 10);
}

TEST_F(EstoqueSql, FreeSourcesFollowTheModeGiven) {
  struct Caso {
    bool movimento;
    QStringList fontes;  // stock code|free quantity, oldest entry first
  } casos[] = {
      {true, {"9001|3", "9002|4"}},
      {false, {"17|20"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.movimento);
    EXPECT_EQ(Linhas(GerarSqlEstProdEstMovDisp(c.movimento), {{":FILIAL", 1},
                                                              {":PROD", "5001"},
                                                              {":PADRON", "001"},
                                                              {":MARCA", "01"},
                                                              {":TAM", "*"}}),
              c.fontes);
  }
}

}  // namespace
