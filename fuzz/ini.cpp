// "ZivaziVU.ini", "Parametros.ini" and "NorvikMonitor.ini" as the INI reader
// takes them.
#include "harness.h"
#include "platform/ini_file.h"

using namespace norvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const IniFile ini = IniFile::Parse(fuzz::Bytes(data, size));
  for (const char* section : {"BD-ACESSO", "ZPXSERVER", "LIMITES", ""})
    for (const char* key : {"SERVER", "HOST", "TAMANHO_ETIQUETA", ""}) {
      ini.HasKey(section, key);
      ini.Value(section, key, "padrão");
    }
  return 0;
}
