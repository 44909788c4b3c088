#include "erp/auditoria.h"

#include <QDateTime>

namespace norvik {

void Auditar(TComandosErp& pComandos, const QString& Chave, const QString& NomeTabela,
             const QString& VrAtu, const QString& VrAnt, const QString& Campo) {
  pComandos.Exec(QStringLiteral("EXECUTE PROCEDURE GRAVALOG (:CHAVE, :ARQ, :CAMPO, :USUARIO, "
                                ":DATA, :VRANT, :VRATU)"),
                 {{":CHAVE", Chave.left(30)},
                  {":ARQ", NomeTabela},
                  {":CAMPO", Campo},
                  {":USUARIO", QStringLiteral("MONITOR")},
                  {":DATA", QDateTime::currentDateTime()},
                  {":VRANT", VrAnt.left(100)},
                  {":VRATU", VrAtu.left(100)}});
}

}  // namespace norvik
