// A reply document as every reader of the program parses it, and the
// members read out of it by path.
#include "common/error.h"
#include "common/json_path.h"
#include "harness.h"

using namespace norvik;

// Feeds the input to the lenient parser, then to the throwing one, whose document is probed at
// fixed paths by each typed reader and dumped back to text. An Erro from parsing ends the input,
// while an Erro from one reader skips only that reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  (void)ParseJsonOuDescartado(bytes.toStdString());
  try {
    const ordered_json json = ParseJson(QString::fromUtf8(bytes));
    for (const char* path : {"", "id", "data.list[0].order_sn", "[0].id", "a.b[2][1]", "response",
                             "items[1].sku", "error", "message"}) {
      // Readers run only where JsonHas finds the path, the empty path included.
      if (!JsonHas(json, path)) continue;
      // The unary plus turns each captureless lambda into a plain function pointer, so all five
      // share one initializer-list type.
      for (auto read : {+[](const ordered_json& j, const QString& p) { JsonStr(j, p); },
                        +[](const ordered_json& j, const QString& p) { JsonInt(j, p); },
                        +[](const ordered_json& j, const QString& p) { JsonFloat(j, p); },
                        +[](const ordered_json& j, const QString& p) { JsonBool(j, p); },
                        +[](const ordered_json& j, const QString& p) { JsonArray(j, p); }}) {
        try {
          read(json, path);
        } catch (const Erro&) {
        }
      }
    }
    (void)json.dump();
  } catch (const Erro&) {
  }
  return 0;
}
