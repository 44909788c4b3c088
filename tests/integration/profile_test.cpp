/*
 * Integration tests for loading an integration profile into the engine. Each test inserts profile
 * rows through the fixture, selects one with SetPerfilIntegracao, and then checks the fields the
 * engine filled, GetPerfilValido and the lines the engine wrote to its log. Parameters set with
 * SetParametroMP are read when a profile is selected, so tests select the same profile again after
 * changing one. Loops empty the engine log or use a fresh profile id before each selection, so no
 * case sees another's state. The last two tests select the profile on a worker thread with its own
 * connection and check that parameter lookups there still return the stored value.
 */
#include <QCoreApplication>
#include <QThread>

#include "support/engine_fixture.h"

using namespace norvik;

namespace {
// Adds nothing to the engine fixture; it only gives these tests their suite name.
class Profile : public test::EngineFixture {};

// Every message that selecting an absent profile logs, in the order the engine runs its checks;
// tests compare whole lists, so this order is part of the contract.
const QStringList kMissingRowMessages{
    "O Integrador não foi definido para o Perfil selecionado.",
    "A Tabela de Preços padrão não foi definida para o Perfil selecionado.",
    "O Prazo de Pagamento padrão não foi definido para o Perfil selecionado.",
    "O Representante padrão não foi definido para o Perfil selecionado.",
    "A Transportadora padrão não foi definida para o Perfil selecionado.",
    "A Filial de Pedido padrão não foi definida para o Perfil selecionado.",
    "O Token de Acesso não foi definido para o Perfil selecionado.",
    "A Senha de Acesso não foi definida para o Perfil selecionado.",
    "O Documento de Acesso não foi definido para o Perfil selecionado.",
};
}  // namespace

TEST_F(Profile, ACompleteRowIsLoadedAndValid) {
  // Only three columns are overridden; the other expected values below, such as the description
  // "Perfil 7" and ids 6, 5, 9 and 4, come from InsertProfile's defaults for id 7.
  InsertProfile(7, itMercadoLivre,
                {{"DTALTER_PEDVENDA_PI", QDateTime(QDate(2026, 5, 1), QTime(10, 30))},
                 {"DATA_ULT_SINC_PRODUTOS_PI", QVariant()},
                 {"CONTA_PI", "loja"}});
  engine->SetPerfilIntegracao(7);
  EXPECT_TRUE(engine->GetPerfilValido()) << EngineLines().join('\n').toStdString();
  EXPECT_EQ(engine->FIntegrador, itMercadoLivre);
  EXPECT_EQ(engine->FDescricao, "Perfil 7");
  EXPECT_EQ(engine->FIdTabPrecosPadrao, 6);
  EXPECT_EQ(engine->FIdPrazoPadrao, 5);
  EXPECT_EQ(engine->FIdRepresPadrao, 9);
  EXPECT_EQ(engine->FIdTranspPadrao, 4);
  EXPECT_EQ(engine->FFilialPedido, 1);
  EXPECT_EQ(engine->FDocumentoAcesso, "12.345.678/0001-90");
  EXPECT_EQ(engine->FTokenAcesso, "cliente-7");
  EXPECT_EQ(engine->FConta, "loja");
  EXPECT_EQ(engine->FDtAlterPedVenda, QDateTime(QDate(2026, 5, 1), QTime(10, 30)));
  // A null last product sync date is loaded as 2010-01-01 00:00, not left empty.
  EXPECT_EQ(engine->FDtUltSincProduto, QDateTime(QDate(2010, 1, 1), QTime(0, 0)));
  EXPECT_EQ(engine->FNiveisEnvioProd, 0);
  EXPECT_EQ(engine->Grupo(), 3);
  EXPECT_EQ(engine->GetTipoEtiqueta(), "ZPL");
  EXPECT_EQ(engine->LimitePedidosConsultas(), 30);
  // A valid profile logs nothing, so any line here would be a failed check.
  EXPECT_TRUE(EngineLines().isEmpty());
}

TEST_F(Profile, AMissingRowResetsTheStateAndLogsEveryFailedCheckInOrder) {
  InsertProfile(7, itShopee);
  engine->SetPerfilIntegracao(7);
  // A valid profile is loaded first, so the failed selection that follows proves the earlier
  // fields are cleared and not merely never set.
  ASSERT_TRUE(engine->GetPerfilValido());
  engine->SetPerfilIntegracao(999);
  EXPECT_FALSE(engine->GetPerfilValido());
  EXPECT_EQ(engine->FIntegrador, 0);
  EXPECT_EQ(engine->Grupo(), 0);
  EXPECT_TRUE(engine->ListaPerfisGrupo().empty());
  // After the reset these two flags hold "N" and "S", not empty strings.
  EXPECT_EQ(engine->FDesctoNaoDestacNFPedido, "N");
  EXPECT_EQ(engine->FEnviarNFe, "S");
  EXPECT_EQ(EngineLines(), kMissingRowMessages);
}

