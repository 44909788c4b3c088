#pragma once
// The per-profile totals of pending work: one row per active profile.

#include <QDate>
#include <QSqlQuery>

#include "erp/tsql.h"

namespace norvik {

struct TTotaisPedidos {
  int NumPerfis = 1;
  int QtdeNaoFaturados = 0;
  int QtdeAguardandoAutorizEnvioNFe = 0;
  int QtdeAguardandoEnvioNFe = 0;
  int QtdeImportadosErro = 0;
  int QtdeAguardandoEtiq = 0;
  int EtiqNaoImpressa = 0;
};

// hoje: the day the one-month horizon is counted back from.
tSQL MontarSQLTotalizacoes(const QDate& hoje = QDate::currentDate());

// The statement of the totals of one profile, or summed over every active
// profile for 0.
QString SQLTotaisPedidos(int perfil);
// The figures of a row of that statement (the profile count only for 0).
TTotaisPedidos LerLinhaTotais(const QSqlQuery& q, int perfil);

}  // namespace norvik
