#pragma once
// Converted orders of a profile with their sales orders, stock outputs and
// sales invoices (NOTASAI, NOTASAI_PEDVEND, ITENSNS, the authorised XML
// filed where the ERP files it), against the simulator's per-order
// fulfilment state over HTTPS.

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "atendimento.h"
#include "common/dataset.h"
#include "integration/etiquetas/arquivos_etiqueta.h"
#include "pedidos_estado.h"
#include "support/simulated_engine.h"

namespace norvik::test {

class Atendimento : public SimulatedEngine {
 public:  // the cases of a table reach them too
  std::shared_ptr<sim::PedidosEstado> mp = std::make_shared<sim::PedidosEstado>();
  TDataSet q;
  int proximaNota = 100;

  void SetUp() override {
    SimulatedEngine::SetUp();
    sim->AddService("/", std::make_shared<sim::FulfilmentService>(sim->Tokens(), mp));
    ExecSql(db, "UPDATE FILIAL SET EMISNOTA_DIR_NFE_FI = :D WHERE COD_FI = 1",
            {{":D", dir.file("NFe")}});
  }

  void TearDown() override {
    DrainMainThread();  // this test's entries go to its own store
    SimulatedEngine::TearDown();
  }

  // A 44-digit access key of December 2026 whose last digits are n.
  static QString Chave(int n) {
    return "3526121234567800019055001" + QString::number(n).rightJustified(19, '0');
  }

  // A staged order converted into sales order pv, with one active line and
  // one stock output of the integration; on the marketplace with its status.
  void Convertido(int id, int perfil, int integrador, const QString& numero,
                  const std::string& marketplace, const std::string& status,
                  std::map<QString, QVariant> colunas = {}) {
    const QString pv = "EC" + QString::number(id).rightJustified(6, '0');
    colunas["NUM_PEDIDO_PE"] = numero;
    colunas["NUM_PEDVENDA_PE"] = pv;
    colunas.try_emplace("NF_AUTORIZADA_ENVIO_PE", "S");
    colunas.try_emplace("NF_ENVIADA_PE", "N");
    InsertPedido(id, perfil, integrador, colunas);
    InsertRow("PEDVENDA", {{"NUM_PV", pv}, {"BLOQUEIO_PV", "N"}});
    InsertItemPedidoVenda(pv, "1", "B");
    InsertRow("PROD_ESTOQUE_MOV", {{"CODIGO_MV", id},
                                   {"DOCTO_MV", pv},
                                   {"ENTSAI_MV", "S"},
                                   {"PROD_MV", "1001"},
                                   {"QTDE_MV", 1},
                                   {"USUARIO_MV", "ZIVAZIVU"}});
    sim::PedidoEstado e;
    e.numero = numero.toStdString();
    e.marketplace = marketplace;
    e.status = status;
    mp->Put(e);
  }

  static QByteArray Xml(const QString& chave) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" +
           chave.toUtf8() +
           "\"><emit><xNome>Calçados Conceição Ltda</xNome></emit><det nItem=\"1\"><prod>"
           "<xProd>Sandália couro açúcar 36</xProd></prod></det></infNFe></NFe><protNFe>"
           "<infProt><chNFe>" +
           chave.toUtf8() +
           "</chNFe><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
           "</protNFe></nfeProc>\n";
  }

  // The sales invoice of the staged order's sales order; with a file, its
  // authorised XML where the ERP files it. Returns the file's bytes.
  QByteArray Faturar(int id, const QString& chave, bool arquivo = true, bool porFilial = false) {
    const QString pv = "EC" + QString::number(id).rightJustified(6, '0');
    const QString numero = QString::number(++proximaNota);
    InsertRow("NOTASAI", {{"DOCTO_NS", numero},
                          {"SERIE_NS", "1"},
                          {"FILIAL_NS", 1},
                          {"TPNOTA_NS", "V"},
                          {"CHAVE_NFE_NS", chave},
                          {"EMISSAO_NS", QDateTime(QDate(2026, 12, 12), QTime(10, 0))},
                          {"VALOR_NS", 129.9},
                          {"VRMERC_NS", 119.9}});
    InsertRow("NOTASAI_PEDVEND",
              {{"NUMNOTA_NP", numero}, {"SERIENOTA_NP", "1"}, {"FILIAL_NP", 1}, {"NUMPED_NP", pv}});
    InsertRow("ITENSNS",
              {{"FILIAL_SA", 1}, {"DOCTO_SA", numero}, {"SERIE_SA", "1"}, {"CFOP_SA", "5102"}});
    const QByteArray xml = Xml(chave);
    if (arquivo) {
      const QString pasta =
          dir.file("NFe/xml_nfe_prot") + (porFilial ? "/Filial_1" : "") + "/202612";
      QDir().mkpath(pasta);
      QFile f(pasta + "/" + chave + "-NFe-protocolo.xml");
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(xml);
    }
    return xml;
  }

