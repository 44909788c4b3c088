#pragma once
// Shipments and labels of TikTok Shop and Shein: their gateway services and a
// file host serving the label addresses, over the fulfilment fixture.

#include <QFile>
#include <tuple>

#include "arquivos_etiqueta.h"
#include "atendimento_fixture.h"
#include "envio_shein.h"
#include "envio_tiktok.h"
#include "hospedagem_arquivos.h"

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