TEST_F(Profile, ValidationCases) {
  // Each case overrides columns of a fresh profile, sets the unified stock parameter, and expects
  // a validity and the exact log lines. In the several failures case an empty LOGISTIC_PI counts
  // as missing, like a null, and the three messages follow the order of kMissingRowMessages with
  // the channel check last.
  struct Case {
    const char* name;
    int integrador;
    std::map<QString, QVariant> overrides;
    const char* unificado;
    bool valido;
    QStringList messages;
  } cases[] = {
      {"Shopee without logistics channel",
       itShopee,
       {{"LOGISTIC_PI", QVariant()}},
       "N",
       false,
       {"O Canal de Transporte não foi definido para o Perfil selecionado."}},
      {"Shein without logistics channel", itShein, {{"LOGISTIC_PI", QVariant()}}, "N", true, {}},
      {"unified stock without group",
       itShein,
       {{"GRUPO_PERFIL_PI", QVariant()}},
       "S",
       false,
       {"O Grupo do Perfil não foi definido para o Perfil selecionado."}},
      {"no group, stock not unified", itShein, {{"GRUPO_PERFIL_PI", QVariant()}}, "N", true, {}},
      {"branch 150 sends '*' as document", itTiktok, {{"FILIAL_PEDVENDA_PI", 150}}, "N", true, {}},
      {"several failures, all logged",
       itShopee,
       {{"TOKEN_ACESSO_PI", QVariant()}, {"LOGISTIC_PI", ""}, {"ID_TRANSP_PADRAO_PI", QVariant()}},
       "N",
       false,
       {"A Transportadora padrão não foi definida para o Perfil selecionado.",
        "O Token de Acesso não foi definido para o Perfil selecionado.",
        "O Canal de Transporte não foi definido para o Perfil selecionado."}},
  };
  // Ids start at 101 and grow, so each case selects a profile row of its own that no earlier case
  // touched.
  int id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the engine log so each case compares only the lines of its own selection.
    dir.write("MonitorLog/engine.log", "");
    // The unified stock parameter decides whether a missing group is an error, as the third and
    // fourth cases show.
    SetParametroMP("ESTOQUE_UNIFICADO", c.unificado);
    InsertProfile(++id, c.integrador, c.overrides);
    engine->SetPerfilIntegracao(id);
    EXPECT_EQ(engine->GetPerfilValido(), c.valido);
    EXPECT_EQ(EngineLines(), c.messages);
  }
}

TEST_F(Profile, SendLevelsAndTheLimitOfOrders) {
  InsertProfile(1, itShopee, {{"NIVEIS_ENVIO_PROD_PI", QVariant()}});
  InsertProfile(2, itMercadoLivre, {{"NIVEIS_ENVIO_PROD_PI", QVariant()}});
  engine->SetPerfilIntegracao(1);
  EXPECT_EQ(engine->FNiveisEnvioProd, 2);  // Shopee's default
  engine->SetPerfilIntegracao(2);
  EXPECT_EQ(engine->FNiveisEnvioProd, 0);
  // The profile is selected again because the send level is taken at selection time; with unified
  // stock the group's level takes the place of the profile's.
  SetParametroMP("ESTOQUE_UNIFICADO", "S");
  engine->SetPerfilIntegracao(2);
  EXPECT_EQ(engine->FNiveisEnvioProd, 2);  // the group's level, 2 when the group has none
  EXPECT_TRUE(engine->EstoqueUnificado());

  // Limits below 1 become 1: "0" and "-5" both give 1, while "12" stays 12.
  struct Case {
    const char* valor;
    int limite;
  } limites[] = {{"0", 1}, {"-5", 1}, {"12", 12}};
  for (const auto& c : limites) {
    SCOPED_TRACE(c.valor);
    SetParametroMP("LIMITE_PEDIDOS_CONSULTAS", c.valor);
    // Selecting again reads the new parameter value; the profile stays valid for every readable
    // number.
    engine->SetPerfilIntegracao(2);
    EXPECT_EQ(engine->LimitePedidosConsultas(), c.limite);
    EXPECT_TRUE(engine->GetPerfilValido());
  }
}

TEST_F(Profile, AnUnreadableLimitMakesTheProfileInvalidWithItsError) {
  InsertProfile(7, itShein);
  SetParametroMP("LIMITE_PEDIDOS_CONSULTAS", "abc");
  engine->SetPerfilIntegracao(7);
  EXPECT_FALSE(engine->GetPerfilValido());
  // An unparsable parameter fails the selection: the text log gets "Perfil Invalido: " plus the
  // conversion error, and the entry store gets one error entry for step "Selecionar Perfil" with
  // an empty product field.
  const QString error = "'abc' is not a valid integer value";
  EXPECT_EQ(EngineLines(), QStringList{"Perfil Invalido: " + error});
  EXPECT_EQ(Entries(), QStringList{"0|Selecionar Perfil||E|" + error});
}

