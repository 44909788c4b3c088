// PDF labels converted to ZPL with the invoice items, on the embedded ERP
// database and the project's own converter.
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include "common/dataset.h"
#include "integration/etiquetas/arquivos_etiqueta.h"
#include "platform/limites_filho.h"
#include "support/engine_fixture.h"

namespace norvik::test {
namespace {

// A one-page label of 288 x 432 points (or the size given) with a black box.
QByteArray LabelPdf(int largura = 288, int altura = 432) {
  const QByteArray content = "0 0 0 rg 20 372 40 20 re f\n";
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(largura) + " " +
          QByteArray::number(altura) + "] /Contents 4 0 R >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream"};
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

class EtiquetaZplTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InsertProfile(7, itShein);
    InsertProfile(8, itShein);
    engine->SetPerfilIntegracao(7);
    ASSERT_TRUE(engine->GetPerfilValido());
  }

  // An invoice with the access key and one line per (SKU, description, qty).
  void Nota(const QString& chave, const QString& docto,
            const std::vector<std::tuple<QString, QString, double>>& linhas) {
    InsertRow("NOTASAI", {{"DOCTO_NS", docto},
                          {"SERIE_NS", "1"},
                          {"FILIAL_NS", 1},
                          {"TPNOTA_NS", "V"},
                          {"CHAVE_NFE_NS", chave}});
    for (const auto& [sku, descricao, qtde] : linhas) {
      QSqlQuery q =
          ExecSql(db, "SELECT ID_PI FROM PROD_ITEM_ESTOQUE WHERE CODIGO_PI = :C", {{":C", sku}});
      int id = q.next() ? q.value(0).toInt() : 0;
      if (id == 0) {
        id = 900 + ++produtos;
        InsertRow("PROD_ITEM_ESTOQUE", {{"ID_PI", id}, {"CODIGO_PI", sku}});
      }
      InsertRow("ITENSNS", {{"FILIAL_SA", 1},
                            {"DOCTO_SA", docto},
                            {"SERIE_SA", "1"},
                            {"QTDE_SA", qtde},
                            {"DESC_SA", descricao},
                            {"ID_PROD_ITEM_ESTOQUE_SA", id}});
    }
  }
  // An order of profile 7 with an invoice of n distinct items.
  void PedidoComItens(int id, int n) {
    const QString chave = "CHAVE" + QString::number(id);
    InsertPedido(id, 7, itShein, {{"CHAVE_NFE_PE", chave}});
    std::vector<std::tuple<QString, QString, double>> linhas;
    for (int i = 1; i <= n; ++i)
      linhas.emplace_back("SKU-" + QString::number(i), "Item " + QString::number(i), 1);
    Nota(chave, QString::number(id), linhas);
  }

