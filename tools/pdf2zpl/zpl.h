#pragma once
// Renders a label PDF into a ZPL graphic field (^GFA) and prints the job's
// item lines under it.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "job.h"

namespace pdf2zpl {

// What the converter takes and makes, whatever the PDF says: a page no larger
// than a real label (8 x 12 inches, either way round), rendered and printed
// on no more dots than such a label at 300 dots per inch (4 x 6 inches at
// 600), from a PDF file and into a ZPL file of bounded size.
inline constexpr QSizeF kMaxLabelInches{8, 12};
inline constexpr QSize kMaxLabelDots{2400, 3600};
inline constexpr qint64 kMaxPdfBytes = 64 * 1024 * 1024;
inline constexpr qint64 kMaxZplBytes = 8 * 1024 * 1024;

// The first page of the PDF at pdfPath rendered at job.scale dots per point,
// turned by job.rotate; raises JobError when the file is missing, no PDF or
// past the bounds above.
QImage RenderPage(const Job& job, const QString& pdfPath);

// "^GFA,total,total,bytes per row,hex": the canvas (the page enlarged by the
// job's canvas scale, white around it), one bit per dot, a dot printing where
// the page is at least job.blackness percent dark. Raises JobError when the
// canvas passes kMaxLabelDots.
QByteArray GraphicField(const Job& job, const QImage& page, int* canvasWidth, int* canvasHeight);

// Text for a ^FH\^FD field: UTF-8, with the characters ZPL reads as commands
// ("^", "~"), its hex indicator "\" and control characters written as \XX.
QByteArray FieldText(const QString& text);

// The whole label: ^XA, size, graphic field, item lines, ^XZ.
QByteArray BuildZpl(const Job& job, const QImage& page);

// Reads job.from and writes job.to in folder; raises JobError on failure
// (a ZPL past kMaxZplBytes included; nothing is written then).
void Convert(const Job& job, const QString& folder);

}  // namespace pdf2zpl
