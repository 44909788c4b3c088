// A label PDF as the converter reads and renders it into ZPL.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "job.h"
#include "zpl.h"

// Built once, before the first input, and kept for the whole run, so every Convert call runs with
// a Qt application present.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The directory is made once and reused. Each input truncates and rewrites label.pdf in it, and
  // the job names its files relative to the directory passed to Convert. An input that cannot be
  // written is skipped.
  static QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("label.pdf");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.close();
  pdf2zpl::Job job;
  job.from = "label.pdf";
  job.to = "label.zpl";
  job.itens = {{"1", "CAMISETA"}};
  job.columns = {{"QTDE", 40, "quantidade"}, {"PRODUTO", 100, "produto"}};
  try {
    pdf2zpl::Convert(job, dir.path());
  } catch (const pdf2zpl::JobError&) {
  }
  return 0;
}