TEST_F(Profile, TheGroupListsItsActiveProfilesOfActiveIntegrators) {
  InsertProfile(1, itShopee);
  InsertProfile(2, itShein);
  InsertProfile(3, itTiktok, {{"STATUS_PI", "I"}});
  InsertProfile(4, itSkyHub);
  InsertProfile(5, itShein, {{"GRUPO_PERFIL_PI", 8}});
  // Expected {1, 2}: profile 3 is inactive, profile 5 is in group 8, and profile 4 is left out
  // because its integrator is the one deactivated here.
  Exec("UPDATE E_INTEGRACAO SET STATUS_IN = 'I' WHERE ID_IN = 1");
  engine->SetPerfilIntegracao(1);
  std::vector<int> ids;
  for (const auto& p : engine->ListaPerfisGrupo()) ids.push_back(p.Codigo);
  // Sorted because the order of the list is not part of what is checked.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

TEST_F(Profile, LabelTypeDefaultsByIntegrator) {
  // An empty configured type falls back to the integrator's default just as a null one does. For
  // example, Shopee with "" gives THERMAL_AIR_WAYBILL; TikTok and SkyHub have no default.
  struct Case {
    int integrador;
    QVariant configurado;
    const char* tipo;
  } cases[] = {{itMercadoLivre, QVariant(), "ZPL"},
               {itMercadoLivre, "PDF", "PDF"},
               {itShopee, "", "THERMAL_AIR_WAYBILL"},
               {itShein, QVariant(), "PDF"},
               {itTiktok, QVariant(), ""},
               {itSkyHub, QVariant(), ""}};
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tipo);
    InsertProfile(++id, c.integrador, {{"ETIQ_TIPO_PI", c.configurado}});
    engine->SetPerfilIntegracao(id);
    EXPECT_EQ(engine->GetTipoEtiqueta(), c.tipo);
  }
}

TEST_F(Profile, AWorkerThreadsParameterLookupRunsOnTheMainThread) {
  InsertProfile(7, itShein);
  SetParametroMP("LIMITE_PEDIDOS_CONSULTAS", "17");
  bool valido = false;
  int limite = 0;
  const QString path = dir.file("erp.fdb");
  QThread* worker = QThread::create([&] {
    {
      TIntegracao own;
      own.FConnection = test::OpenEmbedded("worker", path);
      own.FLogFile = dir.file("MonitorLog/worker.log");
      own.SetPerfilIntegracao(7);
      valido = own.GetPerfilValido();
      limite = own.LimitePedidosConsultas();
    }
    CloseConnection("worker");
  });
  worker->start();
  while (!worker->wait(5)) QCoreApplication::processEvents();
  delete worker;
  EXPECT_TRUE(valido);
  EXPECT_EQ(limite, 17);
}

// A server restart breaks the main connection while the workers open their
// own again: the lookup opens it again and reads the stored value; when it
// can't, the profile fails and says why, never taking the default.
TEST_F(Profile, AParameterLookupAfterTheMainConnectionBrokeReopensItOrFailsThePass) {
  InsertProfile(7, itShein);
  SetParametroMP("LIMITE_PEDIDOS_CONSULTAS", "17");
  // The main connection's attachment id, so the worker can delete exactly that attachment from
  // MON$ATTACHMENTS.
  QSqlQuery q = ExecSql(db, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
  ASSERT_TRUE(q.next());
  const qint64 principal = q.value(0).toLongLong();
  const QString path = dir.file("erp.fdb");

  struct Passada {
    bool valido = false;
    int limite = 0;
  };
  // One selection on a worker thread with its own connection; with derrubarPrincipal the worker
  // first deletes the main attachment, which breaks the main connection as a server restart would.
  const auto passada = [&](bool derrubarPrincipal) {
    Passada r;
    QThread* worker = QThread::create([&] {
      {
        TIntegracao own;
        own.FConnection = test::OpenEmbedded("worker", path);
        own.FLogFile = dir.file("MonitorLog/worker.log");
        if (derrubarPrincipal)
          ExecSql(own.FConnection, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID",
                  {{":ID", principal}});
        own.SetPerfilIntegracao(7);
        r.valido = own.GetPerfilValido();
        r.limite = own.LimitePedidosConsultas();
      }
      CloseConnection("worker");
    });
    worker->start();
    while (!worker->wait(5)) QCoreApplication::processEvents();
    delete worker;
    return r;
  };

  const Passada reaberta = passada(true);
  EXPECT_TRUE(reaberta.valido);
  EXPECT_EQ(reaberta.limite, 17);

  // The main connection can't be opened again.
  QSqlDatabase::database(ErpConnections::kConZPX, false).setDatabaseName(dir.file("sumiu.fdb"));
  // Closing after the rename forces the next lookup to reopen, and that reopen targets the other
  // file.
  QSqlDatabase::database(ErpConnections::kConZPX, false).close();
  const Passada falha = passada(false);
  EXPECT_FALSE(falha.valido);
  // Runs the queued main-thread work before the worker log is read, so its failure line is
  // present.
  test::DrainMainThread();
  const QString log = QString::fromUtf8(dir.read("MonitorLog/worker.log"));
  EXPECT_TRUE(log.contains("Perfil Invalido: Não foi possível ler o parâmetro PROD_ESTOQUE/"
                           "PROD_ESTOQUE_MOV do ERP: "))
      << log.toStdString();
}
