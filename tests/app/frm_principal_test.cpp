/*
 * Tests the main window and its log browser against the fixture's ERP database and local log
 * store. They cover counts per profile and which label shows each, the failure shown when totals
 * cannot be read, the paged, searchable and sortable log browser, and the table of marketplace
 * access. The fixture adds profiles, orders and log entries, captures message boxes into
 * mensagens, and offers helpers that read combos, labels and model rows. Log searches run off the
 * main thread, so tests run the event loop until Pesquisando() is false.
 */
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "app/frm_log.h"
#include "app/frm_principal.h"
#include "support/fuso_horario.h"
#include "support/engine_fixture.h"
#include "log/estado_tokens.h"
#include "log/text_log.h"
#include "platform/message_box.h"

using namespace norvik;

namespace {
class Principal : public test::EngineFixture {
 protected:
  QStringList mensagens;  // "CAPTION: TEXT" of every message box

  void SetUp() override {
    EngineFixture::SetUp();
    store.SetRetencaoDias(36500);  // the entries carry past dates
    // Boxes are captured instead of shown; each test expects mensagens to stay empty unless it
    // looks for one box.
    SetMessagePresenter([this](const QString& texto, const QString& caption, MessageIcon) {
      mensagens << caption + ": " + texto;
    });
    // Three active profiles. Profiles 4 and 5 are the inactive cases the lists must leave out: 4
    // by its STATUS_PI, 5 after E_INTEGRACAO row 5 is set to 'I'.
    InsertProfile(1, itShopee, {{"DESCRICAO_PI", "Zeta Shopee"}});
    InsertProfile(2, itMercadoLivre, {{"DESCRICAO_PI", "Alfa Mercado"}});
    InsertProfile(3, itShein, {{"DESCRICAO_PI", "Meio Shein"}});
    InsertProfile(4, itShopee, {{"DESCRICAO_PI", "Inativo"}, {"STATUS_PI", "I"}});
    Exec("UPDATE E_INTEGRACAO SET STATUS_IN = 'I' WHERE ID_IN = 5");
    InsertProfile(5, itTiktok, {{"DESCRICAO_PI", "Integração inativa"}});
  }
  void TearDown() override {
    // Cleared so the capture does not outlive this fixture's mensagens.
    SetMessagePresenter(nullptr);
    EngineFixture::TearDown();
  }

  std::unique_ptr<TfrmPrincipal> Janela(QSqlDatabase erp) {
    // Each window shows version "1.0.43" and writes its text log to MonitorLog/main.log in the
    // fixture's folder.
    return std::make_unique<TfrmPrincipal>(erp, store, "1.0.43", dir.file("MonitorLog/main.log"));
  }

  // A converted order whose sales order has an active line.
  int proximo_ = 100;
  void Convertido(std::map<QString, QVariant> cols = {}, bool faturado = false) {
    // Ids start at 101, and each order gets a sales order number such as "EC000101": six digits,
    // zero-padded.
    const int id = ++proximo_;
    const QString pv = QString("EC%1").arg(id, 6, 10, QChar('0'));
    cols["NUM_PEDVENDA_PE"] = pv;
    InsertPedido(id, 1, itShopee, cols);
    InsertItemPedidoVenda(pv);
    // With faturado, an invoice of type "V" numbered 5000 + id (5101 for order 101) is linked to
    // the sales order.
    if (!faturado) return;
    const QString docto = QString::number(5000 + id);
    InsertRow("NOTASAI",
              {{"DOCTO_NS", docto}, {"SERIE_NS", "1"}, {"FILIAL_NS", 1}, {"TPNOTA_NS", "V"}});
    InsertRow("NOTASAI_PEDVEND",
              {{"NUMNOTA_NP", docto}, {"SERIENOTA_NP", "1"}, {"FILIAL_NP", 1}, {"NUMPED_NP", pv}});
  }
  // Each call adds one order of profile 1 that the error count includes, as the counts below show.
  void ComErro() { InsertPedido(++proximo_, 1, itShopee, {{"NUM_PEDVENDA_PE", "FULL"}}); }

