// The version reply of the maker's service ("1.0.44" quoted) and the version
// texts compared with the running one.
#include "common/error.h"
#include "harness.h"
#include "update/versao.h"

using namespace norvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
  const std::optional<QString> versao = VersaoCitada(text);
  // A reply that passes is a version; comparing it may only refuse it.
  if (versao && !EhVersao(*versao)) __builtin_trap();
  for (const QString& outra : {versao.value_or(text), text}) {
    try {
      CompareVersion(outra, kVersaoDesconhecida);
    } catch (const Erro&) {
    }
  }
  return 0;
}
