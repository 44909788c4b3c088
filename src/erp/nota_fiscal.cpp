/*
 * Reads a sales order's invoice and builds the path of its authorised XML. LerDadosNF runs one
 * query that joins the order-to-invoice link with the sales invoice. Subqueries in that query pull
 * the staged order number, the first item's CFOP, the branch's XML folder and the per-branch
 * parameter. It then pads the invoice number and series. CaminhoXmlNFe turns those fields into the
 * path, after ChaveNFeValida has accepted the key.
 */
#include "erp/nota_fiscal.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"

namespace norvik {
namespace {
const QString kDadosNF = QStringLiteral(
    "SELECT NP.NUMPED_NP PEDIDO_ZPX, (SELECT E.NUM_PEDIDO_PE FROM E_PEDIDOS E WHERE "
    "E.NUM_PEDVENDA_PE = NP.NUMPED_NP) PEDIDO_ECOMMERCE, N.DOCTO_NS NUMERO, N.SERIE_NS SERIE, "
    "N.CHAVE_NFE_NS CHAVE, N.EMISSAO_NS EMISSAO, N.FILIAL_NS FILIAL, CAST(N.VALOR_NS AS "
    "NUMERIC(15,2)) VALORNOTA, CAST(N.VRMERC_NS AS NUMERIC(15,2)) VALORPRODS,\n"
    "(SELECT FIRST 1 I.CFOP_SA FROM ITENSNS I WHERE I.FILIAL_SA = N.FILIAL_NS AND I.DOCTO_SA = "
    "N.DOCTO_NS AND I.SERIE_SA = N.SERIE_NS) CFOP,\n"
    "(SELECT F.EMISNOTA_DIR_NFE_FI FROM FILIAL F WHERE F.COD_FI = N.FILIAL_NS) DIRETORIO_XML,\n"
    "(SELECT COALESCE(P.VALOR_PA, 'N') FROM PARAM P WHERE P.GRUPO_PA = 'DANFE' AND P.PARAM_PA = "
    "'SEPARA_XML_POR_FILIAL') SEPARA_XML_POR_FILIAL\n"
    "FROM NOTASAI_PEDVEND NP\n"
    "INNER JOIN NOTASAI N ON N.DOCTO_NS = NP.NUMNOTA_NP AND N.SERIE_NS = NP.SERIENOTA_NP AND "
    "N.FILIAL_NS = NP.FILIAL_NP AND N.TPNOTA_NS = 'V'\n"
    "WHERE NP.NUMPED_NP = :PEDIDO");

// The last n characters of zeros followed by the text.
QString Zeros(const QString& texto, int n) {
  // Zeros("123", 9) gives "000000123"; a text longer than n keeps only its last n characters.
  return (QString(n, '0') + texto).right(n);
}
}  // namespace

bool ChaveNFeValida(const QString& pChave) {
  static const QRegularExpression kChave(QStringLiteral("^[0-9]{44}$"));
  return kChave.match(pChave).hasMatch();
}

bool TDadosNFe::Autorizada() const {
  return TemNota() && ChaveNFeValida(ChaveNF);
}

TDadosNFe LerDadosNF(const QSqlDatabase& pConexao, const QString& pPedido) {
  QSqlQuery q = ExecSql(pConexao, kDadosNF, {{":PEDIDO", pPedido}});
  TDadosNFe d;
  // When no row is found the defaults are returned, so NumeroNF stays "0" and TemNota is false.
  if (!q.next()) return d;
  d.Pedido = TextOf(q, "PEDIDO_ECOMMERCE");
  d.NumeroNF = Zeros(TextOf(q, "NUMERO").trimmed(), 9);
  d.SerieNF = Zeros(TextOf(q, "SERIE").trimmed(), 3);
  d.ChaveNF = TextOf(q, "CHAVE").trimmed();
  d.EmissaoNF = DateOf(q, "EMISSAO");
  d.Filial = IntOf(q, "FILIAL");
  d.TotalNF = q.value("VALORNOTA").toDouble();
  d.TotalProdNF = q.value("VALORPRODS").toDouble();
  d.CFOPNF = TextOf(q, "CFOP");
  d.DirEnvXml = TextOf(q, "DIRETORIO_XML");
  d.SeparaXmlPorFilial = TextOf(q, "SEPARA_XML_POR_FILIAL");
  return d;
}

QString CaminhoXmlNFe(const TDadosNFe& pDados) {
  if (!ChaveNFeValida(pDados.ChaveNF))
    throw Erro("Chave de acesso inválida: \"" + pDados.ChaveNF + "\"");
  // Native separators become "/" and trailing slashes are dropped, so the folder joins
  // "/xml_nfe_prot" with a single slash; "C:\NFe\" becomes "C:/NFe".
  QString dir = QDir::fromNativeSeparators(pDados.DirEnvXml);
  while (dir.endsWith('/')) dir.chop(1);
  QString caminho = dir + "/xml_nfe_prot";
  if (pDados.SeparaXmlPorFilial == "S") caminho += "/Filial_" + QString::number(pDados.Filial);
  // mid(2, 4) takes the four characters after the two-digit state code, so a key starting "352403"
  // gives the folder "202403".
  return caminho + "/20" + pDados.ChaveNF.mid(2, 4) + "/" + pDados.ChaveNF + "-NFe-protocolo.xml";
}

}  // namespace norvik