  void ConversorDoProjeto() { ASSERT_TRUE(QFile::copy(PDF2ZPL_PROGRAM, ProgramaConversorZPL())); }
  void Conversor(const QByteArray& script) {
    dir.write("pdf2zpl", "#!/bin/sh\n" + script);
    QFile(ProgramaConversorZPL())
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  std::pair<QByteArray, QString> Etiqueta(int id) {
    QSqlQuery q =
        ExecSql(db, "SELECT ETIQ_CONTEUDO_PE, ETIQ_TIPO_PE FROM E_PEDIDOS WHERE ID_PE = :ID",
                {{":ID", id}});
    if (!q.next()) return {};
    return {q.value(0).toByteArray(), q.value(1).toString()};
  }

  int produtos = 0;
};

TEST_F(EtiquetaZplTest, ItemQuerySumsTheInvoiceLinesOfTheOrderOfTheProfile) {
  InsertPedido(11, 7, itShein, {{"CHAVE_NFE_PE", "K11"}});
  InsertPedido(12, 8, itShein, {{"CHAVE_NFE_PE", "K11"}});  // another profile, same key
  InsertPedido(13, 7, itShein);                             // no invoice yet
  Nota("K11", "500", {{"SKU-A", "Caneta", 1}, {"SKU-A", "Caneta", 2}, {"SKU-B", "Lapis", 1.5}});

  TDataSet itens;
  engine->SQLItensEtiqueta(itens, 11);
  ASSERT_EQ(itens.RecordCount(), 2);
  std::map<QString, double> porSku;
  for (int i = 0; i < 2; ++i)
    porSku[itens.Value(i, "SKU").toString() + " - " + itens.Value(i, "DESCRICAO").toString()] =
        itens.Value(i, "QTDE_SA").toDouble();
  EXPECT_EQ(porSku, (std::map<QString, double>{{"SKU-A - Caneta", 3}, {"SKU-B - Lapis", 1.5}}));

  for (int outro : {12, 13}) {
    engine->SQLItensEtiqueta(itens, outro);
    EXPECT_EQ(itens.RecordCount(), 0) << outro;
  }
}

TEST_F(EtiquetaZplTest, JobCarriesTheItemsEscapedOnceUpToFive) {
  InsertPedido(21, 7, itShein, {{"CHAVE_NFE_PE", "K21"}});
  Nota("K21", "600", {{"SKU-\"1\"", "Caneta \\ azul\tfina", 2}, {"SKU-2", "Lapis", 0.5}});
  TDataSet itens;
  engine->SQLItensEtiqueta(itens, 21);
  ASSERT_EQ(itens.RecordCount(), 2);
  EXPECT_EQ(engine->MontarJSONEtiqueta(itens, "P21-21", 2).dump(),
            R"({"file":{"from":"P21-21.pdf","to":"P21-21.zpl"},)"
            R"("zpl":{"blackness":51,"rotate":"N","scale":2.5,)"
            R"("canvas_scale":{"width":1.1,"height":1.2}},)"
            R"("produtos":{"fontsize":18,"margin_top":30,"line_height":25,"header":true,)"
            R"("maxitens":5,"columns":[{"text":".","left":20,"name":"space"},)"
            R"({"text":"QTDE","left":40,"name":"quantidade"},)"
            R"({"text":"PRODUTO","left":100,"name":"produto"}],)"
            R"("itens":[{"space":"","quantidade":2,"produto":"SKU-\"1\" - Caneta \\ azul\tfina"},)"
            R"({"space":"","quantidade":0.5,"produto":"SKU-2 - Lapis"}]}})");

  PedidoComItens(22, 6);
  engine->SQLItensEtiqueta(itens, 22);
  const auto job = engine->MontarJSONEtiqueta(itens, "P22-22", 6);
  EXPECT_FALSE(job["produtos"].contains("columns"));
  EXPECT_FALSE(job["produtos"].contains("itens"));
}

