// Mercado Livre shipment refresh and ZPL labels against the simulator's
// shipments and label archives: what a ready shipment stores, replies that
// are no label, hostile archives and file names, leftovers, failed reads of
// one order among others, and the refresh run by the order data refresh.
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>

#include "arquivos_etiqueta.h"
#include "atendimento_fixture.h"
#include "etiquetas_ml.h"
#include "support/disco_cheio.h"
#include "support/fuso_horario.h"

using namespace norvik;

namespace {

using Falha = sim::PedidoEstado::FalhaEtiquetaMl;

// Each test stages converted Mercado Livre orders in profile 2, puts their shipments into the
// simulated marketplace state mp, runs the tracking refresh, and then checks the order row, the
// files in EtiqMP and the log entries.
class MlEnvio : public test::Atendimento {
 protected:
  // The label service is added before the profile is selected, so that every label request of the
  // test reaches it. It is given the simulator's tokens and mp, which is the same state that
  // Pedido writes the shipments into.
  void SetUp() override {
    test::Atendimento::SetUp();
    sim->AddService(std::string(sim::EtiquetasMlService::kPath),
                    std::make_shared<sim::EtiquetasMlService>(sim->Tokens(), mp));
    SelectProfile(2, itMercadoLivre);
  }

  // A converted order whose shipment "44" + id is ready to print, tracked
  // "BR" + id; pack is the staged pack column.
  std::string Pedido(int id, const QString& numero, const QString& pack = {},
                     Falha falha = Falha::Nenhuma) {
    // The shipment id is "44" followed by the row id; for example, id 3 gives "443". Tests rebuild
    // the id the same way to get the label that EtiquetaZplMl serves for it.
    const std::string envio = "44" + std::to_string(id);
    // The staged row holds the shipment in PRIM_COD_CLASS_DEST_PE, the pack in
    // SEG_COD_CLASS_DEST_PE and label state NEW. The tests read NEW back whenever a label was not
    // stored.
    Convertido(id, 2, itMercadoLivre, numero, "ml", "paid",
               {{"PRIM_COD_CLASS_DEST_PE", QString::fromStdString(envio)},
                {"SEG_COD_CLASS_DEST_PE", pack},
                {"ETIQ_STATUS_PE", "NEW"},
                {"STATUS_ECOMMERCE_PE", "paid"},
                {"NF_ENVIADA_PE", "S"}});
    // This is the marketplace side of the same order: a cross_docking shipment in substate
    // ready_to_print, tracked as "BR" + id. The falha field picks how the label service answers
    // for this shipment; Nenhuma gives a good label.
    mp->Update(numero.toStdString(), [&](sim::PedidoEstado& e) {
      e.envio = envio;
      e.tipo_logistico = "cross_docking";
      e.subestado_envio = "ready_to_print";
      e.rastreio = "BR" + std::to_string(id);
      e.falha_etiqueta_ml = falha;
    });
    return envio;
  }

  // For example, id 5 gives "2000005", the same shape as the literal numbers other tests pass to
  // Pedido.
  static QString Numero(int id) { return "200000" + QString::number(id); }

  // Selecionar(2) runs again before every refresh, so a test that calls Atualizar twice runs the
  // second pass against the rows as the first pass left them.
  void Atualizar() {
    Selecionar(2);
    engine->AtualizarRastreioECommerce(q);
  }

