// An NF-e access key and the folder the ERP files its XML in, as the path of
// the file is built from them.
#include "common/error.h"
#include "erp/nota_fiscal.h"
#include "harness.h"

using namespace norvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
  TDadosNFe nota;
  nota.ChaveNF = text.section(u'\n', 0, 0);
  nota.DirEnvXml = text.section(u'\n', 1, 1);
  nota.SeparaXmlPorFilial = text.section(u'\n', 2, 2);
  nota.Filial = text.section(u'\n', 3, 3).toInt();
  nota.Autorizada();
  if (ChaveNFeValida(nota.ChaveNF) != (nota.ChaveNF.size() == 44)) {
    bool digits = true;
    for (const QChar c : nota.ChaveNF) digits &= c >= u'0' && c <= u'9';
    if (digits) __builtin_trap();  // 44 digits is a key, anything else isn't
  }
  try {
    const QString caminho = CaminhoXmlNFe(nota);
    if (!caminho.endsWith(nota.ChaveNF + "-NFe-protocolo.xml")) __builtin_trap();
  } catch (const Erro&) {
  }
  return 0;
}
