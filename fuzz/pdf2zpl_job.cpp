// The converter's job: its Base64 argument, and the JSON inside it.
#include <QByteArray>

#include "job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const QByteArray& argument : {bytes, bytes.toBase64()}) {
    try {
      pdf2zpl::ReadJob(argument);
    } catch (const pdf2zpl::JobError&) {
    }
  }
  return 0;
}
