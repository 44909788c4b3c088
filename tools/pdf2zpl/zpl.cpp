/*
 * Converts a job into a ZPL file. Convert renders the PDF's first page through RenderPage, builds
 * the label with BuildZpl, checks its size and writes it. BuildZpl gets the canvas size from
 * GraphicField, which packs the page into one bit per dot, then appends item lines below the page,
 * escaped by FieldText. Limits are checked in order: PDF bytes, page points, rendered dots, canvas
 * dots, ZPL bytes.
 */
#include "zpl.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QSaveFile>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <string>

namespace pdf2zpl {
namespace {
// Whether width x height fits within shorter x longer, either way round.
bool Fits(double width, double height, double shorter, double longer) {
  // For example, 1296 x 792 fits 2400 x 3600, since 792 and 1296 are each within their bound.
  return std::min(width, height) <= shorter && std::max(width, height) <= longer;
}

std::string Size(double width, double height) {
  return std::to_string(qRound(width)) + " x " + std::to_string(qRound(height));
}

void CheckCanvas(int width, int height) {
  if (!Fits(width, height, kMaxLabelDots.width(), kMaxLabelDots.height()))
    throw JobError("label of " + Size(width, height) + " dots is larger than " +
                   Size(kMaxLabelDots.width(), kMaxLabelDots.height()) + " dots");
}
}  // namespace

QImage RenderPage(const Job& job, const QString& pdfPath) {
  const QFileInfo file(pdfPath);
  if (!file.isFile()) throw JobError("PDF not found: " + pdfPath.toStdString());
  if (file.size() > kMaxPdfBytes)
    throw JobError("PDF of " + std::to_string(file.size()) + " bytes is larger than " +
                   std::to_string(kMaxPdfBytes) + " bytes: " + pdfPath.toStdString());
  QPdfDocument doc;
  if (doc.load(pdfPath) != QPdfDocument::Error::None || doc.pageCount() < 1)
    throw JobError("not a readable PDF: " + pdfPath.toStdString());
  // Refused before rendering: a page no label printer prints.
  const QSizeF points = doc.pagePointSize(0);
  // The point limit is inches times 72 plus half a point of slack, 576.5 x 864.5.
  if (!(points.width() >= 1 && points.height() >= 1) ||
      !Fits(points.width(), points.height(), kMaxLabelInches.width() * 72.0 + 0.5,
            kMaxLabelInches.height() * 72.0 + 0.5))
    throw JobError("PDF page of " + Size(points.width(), points.height()) +
                   " points is no label (at most " + Size(kMaxLabelInches.width(),
                                                          kMaxLabelInches.height()) +
                   " inches): " + pdfPath.toStdString());
  // A 4 x 6 inch page of 288 x 432 points at scale 2.5 gives 720 x 1080 dots. A tiny scale can
  // round a side to 0, which is refused next, and the canvas check runs before any image is
  // allocated.
  const QSize dots(qRound(points.width() * job.scale), qRound(points.height() * job.scale));
  if (dots.isEmpty()) throw JobError("PDF page size out of range: " + pdfPath.toStdString());
  CheckCanvas(dots.width(), dots.height());
  QImage page = doc.render(0, dots);
  if (page.isNull()) throw JobError("the PDF page could not be rendered");
  // ARGB32 is the layout GraphicField reads each scan line as QRgb.
  page = page.convertToFormat(QImage::Format_ARGB32);
  const int turn = job.rotate == 'R' ? 90 : job.rotate == 'I' ? 180 : job.rotate == 'B' ? 270 : 0;
  // A quarter turn swaps width and height, which the either-way-round limits allow.
  if (turn != 0) page = page.transformed(QTransform().rotate(turn));
  return page;
}

QByteArray GraphicField(const Job& job, const QImage& page, int* canvasWidth, int* canvasHeight) {
  // 720 * 1.1 is 792.0000000001 in binary: the rounding slack keeps it 792.
  const int width = static_cast<int>(std::ceil(page.width() * job.canvasWidth - 1e-6));
  // At 1.2, a page height of 1080 gives 1296.
  const int height = static_cast<int>(std::ceil(page.height() * job.canvasHeight - 1e-6));
  CheckCanvas(width, height);
  // Rows are padded to whole bytes, so 792 dots take 99. Zeroed bits are white, so the canvas
  // right of and below the page prints nothing.
  const int row = (width + 7) / 8;
  QByteArray bits(qsizetype(row) * height, '\0');
  // Only the page is scanned, with its leftmost dot in each byte's high bit.
  for (int y = 0; y < page.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    for (int x = 0; x < page.width(); ++x) {
      // Transparent parts of the page are white paper.
      const double alpha = qAlpha(line[x]) / 255.0;
      const double gray = qGray(line[x]) * alpha + 255.0 * (1.0 - alpha);
      // Opaque gray 120 is 52.9% dark and prints at blackness 51, while gray 128 is 49.8% dark and
      // does not.
      const double darkness = 100.0 - gray * 100.0 / 255.0;
      if (darkness >= job.blackness)
        bits[qsizetype(y) * row + x / 8] =
            char(uchar(bits[qsizetype(y) * row + x / 8]) | (0x80 >> (x % 8)));
    }
  }
  if (canvasWidth) *canvasWidth = width;
  if (canvasHeight) *canvasHeight = height;
  // Both totals are the byte count: 99 x 1296 gives 128304, sent as twice that many hex digits.
  const QByteArray total = QByteArray::number(bits.size());
  return "^GFA," + total + "," + total + "," + QByteArray::number(row) + "," +
         bits.toHex().toUpper();
}

QByteArray FieldText(const QString& text) {
  QByteArray out;
  for (const char c : text.toUtf8()) {
    const auto u = static_cast<uchar>(c);
    // Bytes of multibyte UTF-8 characters are 0x80 or above and pass through unchanged. "^"
    // becomes \5E and a newline becomes \0A.
    if (c == '^' || c == '~' || c == '\\' || u < 0x20 || u == 0x7F)
      out += '\\' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    else
      out += c;
  }
  return out;
}

QByteArray BuildZpl(const Job& job, const QImage& page) {
  int width = 0, height = 0;
  const QByteArray field = GraphicField(job, page, &width, &height);
  // ^CI28 selects UTF-8 to match FieldText, and ^PW and ^LL take the canvas size, not the page
  // size.
  QByteArray zpl = "^XA\n^CI28\n^PW" + QByteArray::number(width) + "\n^LL" +
                   QByteArray::number(height) + "\n^FO0,0" + field + "^FS\n";
  const QByteArray font =
      "^A0N," + QByteArray::number(job.fontSize) + "," + QByteArray::number(job.fontSize);
  // Text starts below the page, so 1080 + 30 gives 1110, then 1135 at line height 25.
  int y = page.height() + job.marginTop;
  auto line = [&](const std::vector<QString>& texts) {
    // Texts past the last column are dropped and empty ones skipped, but y still advances once per
    // line.
    for (size_t i = 0; i < job.columns.size() && i < texts.size(); ++i) {
      if (texts[i].isEmpty()) continue;
      zpl += "^FO" + QByteArray::number(job.columns[i].left) + "," + QByteArray::number(y) + font +
             "^FH\\^FD" + FieldText(texts[i]) + "^FS\n";
    }
    y += job.lineHeight;
  };
  if (!job.itens.empty()) {
    if (job.header) {
      std::vector<QString> header;
      for (const Column& c : job.columns) header.push_back(c.text);
      line(header);
    }
    // The header prints only when there are items, and a maxItens of zero or less leaves only the
    // header.
    for (size_t i = 0; i < job.itens.size() && int(i) < job.maxItens; ++i) line(job.itens[i]);
  }
  zpl += "^XZ\n";
  return zpl;
}

void Convert(const Job& job, const QString& folder) {
  const QDir dir(folder);
  const QImage page = RenderPage(job, dir.filePath(job.from));
  const QByteArray zpl = BuildZpl(job, page);
  // This check runs before the file is opened, so an oversized result writes nothing.
  if (zpl.size() > kMaxZplBytes)
    throw JobError("ZPL of " + std::to_string(zpl.size()) + " bytes is larger than " +
                   std::to_string(kMaxZplBytes) + " bytes");
  QSaveFile out(dir.filePath(job.to));
  // QSaveFile replaces the target only when commit succeeds, so a failure leaves no partial ZPL.
  if (!out.open(QIODevice::WriteOnly) || out.write(zpl) != zpl.size() || !out.commit())
    throw JobError("could not write " + job.to.toStdString() + ": " +
                   out.errorString().toStdString());
}

}  // namespace pdf2zpl
