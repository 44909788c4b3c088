#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include "app/frm_log.h"
#include "app/frm_principal.h"
#include "support/fuso_horario.h"
#include "support/engine_fixture.h"
#include "log/text_log.h"
#include "platform/message_box.h"

using namespace norvik;

namespace {
class Principal : public test::EngineFixture {
 protected:
  QStringList mensagens;  // "CAPTION: TEXT" of every message box

  void SetUp() override {
    EngineFixture::SetUp();
    SetMessagePresenter([this](const QString& texto, const QString& caption, MessageIcon) {
      mensagens << caption + ": " + texto;
    });
    InsertProfile(1, itShopee, {{"DESCRICAO_PI", "Zeta Shopee"}});
    InsertProfile(2, itMercadoLivre, {{"DESCRICAO_PI", "Alfa Mercado"}});
    InsertProfile(3, itShein, {{"DESCRICAO_PI", "Meio Shein"}});
    InsertProfile(4, itShopee, {{"DESCRICAO_PI", "Inativo"}, {"STATUS_PI", "I"}});
    Exec("UPDATE E_INTEGRACAO SET STATUS_IN = 'I' WHERE ID_IN = 5");
    InsertProfile(5, itTiktok, {{"DESCRICAO_PI", "Integração inativa"}});
  }
  void TearDown() override {
    SetMessagePresenter(nullptr);
    EngineFixture::TearDown();
  }

  std::unique_ptr<TfrmPrincipal> Janela(QSqlDatabase erp) {
    return std::make_unique<TfrmPrincipal>(erp, store, "1.0.43", dir.file("MonitorLog/main.log"));
  }

  // A converted order whose sales order has an active line.
  int proximo_ = 100;
  void Convertido(std::map<QString, QVariant> cols = {}, bool faturado = false) {
    const int id = ++proximo_;
    const QString pv = QString("EC%1").arg(id, 6, 10, QChar('0'));
    cols["NUM_PEDVENDA_PE"] = pv;
    InsertPedido(id, 1, itShopee, cols);
    InsertItemPedidoVenda(pv);
    if (!faturado) return;
    const QString docto = QString::number(5000 + id);
    InsertRow("NOTASAI",
              {{"DOCTO_NS", docto}, {"SERIE_NS", "1"}, {"FILIAL_NS", 1}, {"TPNOTA_NS", "V"}});
    InsertRow("NOTASAI_PEDVEND",
              {{"NUMNOTA_NP", docto}, {"SERIENOTA_NP", "1"}, {"FILIAL_NP", 1}, {"NUMPED_NP", pv}});
  }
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
    for (const QLabel* label : w.findChildren<QLabel*>())
      if (label->text().endsWith(':')) captions << label->text();
    return captions;
  }
  void SelecionarPerfil(TfrmPrincipal& w, int id) {
    w.cbPerfilIntegracao->setCurrentIndex(w.cbPerfilIntegracao->findData(QString::number(id)));
  }

  void Log(int perfil, const QString& operacao, const QString& tipo, const QString& mensagem,
           const QDateTime& utc) {
    store.AddLog({perfil, operacao, "MP" + QString::number(perfil), tipo, mensagem, utc});
  }
  static QStringList Linhas(const TfrmLog& log) {
    QStringList linhas;
    const QStandardItemModel* m = log.Modelo();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList campos;
      for (int c = 0; c < m->columnCount(); ++c) campos << m->item(r, c)->text();
      linhas << campos.join('|');
    }
    return linhas;
  }
};

QDateTime Utc(const QString& texto) {
  const QDateTime lido = QDateTime::fromString(texto, "yyyy-MM-dd HH:mm:ss");
  return QDateTime(lido.date(), lido.time(), Qt::UTC);
}

