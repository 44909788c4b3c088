// Shein shipment scheduling and labels against the simulator's gateway and
// file host.
#include <gtest/gtest.h>

#include "envio_etiquetas_fixture.h"

using namespace norvik;

namespace {

class SheinEnvio : public test::EnvioEtiquetas {
 public:
  void SetUp() override {
    EnvioEtiquetas::SetUp();
    SelectProfile(4, itShein);
  }
  // A Shein order of profile 4 whose invoice was accepted and whose label is
  // printable (package "BR" + id), in the marketplace's status.
  void Pedido(int id, const QString& numero, const std::string& status) {
    // The row is staged with label status READY and with STATUS_ECOMMERCE_PE equal to the
    // simulator's status, so database and marketplace agree before the step runs.
    Convertido(
        id, 4, itShein, numero, "shein", status,
        {{"ETIQ_STATUS_PE", "READY"}, {"STATUS_ECOMMERCE_PE", QString::fromStdString(status)}});
    // The tracking number becomes the package name: id 2 gives "BR2", the package that the
    // scheduling errors and bodies below refer to.
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.nota_aceita = true;
      e.etiqueta_pronta = true;
      e.rastreio = "BR" + std::to_string(id);
    });
  }
};

TEST_F(SheinEnvio, AnOrderIsScheduledOnlyWhenNoneOfItsPackagesFailed) {
  using Pacotes = std::vector<std::pair<std::string, std::string>>;
  struct Caso {
    const char* numero;
    Pacotes pacotes;  // the reply's packages with their errors
    const char* status;
  };
  // The first number holds a quote and a backslash, so the body check shows them escaped. Its
  // empty package list still schedules, with expressNos taken from the tracking "BR1".
  const Caso casos[] = {
      {"GS\"1\\", {}, "7"},
      {"GS2", {{"BR2", ""}, {"BR2-B", "Package BR2-B has no pickup address"}}, "2"},
      {"GS3", {{"BR3", ""}, {"BR3-B", ""}}, "7"},
  };
  // Ids 1 to 3 follow the case order, so the tracking numbers BR1 to BR3 match the package names
  // of each case.
  int id = 0;
  for (const Caso& c : casos) {
    Pedido(++id, c.numero, "2");
    mp->Update(c.numero, [&](sim::PedidoEstado& e) { e.pacotes_agendamento = c.pacotes; });
  }
  Selecionar(4);
  engine->Marketplace().AgendarEnvio(q);

  // Only the first body is checked, for the escaping of the order number.
  EXPECT_EQ(Corpos("pedido/agendar_envio")[0], R"({"orderNo": "GS\"1\\", "expressNos": ["BR1"] })");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    const bool agendado = QString(c.status) == "7";
    EXPECT_EQ(Coluna(c.numero, "STATUS_ECOMMERCE_PE"), c.status);
    // &c - casos is the case's index, used as the record index in q, so q must list the orders in
    // the order they were staged.
    EXPECT_EQ(q.Value(&c - casos, "STATUS_ECOMMERCE_PE").toString(), c.status);
    EXPECT_EQ(mp->Get(c.numero)->agendado_shein, agendado);
    const QStringList entradas = Entries().filter(QString("4|Agendar Envio|") + c.numero + "|");
    EXPECT_EQ(entradas,
              agendado ? QStringList{QString("4|Agendar Envio|") + c.numero + "|I|Envio agendado"}
                       : QStringList{QString("4|Agendar Envio|") + c.numero +
                                     "|E|Erro ao agendar envio: Package BR2-B has no "
                                     "pickup address"});
  }
  const QStringList linhas = EngineLines();
  // GS1 and GS3 are scheduled, so the result line appears exactly twice.
  EXPECT_EQ(linhas.count("Resultado: Envio agendado."), 2);
  EXPECT_TRUE(
      linhas.contains("Resultado: Erro ao agendar envio: Package BR2-B has no pickup "
                      "address"));
}