TEST_F(EtiquetaZplTest, StoresZpliUpToFiveItemsAndZplForMore) {
  ConversorDoProjeto();
  const struct {
    int id, itens;
    const char* tipo;
    bool linhas;
  } casos[] = {{31, 5, "ZPLI", true}, {32, 6, "ZPL", false}, {33, 0, "ZPLI", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    PedidoComItens(c.id, c.itens);
    const QString pedido = "P" + QString::number(c.id);
    const QString base = NomeBaseEtiqueta(pedido, c.id);
    // Files of an earlier parcel of the same name: the fresh label wins.
    dir.write("EtiqMP/" + base + ".pdf", "%PDF-1.4 old label");
    dir.write("EtiqMP/" + base + ".zpl", "^XA^FDleftover^FS^XZ");
    ASSERT_TRUE(engine->ConverterEtiquetaZPL(c.id, pedido, LabelPdf()))
        << EngineLines().join('\n').toStdString();
    EXPECT_EQ(dir.read("EtiqMP/" + base + ".pdf"), LabelPdf());
    const auto [conteudo, tipo] = Etiqueta(c.id);
    EXPECT_EQ(tipo, c.tipo);
    EXPECT_EQ(conteudo, dir.read("EtiqMP/" + base + ".zpl"));
    EXPECT_TRUE(conteudo.startsWith("^XA")) << conteudo.left(30).toStdString();
    EXPECT_TRUE(conteudo.contains("^GFA,"));
    EXPECT_FALSE(conteudo.contains("leftover"));
    EXPECT_EQ(conteudo.contains("^FDSKU-1 - Item 1^FS"), c.linhas);
    EXPECT_EQ(conteudo.contains("^FDSKU-5 - Item 5^FS"), c.linhas);
  }
  EXPECT_TRUE(Entries().isEmpty()) << Entries().join('\n').toStdString();
}

TEST_F(EtiquetaZplTest, AConverterFailureIsLoggedAndStoresNothing) {
  const QByteArray html = "<html><body>404 Not Found</body></html>";
  const struct {
    const char* caso;
    QByteArray script;  // empty: no converter beside the executable
    QByteArray pdf;
    const char* motivo;
  } casos[] = {
      {"exit status", "pwd > cwd.txt\necho 'pdf2zpl: PDF not found' >&2\nexit 3\n", LabelPdf(),
       "terminou com código 3. pdf2zpl: PDF not found"},
      {"no output", "exit 0\n", LabelPdf(), "não gerou"},
      {"empty output", ": > P41-41.zpl\nexit 0\n", LabelPdf(), "vazio"},
      {"missing", QByteArray(), LabelPdf(), "não encontrado"},
      {"error page for a label", "exit 0\n", html, "não é um PDF"},
  };
  PedidoComItens(41, 2);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QFile::remove(ProgramaConversorZPL());
    if (!c.script.isNull()) Conversor(c.script);
    dir.write("EtiqMP/P41-41.zpl", "^XA^FDleftover^FS^XZ");
    EXPECT_FALSE(engine->ConverterEtiquetaZPL(41, "P41", c.pdf));
    EXPECT_EQ(Etiqueta(41), (std::pair<QByteArray, QString>{}));
    EXPECT_NE(dir.read("EtiqMP/P41-41.pdf"), html);
    const QStringList entries = Entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(
        entries.last().startsWith("7|Atualizar Rastreio|P41|E|Erro ao converter a "
                                  "etiqueta em ZPL: "))
        << entries.last().toStdString();
    EXPECT_TRUE(entries.last().contains(c.motivo)) << entries.last().toStdString();
  }
  // The converter ran from beside the executable, in the label folder.
  EXPECT_EQ(QString::fromUtf8(dir.read("EtiqMP/cwd.txt")).trimmed(),
            QFileInfo(dir.file("EtiqMP")).canonicalFilePath());
}

// The converter's bounds as the monitor meets them: a page no label printer
// prints (a 7,990-point page once became a 132 MB "label"), a ZPL past the
// label bound, the converter's memory bounded as a child process, and a PDF
// that ends the converter itself. Each is a logged failure of that label,
// nothing is stored and the order stays as it was for the next try.
TEST_F(EtiquetaZplTest, WhatPassesTheConvertersBoundsIsRefusedAndStoresNothing) {
  settings.Set("[LIMITES]\nTAMANHO_ETIQUETA=1\nMEMORIA_CONVERSOR=64\n");
  PedidoComItens(51, 2);
  const QString memoria = LimiteMemoriaDisponivel() ? "65536" : "unlimited";
  // A PDF the PDF library itself aborts on (found by fuzzing): only the
  // converter ends, never the monitor.
  QFile aborta(NORVIK_SOURCE_DIR "/tests/data/etiqueta_pdf_aborta.pdf");
  ASSERT_TRUE(aborta.open(QIODevice::ReadOnly));
  const struct {
    const char* caso;
    QByteArray script;  // null: the project's converter
    QByteArray pdf;
    QString motivo;
  } casos[] = {
      {"a 7,990-point page", QByteArray(), LabelPdf(7990, 7990),
       "terminou com código 1. pdf2zpl: PDF page of 7990 x 7990 points is no label"},
      {"a ZPL past the label bound", "head -c 1025 /dev/zero > P51-51.zpl\nexit 0\n", LabelPdf(),
       "gerou " + dir.file("EtiqMP/P51-51.zpl") +
           " com 1025 bytes, acima do limite de 1024 bytes ([LIMITES] TAMANHO_ETIQUETA"},
      {"its memory bound", "ulimit -d >&2\nexit 4\n", LabelPdf(),
       "terminou com código 4. " + memoria},
      {"a PDF the PDF library aborts on", QByteArray(), aborta.readAll(),
       "Conversor de etiquetas interrompido."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QFile::remove(ProgramaConversorZPL());
    if (c.script.isNull())
      ConversorDoProjeto();
    else
      Conversor(c.script);
    EXPECT_FALSE(engine->ConverterEtiquetaZPL(51, "P51", c.pdf));
    EXPECT_EQ(Etiqueta(51), (std::pair<QByteArray, QString>{}));
    const QStringList entries = Entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last().startsWith(
        "7|Atualizar Rastreio|P51|E|Erro ao converter a etiqueta em ZPL: Conversor de etiquetas "))
        << entries.last().toStdString();
    EXPECT_TRUE(entries.last().contains(c.motivo)) << entries.last().toStdString();
  }
}

