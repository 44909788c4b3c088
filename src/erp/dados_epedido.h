#pragma once
// What the conversions write on a staged order (E_PEDIDOS) besides its
// status: the detail each marketplace reads, the settled values, the buyer,
// the cancellation reason, the invoice key and the printable label. Each runs
// inside the caller's transaction (or on the connection it is given).

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "erp/comandos_erp.h"

namespace norvik {

// The detail of a marketplace order as it lands on its staged row; each
// marketplace writes the members its detail carries.
struct TDetalheEPedido {
  int Id = 0;  // ID_PE
  QString Conteudo;
  QDateTime Emissao;
  QString Documento;
  QString Nome;  // kept when the row already holds a name
  double Total = 0;
  double Frete = 0;
  double Descto = 0;
  QVariant EnviarAte;  // a null date keeps the stored one (Shopee, TikTok Shop)
  QString Status;
  QString Plp;
  QString Envio;
};
void GravarDetalheShopee(TComandosErp& c, const TDetalheEPedido& d);
void GravarDetalheTiktok(TComandosErp& c, const TDetalheEPedido& d);
// Shein has no shipping fee (stored 0) and always ships by EnviarAte.
void GravarDetalheShein(TComandosErp& c, const TDetalheEPedido& d);

// The values a settled Shopee order (its escrow) leaves on the row.
struct TValoresEPedido {
  int Id = 0;
  QString Conteudo;
  double Total = 0;
  double Receber = 0;
  double Descto = 0;
  double Frete = 0;
};
void GravarValoresEPedido(TComandosErp& c, const TValoresEPedido& v);

void GravarMotivoCancelamento(TComandosErp& c, int idPedido, const QString& motivo);
// The reason Shopee's cancellation of an order it no longer knows leaves.
void GravarPedidoNaoEncontrado(TComandosErp& c, int idPedido);
void GravarConteudoOrig(TComandosErp& c, int idPedido, const QString& conteudo);
// The buyer of the converted order as the customer table holds it.
void GravarClienteEPedido(TComandosErp& c, int idPedido, const QString& documento,
                          const QString& nome);

// Marks the profile's staged order (by its marketplace number) as invoiced
// with the given key.
void GravarNFeEnviada(const QSqlDatabase& pConexao, int perfil, const QString& numPedido,
                      const QString& chave);

// Stores the printable label and its kind ("ZPL" or "ZPLI").
void GravarEtiquetaZpl(const QSqlDatabase& pConexao, int idPedido, const QByteArray& conteudo,
                       const QString& tipo);

}  // namespace norvik
