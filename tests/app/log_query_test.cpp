/*
 * Checks that MontarConsultaLog builds the log SELECT from a profile, a type and optional start
 * and end dates. A "*" profile or type adds no condition. The first condition opens with WHERE and
 * later ones with AND. Dates are bound as UTC text that spans the local day. User text reaches the
 * statement only through named binds.
 */
#include <gtest/gtest.h>

#include "support/fuso_horario.h"
#include "app/log_query.h"

using namespace norvik;

namespace {
using Binds = std::vector<std::pair<QString, QVariant>>;

TEST(LogQuery, ClausesAndBindsByFilter) {
  // UTC-3 all year: the local day 10/03/2024 runs from 03:00:00 UTC to
  // 02:59:59.999 UTC of the 11th, to the millisecond the entries carry.
  test::FusoHorario fuso("<-03>3");
  const QDate dia(2024, 3, 10);
  struct Case {
    const char* name;
    QString perfil, tipo;
    std::optional<QDate> ini, fim;
    QStringList linhas;
    Binds binds;
  };
  // Conditions keep a fixed order: profile, type, start, end. In the last case dia.addDays(-9) is
  // 2024-03-01, so :inicio becomes 2024-03-01 03:00:00.000, and the profile "12" is bound as the
  // integer 12LL.
  const Case cases[] = {
      {"every filter at Todos, no dates: the whole log",
       "*",
       "*",
       {},
       {},
       {"SELECT * FROM log ", "ORDER BY data "},
       {}},
      {"only an end date: one condition introduced by WHERE",
       "*",
       "*",
       {},
       dia,
       {"SELECT * FROM log ", " WHERE  data <= :fim", "ORDER BY data "},
       {{":fim", "2024-03-11 02:59:59.999"}}},
      {"only a start date",
       "*",
       "*",
       dia,
       {},
       {"SELECT * FROM log ", " WHERE  data >= :inicio", "ORDER BY data "},
       {{":inicio", "2024-03-10 03:00:00.000"}}},
      {"type only",
       "*",
       "E",
       {},
       {},
       {"SELECT * FROM log ", " WHERE  tipo = :tipo", "ORDER BY data "},
       {{":tipo", "E"}}},
      {"profile, type and both dates: WHERE then AND",
       "12",
       "I",
       dia.addDays(-9),
       dia,
       {"SELECT * FROM log ", " WHERE  perfil = :perfil", " AND  tipo = :tipo",
        " AND  data >= :inicio", " AND  data <= :fim", "ORDER BY data "},
       {{":perfil", 12LL},
        {":tipo", "I"},
        {":inicio", "2024-03-01 03:00:00.000"},
        {":fim", "2024-03-11 02:59:59.999"}}},
  };
  // Lines, joined text and binds are all compared in order, so reordering a condition or a bind
  // fails even when the SQL stays equivalent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TConsultaLog consulta = MontarConsultaLog(c.perfil, c.tipo, c.ini, c.fim);
    EXPECT_EQ(consulta.Linhas, c.linhas);
    EXPECT_EQ(consulta.Texto(), c.linhas.join('\n'));
    EXPECT_EQ(consulta.Binds, c.binds);
  }
}

TEST(LogQuery, UserTextNeverEntersTheStatement) {
  // A profile that is not a number is still bound, as a QString, and the quotes in the type reach
  // only its bind.
  const TConsultaLog consulta = MontarConsultaLog("1 OR 1=1", "E' OR 'x'='x", {}, {});
  EXPECT_FALSE(consulta.Texto().contains("1=1") || consulta.Texto().contains("'x'"));
  EXPECT_EQ(consulta.Binds,
            (Binds{{":perfil", QString("1 OR 1=1")}, {":tipo", QString("E' OR 'x'='x")}}));
}
}  // namespace
