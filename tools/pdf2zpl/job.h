#pragma once
// The conversion job the monitor hands the converter: standard Base64 of a
// JSON object naming the PDF to read, the ZPL file to write, how to render
// the label and which item lines to print under it.

#include <QString>
#include <stdexcept>
#include <vector>

namespace pdf2zpl {

// A job that cannot be run; the message says why.
class JobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Column {
  QString text;  // the header text
  int left = 0;  // dots from the left edge
  QString name;  // the item member it prints
};

struct Job {
  QString from;                                  // PDF file name, in the working folder
  QString to;                                    // ZPL file name, in the working folder
  int blackness = 51;                            // percent of darkness from which a dot prints
  QChar rotate = 'N';                            // N, R (90), I (180), B (270)
  double scale = 2.5;                            // dots per PDF point
  double canvasWidth = 1.1, canvasHeight = 1.2;  // canvas over the rendered page
  int fontSize = 18, marginTop = 30, lineHeight = 25, maxItens = 5;
  bool header = true;
  std::vector<Column> columns;
  // One row per item, one text per column, in column order.
  std::vector<std::vector<QString>> itens;
};

// Decodes and reads a job; raises JobError when it is not Base64, not JSON,
// lacks its file names or names a file outside the working folder.
Job ReadJob(const QByteArray& base64);

}  // namespace pdf2zpl