// Labels are served through the file host. A direct file and a redirect are stored byte for byte.
// An HTML error page or a 404 leaves the order at "1" with one error entry.
TEST_F(SheinEnvio, StoresTheServedPdfAsItIsOrLogsWhatCameInstead) {
  using F = sim::HospedagemArquivos::Falha;
  struct Caso {
    const char* numero;
    F falha;
    const char* erro;  // empty: stored
  };
  const Caso casos[] = {
      {"GSE1", F::Nenhuma, ""},
      {"GSE2", F::Redireciona, ""},
      {"GSE3", F::PaginaErro, "não é uma etiqueta PDF"},
      {"GSE4", F::NaoEncontrado, "HTTP 404 em "},
  };
  std::map<QString, QByteArray> servidos;
  // Starting at 10 gives ids 11 to 14 and tracking BR11 to BR14; BR11 is the package named in the
  // first label body.
  int id = 10;
  for (const Caso& c : casos) {
    Pedido(++id, c.numero, "1");
    const auto [endereco, pdf] = PublicarPdf(c.numero);
    servidos[c.numero] = pdf;
    std::string servido = endereco;
    // For the redirect case, a separate path "r-" + number answers with a redirect to the order's
    // own PDF, and the order is given that path. The stored bytes can therefore only arrive
    // through the redirect.
    if (c.falha == F::Redireciona) {
      arquivos->Falhar(std::string("r-") + c.numero, c.falha, std::string(c.numero) + ".pdf");
      servido = sim::HospedagemArquivos::Caminho(std::string("r-") + c.numero);
    } else if (c.falha != F::Nenhuma) {
      // Other failures replace the PDF's own path, so the published bytes are never served for
      // these orders.
      arquivos->Falhar(std::string(c.numero) + ".pdf", c.falha);
    }
    mp->Update(c.numero, [&](sim::PedidoEstado& e) { e.enderecos_etiqueta = {servido}; });
  }
  Selecionar(4);
  engine->Marketplace().AtualizarRastreio(q);

  EXPECT_EQ(Corpos("pedido/etiqueta")[0], R"({"orderNo": "GSE1", "packageNo": ["BR11"] })");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    const auto [conteudo, tipo, estado] = Etiqueta(c.numero);
    const QStringList erros = Entries().filter(QString("4|Atualizar Rastreio|") + c.numero + "|E|");
    if (*c.erro) {
      EXPECT_EQ(conteudo, QByteArray());
      EXPECT_EQ(Coluna(c.numero, "STATUS_ECOMMERCE_PE"), "1");
      ASSERT_EQ(erros.size(), 1);
      EXPECT_TRUE(erros[0].contains("|E|Erro ao salvar a etiqueta: ")) << erros[0].toStdString();
      EXPECT_TRUE(erros[0].contains(c.erro)) << erros[0].toStdString();
    } else {
      EXPECT_EQ(conteudo, servidos[c.numero]);
      // The stored PDF still holds binary bytes, showing its content was not altered on the way to
      // storage.
      EXPECT_TRUE(TemBytesBinarios(conteudo));
      EXPECT_EQ(tipo, "PDF");
      // Storing the label moves the status from "1" to "2".
      EXPECT_EQ(Coluna(c.numero, "STATUS_ECOMMERCE_PE"), "2");
      EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    }
  }
  // One "TipoEtiq: PDF" line appears per stored label: GSE1 and GSE2.
  EXPECT_EQ(EngineLines().count("TipoEtiq: PDF"), 2);
}

}  // namespace

