// The label converter as the monitor runs it: a Base64 job as its only
// argument, the files in its working folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {
using nlohmann::ordered_json;

struct Saida {
  int exitCode = -1;
  QString err;
};

class Pdf2ZplTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;

  QString File(const QString& name) const { return dir.filePath(name); }

  // A 4 x 6 inch label (288 x 432 points) with a black box of 40 x 20 points
  // at (20, 40).
  void WriteLabelPdf(const QString& name, QSizeF points = QSizeF(288, 432)) {
    QPdfWriter writer(File(name));
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRectF(20, 40, 40, 20), Qt::black);
    painter.end();
  }

  static ordered_json Job(const QString& from, const QString& to) {
    return {{"file", {{"from", from.toStdString()}, {"to", to.toStdString()}}},
            {"zpl",
             {{"blackness", 51},
              {"rotate", "N"},
              {"scale", 2.5},
              {"canvas_scale", {{"width", 1.1}, {"height", 1.2}}}}},
            {"produtos",
             {{"fontsize", 18},
              {"margin_top", 30},
              {"line_height", 25},
              {"header", true},
              {"maxitens", 5}}}};
  }

  static ordered_json Columns() {
    return ordered_json::parse(
        R"([{"text":".","left":20,"name":"space"},{"text":"QTDE","left":40,"name":"quantidade"},)"
        R"({"text":"PRODUTO","left":100,"name":"produto"}])");
  }

  Saida Convert(const QByteArray& argument) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(PDF2ZPL_PROGRAM, argument.isNull() ? QStringList() : QStringList{argument});
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
  }
  Saida Convert(const ordered_json& job) {
    return Convert(QByteArray::fromStdString(job.dump()).toBase64());
  }

  QByteArray Read(const QString& name) {
    QFile f(File(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// The graphic field of a ZPL text: bytes per row and the bits.
struct Field {
  int total = 0, row = 0;
  QByteArray bits;
  bool Dot(int x, int y) const { return uchar(bits[y * row + x / 8]) & (0x80 >> (x % 8)); }
};
Field GraphicField(const QByteArray& zpl) {
  static const QRegularExpression re(R"(\^GFA,(\d+),(\d+),(\d+),([0-9A-F]*)\^FS)");
  const auto m = re.match(QString::fromLatin1(zpl));
  if (!m.hasMatch()) return {};
  EXPECT_EQ(m.captured(1), m.captured(2));
  return {m.captured(1).toInt(), m.captured(3).toInt(),
          QByteArray::fromHex(m.captured(4).toLatin1())};
}

TEST_F(Pdf2ZplTest, RendersThePageIntoAGraphicFieldOfTheCanvasSize) {
  WriteLabelPdf("P1-7.pdf");
  const Saida run = Convert(Job("P1-7.pdf", "P1-7.zpl"));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QByteArray zpl = Read("P1-7.zpl");
  EXPECT_TRUE(zpl.startsWith("^XA\n")) << zpl.left(40).toStdString();
  EXPECT_TRUE(zpl.endsWith("^XZ\n"));

  // 288 x 432 points at 2.5 dots each: 720 x 1080; the canvas 792 x 1296.
  const Field f = GraphicField(zpl);
  EXPECT_EQ(f.row, 99);
  EXPECT_EQ(f.total, 99 * 1296);
  ASSERT_EQ(f.bits.size(), f.total);
  EXPECT_TRUE(zpl.contains("^PW792\n^LL1296\n"));
  EXPECT_TRUE(f.Dot(100, 125));    // inside the box (50, 150 .. 150, 200)
  EXPECT_TRUE(f.Dot(55, 105));     // near its top-left corner
  EXPECT_FALSE(f.Dot(10, 10));     // white paper
  EXPECT_FALSE(f.Dot(160, 125));   // right of the box
  EXPECT_FALSE(f.Dot(750, 1200));  // the blank canvas around the page
  // Without items only the graphic field is printed.
  EXPECT_FALSE(zpl.contains("^FD"));
}

TEST_F(Pdf2ZplTest, PrintsTheItemLinesUnderThePageEscapedOnce) {
  WriteLabelPdf("P2-8.pdf");
  ordered_json job = Job("P2-8.pdf", "P2-8.zpl");
  job["produtos"]["columns"] = Columns();
  job["produtos"]["itens"] = ordered_json::array();
  job["produtos"]["itens"].push_back(
      {{"space", ""}, {"quantidade", 2}, {"produto", "SKU-1 - Caneta \"azul\" \\ 50% ^ ~ ç"}});
  job["produtos"]["itens"].push_back({{"space", ""}, {"quantidade", 1.5}, {"produto", "B\tC"}});
  const Saida run = Convert(job);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QByteArray zpl = Read("P2-8.zpl");

  // Header at the page's foot plus margin_top (1080 + 30), a line each 25 dots.
  EXPECT_TRUE(zpl.contains("^FO20,1110^A0N,18,18^FH\\^FD.^FS"));
  EXPECT_TRUE(zpl.contains("^FO40,1110^A0N,18,18^FH\\^FDQTDE^FS"));
  EXPECT_TRUE(zpl.contains("^FO100,1110^A0N,18,18^FH\\^FDPRODUTO^FS"));
  EXPECT_TRUE(zpl.contains("^FO40,1135^A0N,18,18^FH\\^FD2^FS"));
  EXPECT_TRUE(
      zpl.contains("^FO100,1135^A0N,18,18^FH\\^FDSKU-1 - Caneta \"azul\" \\5C 50% \\5E "
                   "\\7E \xC3\xA7^FS"))
      << zpl.mid(zpl.indexOf("SKU") - 20, 120).toStdString();
  EXPECT_TRUE(zpl.contains("^FO40,1160^A0N,18,18^FH\\^FD1.5^FS"));
  EXPECT_TRUE(zpl.contains("^FDB\\09C^FS"));
  EXPECT_FALSE(zpl.contains("^FO20,1135"));  // the empty "space" column prints nothing
  EXPECT_TRUE(zpl.contains("^CI28"));        // the field texts are UTF-8
}

TEST_F(Pdf2ZplTest, PrintsAtMostMaxitensLines) {
  WriteLabelPdf("P3-9.pdf");
  ordered_json job = Job("P3-9.pdf", "P3-9.zpl");
  job["produtos"]["columns"] = Columns();
  for (int i = 1; i <= 7; ++i)
    job["produtos"]["itens"].push_back(
        {{"space", ""}, {"quantidade", i}, {"produto", "SKU-" + std::to_string(i)}});
  ASSERT_EQ(Convert(job).exitCode, 0);
  const QByteArray zpl = Read("P3-9.zpl");
  EXPECT_TRUE(zpl.contains("^FDSKU-5^FS"));
  EXPECT_FALSE(zpl.contains("^FDSKU-6^FS"));
}

TEST_F(Pdf2ZplTest, ABadJobEndsWithAnErrorAndWritesNothing) {
  WriteLabelPdf("P4.pdf");
  QFile notPdf(File("texto.pdf"));
  ASSERT_TRUE(notPdf.open(QIODevice::WriteOnly));
  notPdf.write("<html>404 Not Found</html>");
  notPdf.close();
  auto b64 = [](const QByteArray& text) { return text.toBase64(); };
  ordered_json semFile = Job("P4.pdf", "P4.zpl");
  semFile.erase("file");
  // A number no int holds (found by fuzzing: it was converted unchecked).
  ordered_json enorme = Job("P4.pdf", "P4.zpl");
  enorme["produtos"]["maxitens"] = 5.55556e106;
  ordered_json coluna = Job("P4.pdf", "P4.zpl");
  coluna["produtos"]["columns"] = {{{"text", "QTDE"}, {"left", -1e10}, {"name", "quantidade"}}};
  const struct {
    const char* caso;
    QByteArray argument;
    const char* message;
  } casos[] = {
      {"no argument", QByteArray(), "usage"},
      {"not Base64", "%%% not base64 %%%", "not Base64"},
      {"not JSON", b64("not json at all"), "not a JSON object"},
      {"no file names", b64(QByteArray::fromStdString(semFile.dump())), "\"from\""},
      {"missing PDF", b64(QByteArray::fromStdString(Job("falta.pdf", "P4.zpl").dump())),
       "PDF not found"},
      {"not a PDF", b64(QByteArray::fromStdString(Job("texto.pdf", "P4.zpl").dump())),
       "not a readable PDF"},
      {"target outside the folder",
       b64(QByteArray::fromStdString(Job("P4.pdf", "../P4.zpl").dump())), "outside"},
      {"a count past int", b64(QByteArray::fromStdString(enorme.dump())),
       "job member out of range: maxitens"},
      {"a column past int", b64(QByteArray::fromStdString(coluna.dump())),
       "job member out of range: left"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const Saida run = Convert(c.argument);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("pdf2zpl: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(File("P4.zpl")));
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("../P4.zpl")));
}

// A page no label printer prints (a 445-byte PDF with a 7,990-point page once
// took 16 s and 2 GB to become a 132 MB "label") is refused before it is
// rendered, and so is a job that would print more dots than a real label;
// the largest label there is converts.
TEST_F(Pdf2ZplTest, WhatIsNoRealLabelIsRefusedAndWritesNothing) {
  WriteLabelPdf("quadrado.pdf", QSizeF(7990, 7990));
  WriteLabelPdf("grande.pdf", QSizeF(9 * 72, 13 * 72));
  WriteLabelPdf("fita.pdf", QSizeF(20, 14400));
  WriteLabelPdf("maior.pdf", QSizeF(12 * 72, 8 * 72));
  WriteLabelPdf("4x6.pdf");
  auto job = [&](const char* from, double scale, double canvas) {
    ordered_json j = Job(from, "saida.zpl");
    j["zpl"]["scale"] = scale;
    j["zpl"]["canvas_scale"] = {{"width", canvas}, {"height", canvas}};
    return j;
  };
  const struct {
    const char* caso;
    ordered_json job;
    const char* message;
  } casos[] = {
      {"7,990-point page", job("quadrado.pdf", 2.5, 1.1), "7990 x 7990 points is no label"},
      {"9 x 13 inches", job("grande.pdf", 2.5, 1.1), "648 x 936 points is no label"},
      {"a strip", job("fita.pdf", 0.1, 1), "20 x 14400 points is no label"},
      {"4 x 6 inches at 20 dots a point", job("4x6.pdf", 20, 1),
       "label of 5760 x 8640 dots is larger than 2400 x 3600 dots"},
      {"a canvas four times the page", job("4x6.pdf", 2.5, 4),
       "label of 2880 x 4320 dots is larger than 2400 x 3600 dots"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const Saida run = Convert(c.job);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(File("saida.zpl")));
  }
  // 12 x 8 inches at 300 dots per inch: the largest label, lying down.
  const Saida run = Convert(job("maior.pdf", 300.0 / 72, 1));
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(GraphicField(Read("saida.zpl")).row, 3600 / 8);
}

}  // namespace
