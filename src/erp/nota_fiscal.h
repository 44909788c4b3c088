#pragma once
// The sales invoice of a sales order (NOTASAI through NOTASAI_PEDVEND) and
// where the ERP files its authorised NF-e XML.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace norvik {

// Invoice data of one sales order.
struct TDadosNFe {
  QString Pedido;  // the marketplace order number; "ERRO" when the lookup failed
  QString NumeroNF = QStringLiteral("0");  // 9 digits; "0" without an invoice or after a failure
  QString SerieNF;                         // 3 digits
  QString ChaveNF;                         // access key
  QDateTime EmissaoNF;
  double TotalNF = 0;
  double TotalProdNF = 0;
  QString CFOPNF;              // of the first invoice item
  QString DirEnvXml;           // the branch's NF-e folder
  QString SeparaXmlPorFilial;  // "S": the ERP files XMLs per branch
  int Filial = 0;

  bool Falhou() const { return Pedido == QLatin1String("ERRO"); }
  bool TemNota() const { return NumeroNF != QLatin1String("0"); }
  // An invoice the marketplace can take: one with a 44-digit access key.
  bool Autorizada() const;
};

// Whether the key is an NF-e access key: 44 digits.
bool ChaveNFeValida(const QString& pChave);

// The sales invoice of the sales order, the first when there are several;
// NumeroNF "0" when there is none. Raises Erro on a database error.
TDadosNFe LerDadosNF(const QSqlDatabase& pConexao, const QString& pPedido);

// The authorised XML of the invoice: <DirEnvXml>/xml_nfe_prot[/Filial_<n>]/
// 20<year and month of the key>/<key>-NFe-protocolo.xml. Raises Erro for a
// key that is not an access key (it names folders of the path).
QString CaminhoXmlNFe(const TDadosNFe& pDados);

}  // namespace norvik