  static QStringList Itens(const QComboBox* combo) {
    QStringList itens;
    for (int i = 0; i < combo->count(); ++i)
      itens << combo->itemText(i) + "=" + combo->itemData(i).toString();
    return itens;
  }
  // The counts in the order of the group, from "Total de Perfis:" down.
  static QStringList Contagens(const TfrmPrincipal& w) {
    return {w.lblPerfils->text(),
            w.lblAguardandoFaturamento->text(),
            w.lblAguardandoAutorizacaoNfe->text(),
            w.lblAguarandoEnvioNfe->text(),
            w.lblImportadosErro->text(),
            w.lblEtiqNaoImpressa->text(),
            w.lblAguardandoEtiquetas->text()};
  }
  static QStringList Captions(const QWidget& w) {
    QStringList captions;
    // Only labels ending in ':' are captions, in child order; the counts and the version value are
    // left out.
    for (const QLabel* label : w.findChildren<QLabel*>())
      if (label->text().endsWith(':')) captions << label->text();
    return captions;
  }
  void SelecionarPerfil(TfrmPrincipal& w, int id) {
    // Selects by the profile id kept as the item's data.
    w.cbPerfilIntegracao->setCurrentIndex(w.cbPerfilIntegracao->findData(QString::number(id)));
  }