// A converter that runs out of time, on a PDF the PDF library spins on for
// minutes (found by fuzzing) or waiting without working, ends within
// [LIMITES] TEMPO_CONVERSOR and a little more; the same PDF of the same order
// is then not converted again, so it costs no later pass, while another
// label of the order is.
TEST_F(EtiquetaZplTest, AConverterOutOfTimeEndsWithinItsLimitAndTheSamePdfIsNotTriedAgain) {
  settings.Set("[LIMITES]\nTEMPO_CONVERSOR=1\n");
  QFile lento(NORVIK_SOURCE_DIR "/tests/data/etiqueta_pdf_sem_fim.pdf");
  ASSERT_TRUE(lento.open(QIODevice::ReadOnly));
  const QByteArray semFim = lento.readAll();
  const struct {
    const char* caso;
    int id;
    QByteArray script;  // null: the project's converter
    QByteArray pdf;
    const char* motivo;
  } casos[] = {
      {"the PDF library spins", 61, QByteArray(), semFim,
       "Conversor de etiquetas passou do limite de 1 s de processador ([LIMITES] TEMPO_CONVERSOR "
       "em NorvikMonitor.ini). Esta etiqueta não é convertida de novo"},
      {"the converter waits", 62, "echo run >> runs.txt\nexec sleep 30\n", LabelPdf(),
       "Conversor de etiquetas não terminou em 3 s ([LIMITES] TEMPO_CONVERSOR = 1 s em "
       "NorvikMonitor.ini). Esta etiqueta não é convertida de novo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    PedidoComItens(c.id, 1);
    const QString pedido = "P" + QString::number(c.id);
    QFile::remove(ProgramaConversorZPL());
    if (c.script.isNull())
      ConversorDoProjeto();
    else
      Conversor(c.script);
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(engine->ConverterEtiquetaZPL(c.id, pedido, c.pdf));
    EXPECT_LT(relogio.elapsed(), 30000);  // the PDF alone holds the library for minutes
    EXPECT_EQ(Etiqueta(c.id), (std::pair<QByteArray, QString>{}));
    QStringList entries = Entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last().startsWith(QString::number(7) + "|Atualizar Rastreio|" + pedido +
                                          "|E|Erro ao converter a etiqueta em ZPL: "))
        << entries.last().toStdString();
    EXPECT_TRUE(entries.last().contains(c.motivo)) << entries.last().toStdString();

    // The next pass: the same PDF is let be, with a line in the text log only.
    const qsizetype antes = entries.size();
    relogio.restart();
    EXPECT_FALSE(engine->ConverterEtiquetaZPL(c.id, pedido, c.pdf));
    EXPECT_LT(relogio.elapsed(), 1000);
    EXPECT_EQ(Entries().size(), antes);
    EXPECT_TRUE(EngineLines().last().startsWith("Etiqueta do pedido " + pedido +
                                                " não convertida: o conversor já esgotou o tempo"))
        << EngineLines().last().toStdString();
  }
  EXPECT_EQ(dir.read("EtiqMP/runs.txt"), "run\n");

  // Another label of the order is converted.
  QFile::remove(ProgramaConversorZPL());
  ConversorDoProjeto();
  EXPECT_TRUE(engine->ConverterEtiquetaZPL(62, "P62", LabelPdf(288, 430)))
      << EngineLines().join('\n').toStdString();
  EXPECT_TRUE(Etiqueta(62).first.startsWith("^XA"));
}

TEST(NomeBaseEtiqueta, KeepsTheNameInsideTheLabelFolder) {
  const struct {
    const char* pedido;
    const char* nome;
  } casos[] = {
      {"250101ABC", "250101ABC-9"},
      {"../../x", ".._.._x-9"},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i-9"},
      {"linha\nnova", "linha_nova-9"},
  };
  for (const auto& c : casos) EXPECT_EQ(NomeBaseEtiqueta(c.pedido, 9), c.nome) << c.pedido;
}

}  // namespace
}  // namespace norvik::test
