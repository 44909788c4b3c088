#pragma once
// What a conversion needs of the selected integration profile: its ids, the
// defaults of a new sales order and the stock settings read when the
// profile was selected.

#include <QString>

namespace norvik {

struct TPerfilPedido {
  int Perfil = 0;
  int Grupo = 0;
  int FilialPedido = 0;
  int IdRepresPadrao = 0;
  int IdTranspPadrao = 0;
  int IdTabPrecosPadrao = 0;
  int IdPrazoPadrao = 0;
  int TipoFretePadrao = 0;
  QString DesctoNaoDestacNFPedido = QStringLiteral("N");
  // "PROD_ESTOQUE" / "PROD_ESTOQUE_MOV" is "S": stock lives in entry documents.
  bool ProdEstoqueMov = false;
  // "NORVIK_MP" / "ESTOQUE_UNIFICADO" is "S": reservations of the whole group count.
  bool EstoqueUnificado = false;
};

}  // namespace norvik