  void Log(int perfil, const QString& operacao, const QString& tipo, const QString& mensagem,
           const QDateTime& utc) {
    // The identifier is "MP" + profile, for example "MP2", so each row shows which profile it
    // belongs to.
    store.AddLog({perfil, operacao, "MP" + QString::number(perfil), tipo, mensagem, utc});
  }
  static QStringList Linhas(const TfrmLog& log) {
    QStringList linhas;
    const TModeloLog* m = log.Modelo();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList campos;
      for (int c = 0; c < m->columnCount(); ++c) campos << m->index(r, c).data().toString();
      // One row as its columns' display texts joined by '|'.
      linhas << campos.join('|');
    }
    return linhas;
  }
  // Runs the event loop until the page asked for has arrived.
  static bool Esperar(TfrmLog& log) {
    QElapsedTimer relogio;
    relogio.start();
    // Gives up after 60 seconds; each processEvents call waits for events for at most 50 ms.
    while (log.Pesquisando() && relogio.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !log.Pesquisando();
  }
  static void Pesquisar(TfrmLog& log) {
    log.btPesquisarLogClick();
    ASSERT_TRUE(Esperar(log));
  }
};

QDateTime Utc(const QString& texto) {
  // Reads the text as a wall time and tags it UTC, so it is the same instant whatever the
  // machine's time zone.
  const QDateTime lido = QDateTime::fromString(texto, "yyyy-MM-dd HH:mm:ss");
  return QDateTime(lido.date(), lido.time(), Qt::UTC);
}

TEST_F(Principal, ShowsActiveProfilesAndTheTotalsOfTheSelection) {
  // All orders belong to profile 1, and each kind has a different count. There are 2 awaiting
  // authorisation and 4 awaiting upload. Those 6 and the sent one make 7 awaiting invoicing. There
  // are 5 awaiting labels, 1 ready to print and 6 with error.
  for (int i = 0; i < 2; ++i) Convertido();  // awaiting invoice authorisation
  for (int i = 0; i < 4; ++i) Convertido({{"NF_AUTORIZADA_ENVIO_PE", "S"}});  // awaiting upload
  Convertido({{"NF_ENVIADA_PE", "S"}});  // sent, not invoiced in the ERP
  for (int i = 0; i < 5; ++i)
    Convertido({{"NF_ENVIADA_PE", "S"}, {"TRACKING_NUMBER_PE", "BR" + QString::number(i)}},
               true);  // awaiting labels
  Convertido({{"NF_ENVIADA_PE", "S"},
              {"TRACKING_NUMBER_PE", "BR9"},
              {"ETIQ_STATUS_PE", "READY"},
              {"ETIQ_CONTEUDO_PE", QByteArray("^XA^XZ")}},
             true);  // label ready to print
  for (int i = 0; i < 6; ++i) ComErro();

  auto w = Janela(db);
  EXPECT_EQ(w->windowTitle(), "Principal");
  EXPECT_GE(w->width(), 667);
  EXPECT_GE(w->height(), 192);
  EXPECT_EQ(w->findChild<QGroupBox*>()->title(), "Totalizações ");
  EXPECT_EQ(Captions(*w),
            (QStringList{"Total de Perfis:", "Pedidos Aguardando Faturamento:",
                         "Pedidos Aguardando Autorização de Envio de NFe:",
                         "Pedidos Aguardando Envio de NFe:", "Pedidos Importados com Erro:",
                         "Pedidos Prontos aguardando impressão da etiqueta:",
                         "Pedidos Aguardando Download das Etiquetas:", "Ver.:"}));
  // Before show every count is still "0"; the counts are read when the window is shown.
  EXPECT_EQ(Contagens(*w), QStringList(7, "0"));
  EXPECT_EQ(w->btAtualizar->text(), "Atualizar");
  EXPECT_EQ(w->btLog->text(), "Log");

  w->show();
  EXPECT_EQ(Itens(w->cbPerfilIntegracao),
            (QStringList{"Todos=*", "Alfa Mercado=2", "Meio Shein=3", "Zeta Shopee=1"}));
  EXPECT_EQ(w->cbPerfilIntegracao->currentIndex(), 0);
  EXPECT_EQ(w->lblVersao->text(), "1.0.43");
  // Every count is different, so a count in the wrong label shows.
  EXPECT_EQ(Contagens(*w), (QStringList{"3", "7", "2", "4", "6", "1", "5"}));

  SelecionarPerfil(*w, 2);
  // Profile 2 has no orders, and the profile count is 1 for a single selected profile.
  EXPECT_EQ(Contagens(*w), (QStringList{"1", "0", "0", "0", "0", "0", "0"}));
  SelecionarPerfil(*w, 1);
  EXPECT_EQ(Contagens(*w), (QStringList{"1", "7", "2", "4", "6", "1", "5"}));

  ComErro();
  // Atualizar reads the counts again, so the added error order makes 7.
  w->btAtualizar->click();
  EXPECT_EQ(w->lblImportadosErro->text(), "7");
  EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();

  // Shown again: the list is read anew and "Todos" selected.
  w->hide();
  InsertProfile(6, itShopee, {{"DESCRICAO_PI", "Beta Shopee"}});
  w->show();
  EXPECT_EQ(Itens(w->cbPerfilIntegracao), (QStringList{"Todos=*", "Alfa Mercado=2", "Beta Shopee=6",
                                                       "Meio Shein=3", "Zeta Shopee=1"}));
  EXPECT_EQ(w->lblPerfils->text(), "4");
}

TEST_F(Principal, NoCaptionIsClippedAtTheDefaultFont) {
  auto w = Janela(db);
  w->show();
  w->pfLog->show();
  QCoreApplication::processEvents();  // layouts follow the texts set at show
  // Both the main window and the log browser, pfLog, are checked.
  for (const QWidget* janela : {static_cast<QWidget*>(w.get()), static_cast<QWidget*>(w->pfLog)}) {
    SCOPED_TRACE(janela->objectName().toStdString());
    for (const QLabel* label : janela->findChildren<QLabel*>()) {
      // Labels belonging to another window nested inside, and empty labels, are skipped.
      if (label->window() != janela || label->text().isEmpty()) continue;
      SCOPED_TRACE(label->text().toStdString());
      // minimumSizeHint is the size the label's text needs in the current font.
      const QSize precisa = label->minimumSizeHint();
      EXPECT_GE(label->width(), precisa.width());
      EXPECT_GE(label->height(), precisa.height());
      // Inside its window, not cut by the edge.
      const QRect naJanela(label->mapTo(janela, QPoint(0, 0)), label->size());
      EXPECT_TRUE(janela->rect().contains(naJanela));
    }
  }
  w->pfLog->hide();
}

TEST_F(Principal, TotalsThatCantBeReadShowTheFailureAndItsReasonNeverZeros) {
  for (int i = 0; i < 3; ++i) ComErro();
  const QString falha = "Não foi possível ler as totalizações: ";
  struct Case {
    const char* name;
    bool aberta;      // the connection opened at start
    const char* por;  // what the window tells besides
  } cases[] = {
      {"the connection never opened: the start error is told", false,
       "Falha ao carregar o arquivo de configurações: BD-ZPX"},
      {"the connection was lost while the program runs", true, "não está aberta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a start connection the window gets an invalid QSqlDatabase.
    QSqlDatabase erp = c.aberta ? db : QSqlDatabase();
    auto w = Janela(erp);
    if (!c.aberta)
      w->SetErroConexao("Falha ao carregar o arquivo de configurações: BD-ZPX\nValor inválido");
    w->show();
    if (c.aberta) {
      // With the connection open, the count reads 3 and the failure label is hidden.
      EXPECT_EQ(w->lblImportadosErro->text(), "3");
      EXPECT_TRUE(w->lblErroTotais->isHidden());
      // Closing the fixture's connection makes the next refresh fail while the window is open.
      db.close();
      w->btAtualizar->click();
    }
    // Every count shows "-" on failure, never a zero or an old value.
    EXPECT_EQ(Contagens(*w), QStringList(7, "-"));
    EXPECT_FALSE(w->lblErroTotais->isHidden());
    EXPECT_TRUE(w->lblErroTotais->text().startsWith(falha)) << w->lblErroTotais->text().toStdString();
    EXPECT_TRUE(w->lblErroTotais->text().contains(c.por)) << w->lblErroTotais->text().toStdString();
    // Told in the window, not in a box, and written to the text log.
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
    // The failure is also written to main.log under "Totalizar Pedidos: ".
    EXPECT_TRUE(dir.read("MonitorLog/main.log").contains("Totalizar Pedidos: "));
    if (c.aberta) {
      // Back once the connection is: the counts, and no failure.
      ASSERT_TRUE(db.open());
      w->btAtualizar->click();
      EXPECT_EQ(w->lblImportadosErro->text(), "3");
      EXPECT_TRUE(w->lblErroTotais->isHidden());
    }
  }
}

TEST_F(Principal, AStoreErrorWhileSearchingIsShownAndWrittenAndTheWindowStaysOpen) {
  auto w = Janela(db);
  w->show();
  // Dropping the store's table makes the search fail inside the store.
  ExecSql(store.Connection(), "DROP TABLE log");
  TfrmLog& log = *w->pfLog;
  log.btPesquisarLogClick();
  ASSERT_TRUE(Esperar(log));
  EXPECT_EQ(log.Modelo()->rowCount(), 0);
  // Exactly one box, with the program's caption.
  ASSERT_EQ(mensagens.size(), 1);
  EXPECT_TRUE(mensagens[0].startsWith("NorvikMonitor: ")) << mensagens[0].toStdString();
  // The store error also reaches the order worker's text file, with the "fdConnSQLite: " prefix.
  EXPECT_TRUE(QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(ArquivoLogPedido())))
                  .contains("fdConnSQLite: "));
}

