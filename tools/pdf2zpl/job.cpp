/*
 * Turns the Base64 argument into a Job by decoding it, parsing the JSON without exceptions, then
 * reading "file", "zpl" and "produtos" in that order. A member that is absent keeps the Job
 * default, and each refusal is a JobError. Columns are read before items because each item row is
 * looked up by column name.
 */
#include "job.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace pdf2zpl {
namespace {
using nlohmann::json;

// Integers print in decimal and other numbers with up to 15 significant digits. Booleans print as
// true or false, and null, objects and arrays give an empty string.
QString Text(const json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  if (v.is_number()) return QString::number(v.get<double>(), 'g', 15);
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

// A plain file name of the working folder: no folder part, no "." or "..".
QString FileName(const json& file, const char* member) {
  if (!file.is_object() || !file.contains(member) || !file[member].is_string())
    throw JobError(std::string("job without \"file\" -> \"") + member + "\"");
  const QString name = QString::fromStdString(file[member].get<std::string>());
  // Refusing "/", "\", ":" and NUL keeps the name inside the folder it is joined to. Empty, "."
  // and ".." would name the folder itself or its parent.
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\') ||
      name.contains(':') || name.contains(QChar(0)))
    throw JobError(std::string("job names a file outside the working folder: \"") + member + "\"");
  return name;
}

template <typename T>
T Number(const json& obj, const char* member, T fallback) {
  // An absent member keeps the fallback, but a present member that is not a number is refused.
  if (!obj.is_object() || !obj.contains(member)) return fallback;
  const json& value = obj[member];
  if (!value.is_number()) throw JobError(std::string("job member not a number: ") + member);
  if constexpr (std::is_integral_v<T>) {
    // A number the type holds (a fraction is cut as before): 1e300 or 2^40
    // is refused, not wrapped.
    const double number = value.get<double>();
    // The bounds are open at min-1 and max+1. For int, 2147483647.9 passes and is cut to
    // 2147483647, while 2147483648 is refused.
    if (!(number > double(std::numeric_limits<T>::min()) - 1 &&
          number < double(std::numeric_limits<T>::max()) + 1))
      throw JobError(std::string("job member out of range: ") + member);
    if (value.is_number_float()) return static_cast<T>(number);
  }
  return value.get<T>();
}
}  // namespace

Job ReadJob(const QByteArray& base64) {
  const auto decoded =
      QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  // Decoding aborts on any stray character. An empty result is refused too, since it cannot be a
  // JSON object.
  if (!decoded || decoded.decoded.isEmpty()) throw JobError("the job is not Base64 text");
  // With exceptions off, bad JSON yields a discarded value instead of a thrown parse error.
  json j = json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw JobError("the job is not a JSON object");

  Job job;
  const json& file = j.contains("file") ? j["file"] : json();
  job.from = FileName(file, "from");
  job.to = FileName(file, "to");
  // Equal names would make the ZPL overwrite the PDF being read.
  if (job.from == job.to) throw JobError("the job writes over its own PDF");

  const json& zpl = j.contains("zpl") ? j["zpl"] : json::object();
  job.blackness = Number(zpl, "blackness", job.blackness);
  job.scale = Number(zpl, "scale", job.scale);
  // Text makes the value one character, so "R" passes while "r", "NR" or the number 1 are refused.
  if (zpl.is_object() && zpl.contains("rotate")) {
    const QString r = Text(zpl["rotate"]);
    if (r.size() != 1 || !QStringLiteral("NRIB").contains(r[0]))
      throw JobError("job \"rotate\" is not one of N, R, I, B");
    job.rotate = r[0];
  }
  const json& canvas =
      zpl.is_object() && zpl.contains("canvas_scale") ? zpl["canvas_scale"] : json::object();
  job.canvasWidth = Number(canvas, "width", job.canvasWidth);
  job.canvasHeight = Number(canvas, "height", job.canvasHeight);
  // The defaults pass this check. Canvas factors of at least 1 keep the page inside the canvas
  // that GraphicField fills.
  if (job.blackness < 1 || job.blackness > 100 || job.scale <= 0 || job.scale > 20 ||
      job.canvasWidth < 1 || job.canvasWidth > 4 || job.canvasHeight < 1 || job.canvasHeight > 4)
    throw JobError("job \"zpl\" values out of range");

  const json& produtos = j.contains("produtos") ? j["produtos"] : json::object();
  job.fontSize = Number(produtos, "fontsize", job.fontSize);
  job.marginTop = Number(produtos, "margin_top", job.marginTop);
  job.lineHeight = Number(produtos, "line_height", job.lineHeight);
  job.maxItens = Number(produtos, "maxitens", job.maxItens);
  // A present header that is not a boolean counts as false.
  if (produtos.is_object() && produtos.contains("header"))
    job.header = produtos["header"].is_boolean() && produtos["header"].get<bool>();
  // A "columns" that is not an array is ignored, which leaves every item row empty.
  if (produtos.is_object() && produtos.contains("columns") && produtos["columns"].is_array()) {
    for (const json& c : produtos["columns"]) {
      if (!c.is_object()) throw JobError("job column is not an object");
      job.columns.push_back(
          {Text(c.value("text", json())), Number(c, "left", 0), Text(c.value("name", json()))});
    }
  }
  if (produtos.is_object() && produtos.contains("itens") && produtos["itens"].is_array()) {
    for (const json& item : produtos["itens"]) {
      if (!item.is_object()) throw JobError("job item is not an object");
      std::vector<QString> row;
      for (const Column& c : job.columns) {
        const std::string key = c.name.toStdString();
        // Members the item lacks print nothing, and members that no column names are dropped.
        row.push_back(item.contains(key) ? Text(item[key]) : QString());
      }
      job.itens.push_back(std::move(row));
    }
  }
  return job;
}

}  // namespace pdf2zpl
