// A label archive from a marketplace, read in memory for its label entry.
#include "common/error.h"
#include "harness.h"
#include "integration/etiquetas/arquivo_zip.h"

using namespace norvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DefaultSettings();
  try {
    LerEntradaZip(fuzz::Bytes(data, size),
                  {"thermal_zpl_shipping_label.txt", "shipping_label.txt"});
  } catch (const Erro&) {
  }
  return 0;
}