  // Returns "(nenhum)" when no row has the number. This is distinct from the empty QByteArray of
  // an existing row whose label was not stored, so a missing order can't pass as an unstored
  // label.
  QByteArray Etiqueta(const QString& numero) {
    QSqlQuery r = ExecSql(db, "SELECT ETIQ_CONTEUDO_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                          {{":N", numero}});
    return r.next() ? r.value(0).toByteArray() : QByteArray("(nenhum)");
  }
  // Label state, kind and tracking, as "state|kind|tracking".
  QString EstadoEtiqueta(const QString& numero) {
    // For example, "printed|ZPL|BR1" for a stored label, and "NEW||BR1" when only the tracking was
    // refreshed.
    return Coluna(numero, "ETIQ_STATUS_PE") + "|" + Coluna(numero, "ETIQ_TIPO_PE") + "|" +
           Coluna(numero, "TRACKING_NUMBER_PE");
  }
  // Hidden files are listed too and the names are sorted, so a leftover dot file or a stray entry
  // breaks the exact list comparisons.
  QStringList ArquivosEtiqueta() {
    return QDir(dir.file("EtiqMP")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

// The fixture is run in both UTC and UTC-3, so the buffering instant has to be stored as the same
// moment whatever the process zone is.
class MlEnvioEmFuso : public test::EmFuso<MlEnvio> {};
EM_UTC_E_UTC_MENOS_3(MlEnvioEmFuso);

TEST_P(MlEnvioEmFuso, AReadyShipmentStoresItsTrackingDispatchDateAndZplLabel) {
  const std::string envio = Pedido(1, "2000001");
  mp->Update("2000001", [](sim::PedidoEstado& e) {
    e.buffering = "2026-12-14T09:30:00.000-03:00";  // 12:30 UTC
  });
  Atualizar();

  EXPECT_EQ(EstadoEtiqueta("2000001"), "printed|ZPL|BR1");
  EXPECT_EQ(Coluna("2000001", "TRANSP_NOME_PE") + "|" + Coluna("2000001", "STATUS_ECOMMERCE_PE"),
            "cross_docking|ready_to_ship");
  QSqlQuery r = ExecSql(db, "SELECT ENVIAR_APARTIR_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                        {{":N", "2000001"}});
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.value(0).toDateTime().toSecsSinceEpoch(),
            QDateTime::fromString("2026-12-14T12:30:00Z", Qt::ISODate).toSecsSinceEpoch());

  // The label that the simulator serves for this shipment must come back byte for byte in
  // ETIQ_CONTEUDO_PE and in the .txt file.
  const QByteArray servida = QByteArray::fromStdString(sim::EtiquetaZplMl(envio));
  EXPECT_EQ(Etiqueta("2000001"), servida);
  // A downloaded label leaves two files named after the order number: the .zip archive and the
  // extracted .txt.
  EXPECT_EQ(ArquivosEtiqueta(), (QStringList{"2000001.txt", "2000001.zip"}));
  EXPECT_EQ(dir.read("EtiqMP/2000001.txt"), servida);
  const auto pedidos = Pedidos("GET", "/ml/shipment_labels");
  ASSERT_EQ(pedidos.size(), 1u);
  // The refresh makes exactly one label request, asking for this shipment with response_type zpl2.
  EXPECT_EQ(pedidos[0].query, "shipment_ids=" + envio + "&response_type=zpl2");
  // After its label was fetched, the simulated marketplace records the shipment as printed.
  EXPECT_EQ(mp->Get("2000001")->subestado_envio, "printed");
  EXPECT_TRUE(Entries().filter("|E|").isEmpty()) << Entries().join("\n").toStdString();
}

// The file name is the key with path characters replaced: "../..\\2000003:" becomes
// ".._.._2000003_", where slashes, backslash and colon turn into underscores and dots stay. The
// pack case uses the pack as its key.
TEST_F(MlEnvio, LabelFilesAreNamedAfterTheCleanedKeyAndTheFreshLabelWins) {
  struct Caso {
    const char* nome;
    QString numero, pack, arquivo;
  };
  const Caso casos[] = {{"order number", "2000001", "", "2000001"},
                        {"pack", "3000000002", "3000000002", "3000000002"},
                        {"path characters", "../..\\2000003:", "", ".._.._2000003_"}};
  // The ids run 1, 2, 3, giving shipments 441, 442 and 443. The second loop resets id so that it
  // rebuilds the same shipments in the same order.
  int id = 0;
  for (const Caso& c : casos) {
    Pedido(++id, c.numero, c.pack);
    // Another parcel's label left by an earlier run.
    dir.write("EtiqMP/" + c.arquivo + ".txt", "^XA^FDoutro pacote^FS^XZ");
  }
  Atualizar();
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QByteArray servida =
        QByteArray::fromStdString(sim::EtiquetaZplMl("44" + std::to_string(++id)));
    EXPECT_EQ(Etiqueta(c.numero), servida);
    EXPECT_EQ(dir.read("EtiqMP/" + c.arquivo + ".txt"), servida);
  }
  // There are exactly two files per key, with no leftover name and nothing written outside under
  // the raw path.
  EXPECT_EQ(ArquivosEtiqueta(),
            (QStringList{".._.._2000003_.txt", ".._.._2000003_.zip", "2000001.txt", "2000001.zip",
                         "3000000002.txt", "3000000002.zip"}));
}

// With the label folder's disk full a label is neither stored nor counted as
// printed: only a label whose bytes are on disk whole is kept, and the order
// waits for its label in the next pass.
TEST_F(MlEnvio, WithTheLabelFoldersDiskFullTheLabelWaitsForTheNextPass) {
  // The order is staged before the folder is mounted small and full.
  const std::string envio = Pedido(1, "2000001");
  {
    // The small file system stays mounted over EtiqMP only for this scope.
    test::DiscoCheio disco(dir.file("EtiqMP"));
    if (!disco.Montado()) GTEST_SKIP() << "this machine can't mount a small file system";
    Atualizar();
    // The tracking is stored, but the label is neither kept nor marked printed, and no kind is
    // set.
    EXPECT_EQ(EstadoEtiqueta("2000001"), "NEW||BR1");
    // The result is an empty label, not "(nenhum)", so the row exists and only its label is
    // missing.
    EXPECT_EQ(Etiqueta("2000001"), QByteArray());
    EXPECT_EQ(Entries()
                  .filter("Atualizar Rastreio|2000001|E|Erro ao salvar a etiqueta. Não foi "
                          "possível gravar ")
                  .size(),
              1)
        << Entries().join("\n").toStdString();
  }
  // Room on the disk again.
  Atualizar();
  // With the scope closed, the disk has room again, and the second pass stores the same label and
  // marks it printed.
  EXPECT_EQ(EstadoEtiqueta("2000001"), "printed|ZPL|BR1");
  EXPECT_EQ(dir.read("EtiqMP/2000001.txt"), QByteArray::fromStdString(sim::EtiquetaZplMl(envio)));
}

TEST_F(MlEnvio, AHostileArchiveGivesItsLabelAndWritesNothingElse) {
  // Maliciosa makes the label service answer with a hostile archive for this shipment.
  const std::string envio = Pedido(1, "2000001", {}, Falha::Maliciosa);
  Atualizar();
  EXPECT_EQ(Etiqueta("2000001"), QByteArray::fromStdString(sim::EtiquetaZplMl(envio)));
  EXPECT_EQ(ArquivosEtiqueta(), (QStringList{"2000001.txt", "2000001.zip"}));
  EXPECT_FALSE(QFile::exists(dir.file("x")));
  EXPECT_FALSE(QFile::exists(dir.file("pdf2zpl")));
}

TEST_F(MlEnvio, AReplyThatIsNoLabelIsLoggedAndStoresNothing) {
  struct Caso {
    const char* nome;
    Falha falha;
    int status;  // a scripted reply of the label request; 0: the service's own, -1: dropped
    std::string corpo, tipo;
    const char* erro;
  };
  const Caso casos[] = {
      {"archive without the label entry", Falha::SemEntrada, 0, "", "",
       "Erro ao salvar a etiqueta. O arquivo não contém \"Etiqueta de envio.txt\"."},
      {"HTML page with status 200", Falha::PaginaHtml, 0, "", "",
       "Erro ao salvar a etiqueta. A etiqueta recebida não é um arquivo zip"},
      {"label entry that is no ZPL", Falha::Nenhuma, 200,
       sim::ArquivoZip({{"Etiqueta de envio.txt", "<html>erro</html>"}}), "application/zip",
       "Erro ao salvar a etiqueta. \"Etiqueta de envio.txt\" do arquivo não é uma etiqueta ZPL"},
      {"server error", Falha::Nenhuma, 500, R"({"message":"internal error"})", "application/json",
       "Erro ao salvar a etiqueta."},
      {"connection dropped", Falha::Nenhuma, -1, "", "", "Erro ao salvar a etiqueta."},
  };
  // Cases with status 0 keep the service's own faulty reply chosen by falha. The other cases
  // script the reply for their shipment only.
  int id = 0;
  for (const Caso& c : casos) {
    ++id;
    const std::string envio = Pedido(id, Numero(id), {}, c.falha);
    if (c.status == 0) continue;
    // The "&" after the id keeps shipment 441's rule from also matching a query such as
    // shipment_ids=4410.
    sim::Rule& regra =
        sim->On("GET", "/ml/shipment_labels").WhenQueryContains("shipment_ids=" + envio + "&");
    // Drop closes the connection instead of replying.
    if (c.status < 0)
      regra.Drop();
    else
      regra.Reply(c.status, c.corpo, c.tipo);
  }
  Atualizar();
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString numero = Numero(++id);
    // The shipment itself is refreshed; the label stays to be fetched again.
    EXPECT_EQ(EstadoEtiqueta(numero), "NEW||BR" + QString::number(id));
    // The result is empty rather than "(nenhum)": the row exists and holds no label.
    EXPECT_EQ(Etiqueta(numero), QByteArray());
    // Each order gets exactly one entry with the error text of its own case.
    EXPECT_EQ(Entries().filter("Atualizar Rastreio|" + numero + "|E|" + c.erro).size(), 1)
        << Entries().join("\n").toStdString();
  }
  // The failed request itself, under the order it was for (the last case's).
  EXPECT_EQ(Entries()
                .filter("Atualizar Rastreio|" + Numero(id) +
                        "|E|Erro ao fazer o Download da Etiqueta de Envio. ")
                .size(),
            1)
      << Entries().join("\n").toStdString();
  // No archive or partial .txt is left from any failed label.
  EXPECT_TRUE(ArquivosEtiqueta().isEmpty()) << ArquivosEtiqueta().join(",").toStdString();
}

// Each case pairs a failing order (ids 1, 3, 5) with the order right after it (ids 2, 4, 6).
TEST_F(MlEnvio, AFailedShipmentReadHoldsBackOnlyItsOwnOrder) {
  struct Caso {
    const char* nome;
    int status;
    std::string corpo, tipo;
  };
  const Caso casos[] = {
      {"server error", 500, R"({"message":"internal error"})", "application/json"},
      {"not JSON", 200, "<html>manutenção</html>", "text/html"},
      {"not an object", 200, "[]", "application/json"}};
  int id = 0;
  for (const Caso& c : casos) {
    // The failing order comes first; the next one must still be refreshed.
    ++id;
    const std::string envio = Pedido(id, Numero(id));
    // Times(1) makes only the first shipment read fail, so the next pass reads the normal
    // shipment.
    sim->On("GET", "/ml/shipments/" + envio).Times(1).Reply(c.status, c.corpo, c.tipo);
    ++id;
    Pedido(id, Numero(id));
  }
  Atualizar();
  id = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString falhou = Numero(++id);
    const QString seguinte = Numero(++id);
    // "NEW|||paid" means nothing changed: no label, no kind, no tracking, and the status is still
    // paid.
    EXPECT_EQ(EstadoEtiqueta(falhou) + "|" + Coluna(falhou, "STATUS_ECOMMERCE_PE"), "NEW|||paid");
    EXPECT_EQ(Entries()
                  .filter("Atualizar Rastreio|" + falhou + "|E|Erro ao atualizar o rastreio. ")
                  .size(),
              1);
    EXPECT_EQ(EstadoEtiqueta(seguinte), "printed|ZPL|BR" + QString::number(id));
  }
  // The next pass refreshes them.
  Atualizar();
  // The odd ids are the orders that failed in the first pass, and the second pass gives each of
  // them its label.
  for (int n = 1; n <= id; n += 2)
    EXPECT_EQ(EstadoEtiqueta(Numero(n)), "printed|ZPL|BR" + QString::number(n));
}

// Here the shipments are refreshed through ConsultarStatus rather than AtualizarRastreioECommerce.
TEST_F(MlEnvio, TheOrderDataRefreshAlsoRefreshesEachShipment) {
  Pedido(1, "2000001");
  Pedido(2, "2000002");
  // A shipment still in invoice_pending is not ready to print.
  mp->Update("2000002", [](sim::PedidoEstado& e) { e.subestado_envio = "invoice_pending"; });
  Selecionar(2);
  engine->Marketplace().ConsultarStatus(q);
  EXPECT_EQ(EstadoEtiqueta("2000001"), "printed|ZPL|BR1");
  // Not ready to print yet: tracking and status only.
  EXPECT_EQ(EstadoEtiqueta("2000002"), "NEW||BR2");
  // The status is still refreshed from the shipment.
  EXPECT_EQ(Coluna("2000002", "STATUS_ECOMMERCE_PE"), "ready_to_ship");
  // Only order 1's shipment is asked for a label.
  EXPECT_EQ(Pedidos("GET", "/ml/shipment_labels").size(), 1u);
}

}  // namespace
