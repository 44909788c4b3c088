#pragma once
// Shipments and labels of TikTok Shop and Shein: their gateway services and a
// file host serving the label addresses, over the fulfilment fixture; the
// invoice items a converted label lists.

#include <QFile>
#include <tuple>

#include "arquivos_etiqueta.h"
#include "atendimento_fixture.h"
#include "envio_shein.h"
#include "envio_tiktok.h"
#include "hospedagem_arquivos.h"
#include "integration/etiquetas/arquivos_etiqueta.h"

namespace norvik::test {

class EnvioEtiquetas : public Atendimento {
 public:
  std::shared_ptr<sim::HospedagemArquivos> arquivos;

  void SetUp() override {
    Atendimento::SetUp();
    sim->AddService("/", std::make_shared<sim::EnvioTiktokService>(*sim, mp));
    sim->AddService("/", std::make_shared<sim::EnvioSheinService>(*sim, mp));
    arquivos = std::make_shared<sim::HospedagemArquivos>();
    sim->AddService(std::string(sim::HospedagemArquivos::kPrefixo), arquivos);
  }

  // The profile's configured label type.
  void TipoEtiqueta(int perfil, const QString& tipo) {
    ExecSql(db, "UPDATE E_PERFIL_INTEGRACAO SET ETIQ_TIPO_PI = :T WHERE ID_PI = :P",
            {{":T", tipo}, {":P", perfil}});
    engine->SetPerfilIntegracao(perfil);
  }

  // Publishes the order's PDF label on the file host; its path there and bytes.
  std::pair<std::string, QByteArray> PublicarPdf(const QString& numero) {
    const std::string nome = numero.toStdString() + ".pdf";
    const std::string pdf = sim::EtiquetaPdf(numero.toStdString());
    arquivos->Publicar(nome, pdf);
    return {sim::HospedagemArquivos::Caminho(nome), QByteArray::fromStdString(pdf)};
  }

  // Content, kind and state of the order's label.
  std::tuple<QByteArray, QString, QString> Etiqueta(const QString& numero) {
    QSqlQuery r = ExecSql(db,
                          "SELECT ETIQ_CONTEUDO_PE, ETIQ_TIPO_PE, ETIQ_STATUS_PE FROM E_PEDIDOS "
                          "WHERE NUM_PEDIDO_PE = :N",
                          {{":N", numero}});
    if (!r.next()) return {};
    return {r.value(0).toByteArray(), r.value(1).toString().trimmed(),
            r.value(2).toString().trimmed()};
  }

  // The invoice of the staged order id with the key, one line per item
  // "SKU-i - Item i".
  void NotaComItens(int id, const QString& chave, int itens) {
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
                {{"ID_PI", id * 100 + i}, {"CODIGO_PI", "SKU-" + QString::number(i)}});
      InsertRow("ITENSNS", {{"FILIAL_SA", 1},
                            {"DOCTO_SA", docto},
                            {"SERIE_SA", "1"},
                            {"QTDE_SA", 1},
                            {"DESC_SA", "Item " + QString::number(i)},
                            {"ID_PROD_ITEM_ESTOQUE_SA", id * 100 + i}});
    }
  }

  // The converter: the project's own, or a script standing in for it.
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

  // The bodies POSTed to the gateway operation.
  std::vector<std::string> Corpos(const std::string& operacao) {
    std::vector<std::string> out;
    for (const auto& r : Pedidos("POST", "/zivazivu/index.php/" + operacao)) out.push_back(r.body);
    return out;
  }

  static bool TemBytesBinarios(const QByteArray& bytes) {
    return bytes.contains('\0') && bytes.contains('\x81') && bytes.contains('\x8D');
  }
};

}  // namespace norvik::test