namespace {

// What the label reply holds for the package asked for: a reply that cannot
// be read or lacks a member ends only its order; a file of another package
// is never this order's label; of several files the last is kept, and said.
TEST_F(SheinEnvio, OnlyTheLabelOfThePackageAskedForIsStored) {
  struct Caso {
    const char* numero;
    int arquivos;             // label files served
    const char* outro;        // the package the reply names; empty: the order's
    const char* resposta;     // a scripted reply instead; empty: the service's
    const char* erro;         // the error entry's text; empty: none
    bool guardada;
  };
  // GSG1 and GSG2 get scripted replies that lack what the label lookup needs. GSG3's reply names
  // package BR999 instead of BR3. GSG4 has two files and keeps the last, logging an error entry
  // yet still storing. GSG5 is the plain case.
  const Caso casos[] = {
      {"GSG1", 1, "", R"({"code":"0","msg":"OK"})", "Erro ao buscar dados da etiqueta: ", false},
      {"GSG2", 1, "", R"({"code":"0","msg":"OK","info":[{"packageNo":"BR2"}]})",
       "Erro ao buscar dados da etiqueta: ", false},
      {"GSG3", 1, "BR999", "", "Nenhuma etiqueta do pacote BR3.", false},
      {"GSG4", 2, "", "", "O pacote BR4 tem 2 arquivos de etiqueta; guardado o último.", true},
      {"GSG5", 1, "", "", "", true},
  };
  // Overwritten for each published file, so it ends holding the order's last file, the one
  // expected to be stored.
  std::map<QString, QByteArray> ultimos;
  int id = 0;
  for (const Caso& c : casos) {
    Pedido(++id, c.numero, "1");
    std::vector<std::string> enderecos;
    for (int n = 1; n <= c.arquivos; ++n) {
      const auto [endereco, pdf] = PublicarPdf(c.numero + QString("-") + QString::number(n));
      enderecos.push_back(endereco);
      ultimos[c.numero] = pdf;
    }
    mp->Update(c.numero, [&](sim::PedidoEstado& e) {
      e.enderecos_etiqueta = enderecos;
      e.pacote_etiqueta = c.outro;
    });
    // The scripted reply is matched by the quoted order number, so only that order's label request
    // gets it; the other orders get the service's own reply.
    if (*c.resposta)
      sim->On("POST", "/zivazivu/index.php/pedido/etiqueta")
          .WhenBodyContains(std::string("\"") + c.numero + "\"")
          .Reply(200, c.resposta);
  }
  Selecionar(4);
  engine->Marketplace().AtualizarRastreio(q);

  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    EXPECT_EQ(std::get<0>(Etiqueta(c.numero)), c.guardada ? ultimos[c.numero] : QByteArray());
    // The status moves to "2" only when a label was stored.
    EXPECT_EQ(Coluna(c.numero, "STATUS_ECOMMERCE_PE"), c.guardada ? "2" : "1");
    const QStringList erros = Entries().filter(QString("4|Atualizar Rastreio|") + c.numero + "|E|");
    if (!*c.erro) {
      EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
      continue;
    }
    ASSERT_EQ(erros.size(), 1) << Entries().join('\n').toStdString();
    EXPECT_TRUE(erros[0].contains(c.erro)) << erros[0].toStdString();
  }
}

}  // namespace

namespace {

// A schedule that fails is tried again in the next pass, while the
// marketplace still reports the order as "1".
TEST_F(SheinEnvio, AFailedScheduleIsTriedAgainNextPass) {
  Pedido(1, "GSR1", "1");
  // The update touches every row, here only GSR1. Status "2" plus label content make
  // FiltrarPedidos select the order for scheduling, as asserted next.
  Exec("UPDATE E_PEDIDOS SET STATUS_ECOMMERCE_PE = '2', ETIQ_CONTEUDO_PE = '%PDF-1.4 etiqueta'");
  mp->Update("GSR1", [](sim::PedidoEstado& e) {
    e.pacotes_agendamento = {{"BR1", "Package BR1 has no pickup address"}};
  });
  // The order is filtered anew before each scheduling pass.
  engine->FiltrarPedidos(q, TPasso::AgendarEnvio);
  ASSERT_EQ(q.RecordCount(), 1);
  engine->Marketplace().AgendarEnvio(q);
  // The failure leaves the status at "2", so the next filter still selects the order.
  EXPECT_EQ(Coluna("GSR1", "STATUS_ECOMMERCE_PE"), "2");
  EXPECT_FALSE(mp->Get("GSR1")->agendado_shein);

  // Clearing the package's error lets the same order schedule on this pass and reach "7".
  mp->Update("GSR1", [](sim::PedidoEstado& e) { e.pacotes_agendamento = {{"BR1", ""}}; });
  engine->FiltrarPedidos(q, TPasso::AgendarEnvio);
  ASSERT_EQ(q.RecordCount(), 1);
  engine->Marketplace().AgendarEnvio(q);
  EXPECT_EQ(Coluna("GSR1", "STATUS_ECOMMERCE_PE"), "7");
  EXPECT_TRUE(mp->Get("GSR1")->agendado_shein);
}

}  // namespace