  // The invoice of the staged order id with the key, one line per item
  // sku + i + " - Item " + i; the items a converted label lists.
  void NotaComItens(int id, const QString& chave, int itens, const QString& sku = "SKU-") {
    ExecSql(db, "UPDATE E_PEDIDOS SET CHAVE_NFE_PE = :C WHERE ID_PE = :ID",
            {{":C", chave}, {":ID", id}});
    const QString docto = QString::number(5000 + id);
    InsertRow("NOTASAI", {{"DOCTO_NS", docto},
                          {"SERIE_NS", "1"},
                          {"FILIAL_NS", 1},
                          {"TPNOTA_NS", "V"},
                          {"CHAVE_NFE_NS", chave}});
    for (int i = 1; i <= itens; ++i) {
      InsertRow("PROD_ITEM_ESTOQUE",
                {{"ID_PI", id * 100 + i}, {"CODIGO_PI", sku + QString::number(i)}});
      InsertRow("ITENSNS", {{"FILIAL_SA", 1},
                            {"DOCTO_SA", docto},
                            {"SERIE_SA", "1"},
                            {"QTDE_SA", 1},
                            {"DESC_SA", "Item " + QString::number(i)},
                            {"ID_PROD_ITEM_ESTOQUE_SA", id * 100 + i}});
    }
  }

  // The label converter beside the program: the project's own, or a script
  // standing in for it.
  void Conversor(const QByteArray& script = {}) {
    QFile::remove(ProgramaConversorZPL());
    if (script.isEmpty()) {
      ASSERT_TRUE(QFile::copy(PDF2ZPL_PROGRAM, ProgramaConversorZPL()));
      return;
    }
    dir.write("pdf2zpl", "#!/bin/sh\n" + script);
    QFile(ProgramaConversorZPL())
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void SepararXmlPorFilial(const QString& valor) {
    ExecSql(db,
            "UPDATE OR INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('DANFE', "
            "'SEPARA_XML_POR_FILIAL', :V) MATCHING (GRUPO_PA, PARAM_PA)",
            {{":V", valor}});
  }

  // Every staged order of the profile, as the fulfilment selections carry them.
  void Selecionar(int perfil) {
    q.Open(db,
           "SELECT E.*, (SELECT * FROM SITUACAO_PEDIDO_DESC( (SELECT * FROM "
           "SITUACAO_PEDIDO(E.NUM_PEDVENDA_PE) ) )) SIT_ZPX FROM E_PEDIDOS E WHERE "
           "E.ID_PERFIL_INTEGRACAO_PE = :P ORDER BY E.ID_PE",
           {{":P", perfil}});
  }

  QString Texto(const QString& sql, SqlBinds binds = {}) {
    QSqlQuery r = ExecSql(db, sql, binds);
    return r.next() ? r.value(0).toString().trimmed() : QString("(nenhum)");
  }
  QString Coluna(const QString& numero, const QString& coluna) {
    return Texto("SELECT " + coluna + " FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N", {{":N", numero}});
  }
  // Requests the simulator took for path, and their bodies.
  std::vector<sim::RecordedRequest> Pedidos(const std::string& metodo, const std::string& path) {
    std::vector<sim::RecordedRequest> out;
    for (const auto& r : sim->RequestsTo(path))
      if (r.method == metodo) out.push_back(r);
    return out;
  }

  static constexpr const char* kStatus = "/zivazivu/index.php/pedido/status";
  static constexpr const char* kDetalhe = "/zivazivu/index.php/pedido/detalhe";
  static constexpr const char* kUpload = "/zivazivu/index.php/notafiscal/upload";
};

}  // namespace norvik::test
