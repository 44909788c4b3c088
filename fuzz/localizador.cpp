// A reply of the ERP server's locator: its header, compressed stream and mask.
#include "config/locator_table.h"
#include "config/zpx_connection.h"
#include "harness.h"

using namespace norvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DefaultSettings();
  static const LocatorTableBytes table = LocatorTable();
  try {
    TZPXConnection::Decode(fuzz::Bytes(data, size), table);
  } catch (const ZPXFailure&) {
  }
  return 0;
}