TEST_F(Principal, ShowsActiveProfilesAndTheTotalsOfTheSelection) {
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
  EXPECT_EQ(Contagens(*w), (QStringList{"1", "0", "0", "0", "0", "0", "0"}));
  SelecionarPerfil(*w, 1);
  EXPECT_EQ(Contagens(*w), (QStringList{"1", "7", "2", "4", "6", "1", "5"}));

  ComErro();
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
  for (const QWidget* janela : {static_cast<QWidget*>(w.get()), static_cast<QWidget*>(w->pfLog)}) {
    SCOPED_TRACE(janela->objectName().toStdString());
    for (const QLabel* label : janela->findChildren<QLabel*>()) {
      if (label->window() != janela || label->text().isEmpty()) continue;
      SCOPED_TRACE(label->text().toStdString());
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

TEST_F(Principal, QueryErrorsGoToAMessageBoxAndTheWindowStaysOpen) {
  auto w = Janela(QSqlDatabase());
  w->show();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(Itens(w->cbPerfilIntegracao), QStringList{"Todos=*"});
  ASSERT_EQ(mensagens.size(), 1);
  EXPECT_TRUE(mensagens[0].startsWith("NorvikMonitor: ")) << mensagens[0].toStdString();
  EXPECT_EQ(Contagens(*w), (QStringList{"1", "0", "0", "0", "0", "0", "0"}));
  // The totals report their own failure in the window's text log.
  test::DrainMainThread();
  EXPECT_TRUE(dir.read("MonitorLog/main.log").contains("Totalizar Pedidos: "));

  // A store error: also written to the text log by the store's handler.
  ExecSql(store.Connection(), "DROP TABLE log");
  w->pfLog->btPesquisarLogClick();
  EXPECT_EQ(w->pfLog->Modelo()->rowCount(), 0);
  ASSERT_EQ(mensagens.size(), 2);
  EXPECT_TRUE(mensagens[1].startsWith("NorvikMonitor: ")) << mensagens[1].toStdString();
  EXPECT_TRUE(QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(ArquivoLogPedido())))
                  .contains("fdConnSQLite: "));
}

TEST_F(Principal, LogBrowserListsEntriesWithProfileDescriptionsAndErrorRowsColoured) {
  const QString longa(600, 'x');
  Log(2, "Gravar Pedido", "E", longa, Utc("2024-03-10 12:00:00"));
  Log(1, "Importar Pedido", "I", "Pedido 'importado'", Utc("2024-03-09 08:30:00"));
  Log(0, "Gerar Token", "E", "sem perfil", Utc("2024-03-11 01:00:00"));
  Log(1, "Enviar NFe", "I", "enviada", Utc("2024-03-12 10:00:00"));

  auto w = Janela(db);
  w->show();
  TfrmLog& log = *w->pfLog;
  EXPECT_EQ(log.windowTitle(), "Log de Atualizações");
  EXPECT_EQ(log.size(), QSize(728, 318));
  EXPECT_EQ(Itens(log.cbTipoLog), (QStringList{"Todos=*", "Informativo=I", "Erro=E"}));
  EXPECT_EQ(log.cbTipoLog->currentIndex(), 0);
  EXPECT_EQ(log.btPesquisarLog->text(), "Pesquisar");
  EXPECT_FALSE(log.DataIni() || log.DataFim());
  EXPECT_EQ(log.deDataIni->text().trimmed(), "");  // empty shows no date
  const std::pair<QString, int> colunas[] = {{"Data", 115},          {"Perfil", 123},
                                             {"Tipo", 35},           {"Operação", 113},
                                             {"Identificador", 108}, {"Mensagem", 597}};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(log.Modelo()->headerData(c, Qt::Horizontal).toString(), colunas[c].first);
    EXPECT_EQ(log.dbgLog->columnWidth(c), colunas[c].second);
  }
  EXPECT_EQ(log.dbgLog->verticalHeader()->defaultSectionSize(), 17);
  EXPECT_EQ(log.dbgLog->editTriggers(), QAbstractItemView::NoEditTriggers);

  {
    test::FusoHorario fuso("<-03>3");
    log.btPesquisarLogClick();
    // Oldest first, times shown in local time.
    EXPECT_EQ(
        Linhas(log),
        (QStringList{"09/03/2024 05:30:00|Zeta Shopee|I|Importar Pedido|MP1|Pedido "
                     "'importado'",
                     "10/03/2024 09:00:00|Alfa Mercado|E|Gravar Pedido|MP2|" + longa.left(500),
                     "10/03/2024 22:00:00||E|Gerar Token|MP0|sem perfil",
                     "12/03/2024 07:00:00|Zeta Shopee|I|Enviar NFe|MP1|enviada"}));
    const QStandardItemModel& m = *log.Modelo();
    for (int c = 0; c < 6; ++c) {
      EXPECT_FALSE(m.item(0, c)->data(Qt::BackgroundRole).isValid());
      EXPECT_EQ(m.item(1, c)->background().color(), QColor(251, 197, 187));
      EXPECT_EQ(m.item(2, c)->background().color(), QColor(251, 197, 187));
    }

    // The local day 10/03 (UTC-3) holds the entries at 12:00 and, past UTC
    // midnight, at 01:00 of the 11th.
    log.SetDataIni(QDate(2024, 3, 10));
    log.SetDataFim(QDate(2024, 3, 10));
    log.btPesquisarLogClick();
    EXPECT_EQ(log.Modelo()->rowCount(), 2);
    log.cbTipoLog->setCurrentIndex(log.cbTipoLog->findData("E"));
    log.SetDataIni(std::nullopt);
    log.SetDataFim(std::nullopt);
    log.btPesquisarLogClick();
    EXPECT_EQ(log.Modelo()->rowCount(), 2);
  }

  // The profile selected in the main window restricts the browser too; the
  // browser opens with its previous result closed.
  SelecionarPerfil(*w, 1);
  log.cbTipoLog->setCurrentIndex(0);
  int linhasAoAbrir = -1;
  bool visivel = false;
  QTimer::singleShot(0, &log, [&] {
    visivel = log.isVisible();
    linhasAoAbrir = log.Modelo()->rowCount();
    log.btPesquisarLog->click();
    log.reject();
  });
  w->btLog->click();
  EXPECT_TRUE(visivel);
  EXPECT_EQ(linhasAoAbrir, 0);
  EXPECT_EQ(log.Perfil(), "1");
  EXPECT_EQ(log.Modelo()->rowCount(), 2);
  EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();
}
}  // namespace
