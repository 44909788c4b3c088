#include <gtest/gtest.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include "log/consulta_log.h"
#include "common/sql.h"
#include "log/log_store.h"
#include "support/fuso_horario.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
using Binds = std::vector<std::pair<QString, QVariant>>;
const QString kSelect = "SELECT id, perfil, operacao, identificador, tipo, data, mensagem FROM log ";

TEST(LogQuery, ClausesAndBindsByFilter) {
  // UTC-3 all year: the local day 10/03/2024 runs from 03:00:00 UTC to
  // 02:59:59.999 UTC of the 11th, to the millisecond the entries carry.
  test::FusoHorario fuso("<-03>3");
  const QDate dia(2024, 3, 10);
  auto filtro = [](QString perfil, QString tipo, QStringList operacoes, std::optional<QDate> ini,
                   std::optional<QDate> fim, QString texto) {
    return TFiltroLog{perfil, tipo, operacoes, ini, fim, texto};
  };
  struct Case {
    const char* name;
    TFiltroLog filtro;
    QStringList condicoes;
    Binds binds;
  };
  const Case cases[] = {
      {"every filter at Todos, no dates: the whole log", TFiltroLog{}, {}, {}},
      {"only an end date: one condition introduced by WHERE",
       filtro("*", "*", {}, {}, dia, ""),
       {" WHERE  data <= :fim"},
       {{":fim", "2024-03-11 02:59:59.999"}}},
      {"profile, type, operations and both dates: WHERE then AND",
       filtro("12", "I", {"Enviar NFe", "Buscar Dados NFe"}, dia.addDays(-9), dia, ""),
       {" WHERE  perfil = :perfil", " AND  tipo = :tipo",
        " AND  operacao IN (:operacao0,:operacao1)", " AND  data >= :inicio",
        " AND  data <= :fim"},
       {{":perfil", 12LL},
        {":tipo", "I"},
        {":operacao0", "Enviar NFe"},
        {":operacao1", "Buscar Dados NFe"},
        {":inicio", "2024-03-01 03:00:00.000"},
        {":fim", "2024-03-11 02:59:59.999"}}},
      {"a text: searched in the identifier and the message, its wildcards plain",
       filtro("*", "*", {}, {}, {}, "50%_a\\b"),
       {" WHERE  (identificador LIKE :texto1 ESCAPE '\\' OR mensagem LIKE :texto2 ESCAPE '\\')"},
       {{":texto1", "%50\\%\\_a\\\\b%"}, {":texto2", "%50\\%\\_a\\\\b%"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TConsultaLog consulta = MontarConsultaLog(c.filtro, TOrdemLog{}, nullptr, 200);
    const QStringList linhas = QStringList{kSelect} + c.condicoes +
                               QStringList{"ORDER BY data DESC, id DESC ", "LIMIT 200"};
    EXPECT_EQ(consulta.Linhas, linhas);
    EXPECT_EQ(consulta.Binds, c.binds);
  }
}

TEST(LogQuery, UserTextNeverEntersTheStatement) {
  const TFiltroLog filtro{"1 OR 1=1", "E' OR 'x'='x", {"x') OR ('1"}, {}, {}, "'; DROP TABLE log"};
  TLinhaLog depois;
  depois.Operacao = "z' OR 'z";
  const TConsultaLog consulta = MontarConsultaLog(filtro, {colOperacao, false}, &depois, 10);
  for (const char* fora : {"1=1", "'x'", "'1", "DROP", "'z"})
    EXPECT_FALSE(consulta.Texto().contains(fora)) << fora;
}

// Pages over a real store: every entry once, in order, whatever the column
// and direction, ties on the column broken by the entry number.
struct LogPages : ::testing::Test {
  test::TempAppDir dir;
  LogStore store;
  void SetUp() override {
    QDir().mkpath(dir.file("MonitorLog"));
    store.Open();
    store.SetRetencaoDias(36500);
    std::vector<LogEntry> entradas;
    const QDateTime t(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // Many entries share a moment, an operation or a profile.
    for (int i = 0; i < 57; ++i)
      entradas.push_back({i % 3, i % 2 ? "Enviar NFe" : "Gravar Pedido", "P" + QString::number(i),
                          i % 5 ? "I" : "E", "m", t.addSecs(i / 4)});
    store.AddLogs(entradas);
  }
  std::vector<TLinhaLog> Pagina(const TConsultaLog& consulta) {
    QSqlQuery q(store.Connection());
    EXPECT_TRUE(q.prepare(consulta.Texto()));
    for (const auto& [nome, valor] : consulta.Binds) q.bindValue(nome, valor);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    std::vector<TLinhaLog> linhas;
    while (q.next()) linhas.push_back(LerLinhaLog(q));
    return linhas;
  }
};

TEST_F(LogPages, PagesWalkEveryEntryOnceInOrder) {
  for (int coluna : {int(colData), int(colPerfil), int(colOperacao), int(colTipo)}) {
    for (bool decrescente : {true, false}) {
      SCOPED_TRACE(QString("coluna %1 %2").arg(coluna).arg(decrescente).toStdString());
      const TOrdemLog ordem{coluna, decrescente};
      std::vector<TLinhaLog> todas;
      std::optional<TLinhaLog> ultima;
      for (int paginas = 0; paginas < 100; ++paginas) {
        const auto pagina =
            Pagina(MontarConsultaLog(TFiltroLog{}, ordem, ultima ? &*ultima : nullptr, 10));
        todas.insert(todas.end(), pagina.begin(), pagina.end());
        if (pagina.size() < 10) break;
        ultima = pagina.back();
      }
      // What one statement ordered by the same keys returns (every entry,
      // each once).
      TConsultaLog inteira = MontarConsultaLog(TFiltroLog{}, ordem, nullptr, 1000);
      const auto esperadas = Pagina(inteira);
      ASSERT_EQ(todas.size(), 57u);
      ASSERT_EQ(esperadas.size(), 57u);
      for (size_t i = 0; i < todas.size(); ++i) ASSERT_EQ(todas[i].Id, esperadas[i].Id) << i;
    }
  }
}

TEST_F(LogPages, ADeepPageOfTheNewestFirstWalksTheDateIndex) {
  TLinhaLog depois;
  depois.Id = 30;
  depois.Data = "2026-01-01 00:00:07.000";
  for (const QString perfil : {"*", "1"}) {
    TFiltroLog filtro;
    filtro.Perfil = perfil;
    const TConsultaLog consulta = MontarConsultaLog(filtro, TOrdemLog{}, &depois, 10);
    QSqlQuery q(store.Connection());
    ASSERT_TRUE(q.prepare("EXPLAIN QUERY PLAN " + consulta.Texto()));
    for (const auto& [nome, valor] : consulta.Binds) q.bindValue(nome, valor);
    ASSERT_TRUE(q.exec());
    QStringList plano;
    while (q.next()) plano << q.value(3).toString();
    SCOPED_TRACE(plano.join(" | ").toStdString());
    // No sort of every entry, and a search, not a scan, of the index.
    EXPECT_FALSE(plano.join(' ').contains("TEMP B-TREE"));
    EXPECT_TRUE(plano.join(' ').contains("SEARCH"));
  }
}
}  // namespace
