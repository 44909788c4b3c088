#pragma once
// Renders a label PDF into a ZPL graphic field (^GFA) and prints the job's
// item lines under it.

#include <QByteArray>
#include <QImage>
#include <QString>

#include "job.h"

namespace pdf2zpl {

// The first page of the PDF at pdfPath rendered at job.scale dots per point,
// turned by job.rotate; raises JobError when the file is missing or no PDF.
QImage RenderPage(const Job& job, const QString& pdfPath);

// "^GFA,total,total,bytes per row,hex": the canvas (the page enlarged by the
// job's canvas scale, white around it), one bit per dot, a dot printing where
// the page is at least job.blackness percent dark.
QByteArray GraphicField(const Job& job, const QImage& page, int* canvasWidth, int* canvasHeight);

// Text for a ^FH\^FD field: UTF-8, with the characters ZPL reads as commands
// ("^", "~"), its hex indicator "\" and control characters written as \XX.
QByteArray FieldText(const QString& text);

// The whole label: ^XA, size, graphic field, item lines, ^XZ.
QByteArray BuildZpl(const Job& job, const QImage& page);

// Reads job.from and writes job.to in folder; raises JobError on failure.
void Convert(const Job& job, const QString& folder);

}  // namespace pdf2zpl
