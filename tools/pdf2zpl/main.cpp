// pdf2zpl: converts a shipping label PDF into ZPL with the shipped items
// printed under it. Its only argument is the Base64 conversion job; the
// files it names are read and written in the working folder. Exit status 0
// when the ZPL file was written, 1 on any failure (the reason on stderr).
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "job.h"
#include "zpl.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "pdf2zpl: usage: pdf2zpl <Base64 conversion job>\n");
    return 1;
  }
  try {
    pdf2zpl::Convert(pdf2zpl::ReadJob(QByteArray(argv[1])), QDir::currentPath());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pdf2zpl: %s\n", e.what());
    return 1;
  }
  return 0;
}