TEST_F(Principal, LogBrowserListsNewestFirstWithWholeMessagesSearchAndSorting) {
  // A message over 5000 characters, checked to reach the tooltip and the detail pane whole.
  const QString longa = QString("início ") + QString(5000, 'x') + " fim";
  // Inserted out of date order so the browser must sort them itself; profile 0 has no profile, so
  // its name column is empty.
  Log(2, "Gravar Pedido", "E", longa, Utc("2024-03-10 12:00:00"));
  Log(1, "Importar Pedido", "I", "Pedido 'importado'", Utc("2024-03-09 08:30:00"));
  Log(0, "Gerar Token", "E", "sem perfil", Utc("2024-03-11 01:00:00"));
  Log(1, "Enviar NFe", "I", "enviada", Utc("2024-03-12 10:00:00"));

  auto w = Janela(db);
  w->show();
  TfrmLog& log = *w->pfLog;
  EXPECT_EQ(log.windowTitle(), "Log de Atualizações");
  // Resizable, at least the size it had.
  EXPECT_GE(log.width(), 728);
  EXPECT_GE(log.height(), 318);
  EXPECT_LT(log.minimumWidth(), log.maximumWidth());
  // The type filter's items map to the stored codes "I" and "E".
  EXPECT_EQ(Itens(log.cbTipoLog), (QStringList{"Todos=*", "Informativo=I", "Erro=E"}));
  // The profile filter is the window's own, with the active profiles.
  EXPECT_EQ(Itens(log.cbPerfilLog),
            (QStringList{"Todos=*", "Alfa Mercado=2", "Meio Shein=3", "Zeta Shopee=1"}));
  // No date filter is set when the browser opens.
  EXPECT_FALSE(log.DataIni() || log.DataFim());
  const QString titulos[] = {"Data", "Perfil", "Tipo", "Operação", "Identificador", "Mensagem"};
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(log.Modelo()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titulos[c]);
  EXPECT_EQ(log.dbgLog->editTriggers(), QAbstractItemView::NoEditTriggers);

  // Local time is fixed at UTC-3 through the POSIX zone "<-03>3", so 2024-03-12 10:00 UTC shows as
  // 07:00.
  test::FusoHorario fuso("<-03>3");
  Pesquisar(log);
  // Newest first, in local time, the whole date and time in its column.
  EXPECT_EQ(Linhas(log),
            (QStringList{"12/03/2024 07:00:00|Zeta Shopee|I|Enviar NFe|MP1|enviada",
                         "10/03/2024 22:00:00||E|Gerar Token|MP0|sem perfil",
                         "10/03/2024 09:00:00|Alfa Mercado|E|Gravar Pedido|MP2|" +
                             log.Modelo()->index(2, colMensagem).data().toString(),
                         "09/03/2024 05:30:00|Zeta Shopee|I|Importar Pedido|MP1|Pedido "
                         "'importado'"}));
  EXPECT_GE(log.dbgLog->columnWidth(colData),
            log.dbgLog->fontMetrics().horizontalAdvance("12/03/2024 07:00:00"));
  const TModeloLog& m = *log.Modelo();
  // Informative rows have no background; error rows are tinted (251, 197, 187), as row 1's
  // operation cell shows.
  EXPECT_FALSE(m.index(0, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_EQ(m.index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(251, 197, 187));

  // The long message whole: in the tooltip and the detail pane, ready to copy.
  EXPECT_EQ(m.index(2, colMensagem).data(Qt::ToolTipRole).toString(), longa);
  // Selecting a row fills the detail pane: the fields, among them the identifier, then a blank
  // line, then the whole message.
  log.dbgLog->setCurrentIndex(m.index(2, 0));
  EXPECT_TRUE(log.mmDetalhe->toPlainText().endsWith("\n\n" + longa));
  EXPECT_TRUE(log.mmDetalhe->toPlainText().contains("Identificador: MP2"));
  log.btCopiar->click();
  // Copiar puts the detail pane's whole text on the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), log.mmDetalhe->toPlainText());

  // Text search over the identifier and the message; "%" and "_" are plain.
  const std::pair<QString, QStringList> buscas[] = {
      {"fim", {"MP2"}},
      {"mp1", {"MP1", "MP1"}},
      {"'importado'", {"MP1"}},
      {"%", {}},
  };
  // "mp1" finds both MP1 rows, so the search ignores case. "%" matches no entry, so it is not a
  // wildcard.
  for (const auto& [texto, ids] : buscas) {
    SCOPED_TRACE(texto.toStdString());
    log.edTextoLog->setText(texto);
    Pesquisar(log);
    QStringList achados;
    // Identifiers in the order shown, newest first.
    for (int r = 0; r < m.rowCount(); ++r) achados << m.Linha(r).Identificador;
    EXPECT_EQ(achados, ids);
  }
  log.edTextoLog->clear();
  Pesquisar(log);

  // A click on a header orders by that column.
  log.dbgLog->horizontalHeader()->setSortIndicator(colOperacao, Qt::AscendingOrder);
  // Sorting reads the page anew off the main thread, so it is awaited like a search.
  ASSERT_TRUE(Esperar(log));
  QStringList operacoes;
  for (int r = 0; r < m.rowCount(); ++r) operacoes << m.Linha(r).Operacao;
  EXPECT_EQ(operacoes,
            (QStringList{"Enviar NFe", "Gerar Token", "Gravar Pedido", "Importar Pedido"}));

  // The profile filter, changed in the browser; the type and the dates too.
  log.cbPerfilLog->setCurrentIndex(log.cbPerfilLog->findData("1"));
  Pesquisar(log);
  // Profile 1 holds two of the four entries.
  EXPECT_EQ(m.rowCount(), 2);
  log.cbPerfilLog->setCurrentIndex(0);
  // The local day 10/03 (UTC-3) holds the entries at 12:00 and, past UTC
  // midnight, at 01:00 of the 11th.
  log.SetDataIni(QDate(2024, 3, 10));
  log.SetDataFim(QDate(2024, 3, 10));
  Pesquisar(log);
  EXPECT_EQ(m.rowCount(), 2);
  log.cbTipoLog->setCurrentIndex(log.cbTipoLog->findData("I"));
  Pesquisar(log);
  // Both entries of that local day are errors, so the "I" filter leaves none.
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
}

TEST_F(Principal, EachCountLeadsToTheProfilesEntriesOfItsKind) {
  Log(1, "Importar Pedido", "E", "SKU inválido", Utc("2024-03-10 12:00:00"));
  Log(1, "Gravar Pedido", "E", "estoque", Utc("2024-03-10 12:01:00"));
  Log(1, "Gravar Pedido", "I", "gravado", Utc("2024-03-10 12:02:00"));
  Log(1, "Enviar NFe", "E", "nfe", Utc("2024-03-10 12:03:00"));
  Log(2, "Importar Pedido", "E", "outro perfil", Utc("2024-03-10 12:04:00"));
  auto w = Janela(db);
  w->show();
  SelecionarPerfil(*w, 1);
  TfrmLog& log = *w->pfLog;
  // Each count's expected messages, newest first and of profile 1 only. The error count opens
  // import and record errors. The invoicing count opens every import and record entry. The upload
  // count opens the NFe entries, and the profile count opens all of them. Profile 2's entry never
  // shows.
  struct Case {
    QLabel* contador;
    QStringList mensagens;
  } cases[] = {
      {w->lblImportadosErro, {"estoque", "SKU inválido"}},
      {w->lblAguardandoFaturamento, {"gravado", "estoque", "SKU inválido"}},
      {w->lblAguarandoEnvioNfe, {"nfe"}},
      {w->lblPerfils, {"nfe", "gravado", "estoque", "SKU inválido"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contador->objectName().toStdString());
    QStringList vistas;
    QString perfil;
    // The click opens the browser and returns only once it closes, so the check is queued before
    // the click. It runs inside the browser's loop, waits for the search, reads the rows and
    // closes the browser with reject.
    QTimer::singleShot(0, &log, [&] {
      Esperar(log);
      perfil = log.cbPerfilLog->currentText();
      for (int r = 0; r < log.Modelo()->rowCount(); ++r)
        vistas << log.Modelo()->Linha(r).Mensagem;
      log.reject();
    });
    // A click on the count, as the user makes it.
    const QPointF meio = QRectF(c.contador->rect()).center();
    // A press and a release at the label's centre, sent straight to it.
    QMouseEvent aperta(QEvent::MouseButtonPress, meio, c.contador->mapToGlobal(meio),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent solta(QEvent::MouseButtonRelease, meio, c.contador->mapToGlobal(meio),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c.contador, &aperta);
    QCoreApplication::sendEvent(c.contador, &solta);
    // The browser's profile filter follows the main window's selection.
    EXPECT_EQ(perfil, "Zeta Shopee");
    EXPECT_EQ(vistas, c.mensagens);
  }
  EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
}

TEST_F(Principal, AMillionEntriesAreBrowsedAPageAtATimeWhileTheWindowKeepsResponding) {
  // A million entries, the newest of profile 2 last.
  ExecSql(store.Connection(),
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
          "INSERT INTO log (perfil, operacao, identificador, data, tipo, mensagem) "
          "SELECT 1 + (i = 1000000), 'Importar Pedido', 'PED' || i, "
          "strftime('%Y-%m-%d %H:%M:%f', '2026-01-01', '+' || i || ' seconds'), "
          "CASE WHEN i % 10 = 0 THEN 'E' ELSE 'I' END, "
          "'Erro ao importar o pedido ' || i || ': Falha ao conectar com o servidor.' FROM n");
  auto w = Janela(db);
  w->show();
  TfrmLog& log = *w->pfLog;
  const TModeloLog& m = *log.Modelo();

  struct Case {
    const char* name;
    QString texto;
    int linhas;
    QString primeira;
  } cases[] = {
      {"newest first", "", TModeloLog::kTamanhoPagina, "PED1000000"},
      // No entry matches: the whole store is read, off the main thread.
      {"a text no entry holds", "nada disso", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.edTextoLog->setText(c.texto);
    // Queued before the search starts: it runs as soon as the event loop does.
    bool lendoQuandoAtendido = false;
    QTimer::singleShot(0, &log, [&] { lendoQuandoAtendido = log.Pesquisando(); });
    log.btPesquisarLog->click();
    // The click came back before the store answered, and the event loop
    // runs while the page is being read.
    EXPECT_TRUE(log.Pesquisando());
    EXPECT_EQ(m.rowCount(), 0);
    ASSERT_TRUE(Esperar(log));
    EXPECT_TRUE(lendoQuandoAtendido);
    EXPECT_EQ(m.rowCount(), c.linhas);
    if (c.linhas) {
      EXPECT_EQ(m.Linha(0).Identificador, c.primeira);
    }
  }

  // The view's call for more rows (it makes it as they scroll into view)
  // reads the page that follows.
  log.edTextoLog->clear();
  Pesquisar(log);
  // There are more entries than one page holds.
  ASSERT_TRUE(m.canFetchMore({}));
  // fetchMore is the call the view makes while scrolling; the next page is also read off the main
  // thread and awaited.
  log.Modelo()->fetchMore({});
  ASSERT_TRUE(Esperar(log));
  ASSERT_EQ(m.rowCount(), 2 * TModeloLog::kTamanhoPagina);
  // The second page continues where the first ended: row kTamanhoPagina is PED(1000000 -
  // kTamanhoPagina).
  EXPECT_EQ(m.Linha(TModeloLog::kTamanhoPagina).Identificador,
            "PED" + QString::number(1000000 - TModeloLog::kTamanhoPagina));
  EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
}

TEST_F(Principal, ShowsEachProfilesMarketplaceAccess) {
  test::FusoHorario fuso("<-03>3");
  // The token register holds records for every profile, so it is cleared before the test and again
  // at its end.
  RegistroTokens().Limpar();
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  const QDateTime obtido(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
  // Profile 1's token is current: obtained a minute ago and valid for four more hours.
  RegistroTokens().RegistrarTokenObtido(1, agora.addSecs(-60), agora.addSecs(4 * 3600));
  // Profile 2 got a token at 12:00 UTC valid to 18:00, then failed at 19:00 UTC. The failure is
  // what is shown, at 16:00 local time.
  RegistroTokens().RegistrarTokenObtido(2, obtido, obtido.addSecs(6 * 3600));
  RegistroTokens().RegistrarErroToken(2, "invalid_grant: autorização revogada",
                                      obtido.addSecs(7 * 3600));
  auto w = Janela(db);
  w->show();
  auto linhas = [&] {
    QStringList texto;
    for (int r = 0; r < w->tbTokens->rowCount(); ++r)
      texto << w->tbTokens->item(r, 0)->text() + "|" + w->tbTokens->item(r, 1)->text();
    return texto;
  };
  auto local = [](const QDateTime& t) {
    return t.toLocalTime().toString("dd/MM/yyyy HH:mm:ss");
  };
  // Rows follow the profiles' descriptions; Meio Shein (profile 3) has no record yet.
  EXPECT_EQ(linhas(),
            (QStringList{"Alfa Mercado|Falha ao obter o token em 01/03/2026 16:00:00: "
                         "invalid_grant: autorização revogada",
                         "Meio Shein|Nenhum token obtido desde o início do programa",
                         "Zeta Shopee|Token obtido em " + local(agora.addSecs(-60)) +
                             ", válido até " + local(agora.addSecs(4 * 3600))}));
  // The failure row is tinted, and the current token's row is not.
  EXPECT_EQ(w->tbTokens->item(0, 1)->background().color(), QColor(251, 197, 187));
  EXPECT_FALSE(w->tbTokens->item(2, 1)->data(Qt::BackgroundRole).isValid());

  // A token that expired between passes (a 5-minute marketplace token) is
  // asked for again on its next use: no failure; the selected profile only.
  RegistroTokens().RegistrarTokenObtido(3, obtido, obtido.addSecs(3600));
  SelecionarPerfil(*w, 3);
  // Obtained at 12:00 UTC and expiring at 13:00 UTC, shown as 09:00 and 10:00 local time. That
  // time has passed, so the row says a new token is asked for.
  EXPECT_EQ(linhas(), (QStringList{"Meio Shein|Token obtido em 01/03/2026 09:00:00 expirou em "
                                   "01/03/2026 10:00:00; um novo é pedido no próximo uso"}));
  // An expired token is not a failure, so the row has no tint.
  EXPECT_FALSE(w->tbTokens->item(0, 1)->data(Qt::BackgroundRole).isValid());
  RegistroTokens().Limpar();
}
}  // namespace
