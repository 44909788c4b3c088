// Peak memory of the hostile labels, with the built-in limits: a 1 GiB label
// entry deflated into an archive of about a megabyte (read by the monitor),
// and PDFs given to the label converter (a process of its own): the largest
// real label and a 7,990-point page. Each reports its peak resident memory
// in MiB (the "pico_MiB" counter); all must stay under 256.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "common/error.h"
#include "integration/etiquetas/arquivo_zip.h"
#include "memoria_processo.h"

namespace {

double PicoMiB() {
  return norvik::bench::MemoriaProcessoMiB("VmHWM");
}

// The entry's bytes, made as libzip asks for them: "^XA", tamanho - 6 'F's,
// "^XZ", never held whole.
struct EntradaGerada {
  zip_uint64_t tamanho;
  zip_uint64_t lidos = 0;
  zip_error_t erro{};
};

zip_int64_t Gerar(void* estado, void* dados, zip_uint64_t n, zip_source_cmd_t cmd) {
  auto& e = *static_cast<EntradaGerada*>(estado);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      e.lidos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t quantos = std::min(n, e.tamanho - e.lidos);
      auto* saida = static_cast<char*>(dados);
      for (zip_uint64_t i = 0; i < quantos; ++i) {
        const zip_uint64_t pos = e.lidos + i;
        saida[i] = pos < 3 ? "^XA"[pos] : pos >= e.tamanho - 3 ? "^XZ"[pos - (e.tamanho - 3)] : 'F';
      }
      e.lidos += quantos;
      return static_cast<zip_int64_t>(quantos);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(dados);
      zip_stat_init(st);
      st->size = e.tamanho;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&e.erro, dados, n);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            -1);
    default:
      return -1;
  }
}

// A zip archive holding "shipping_label.txt" of tamanho bytes, deflated.
QByteArray ArquivoBomba(zip_uint64_t tamanho) {
  QTemporaryDir dir;
  const QString caminho = dir.filePath("bomba.zip");
  int erro = 0;
  zip_t* arquivo = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE, &erro);
  if (!arquivo) throw norvik::Erro(QStringLiteral("zip_open"));
  EntradaGerada entrada{tamanho};
  zip_error_init(&entrada.erro);
  zip_source_t* fonte = zip_source_function(arquivo, Gerar, &entrada);
  if (!fonte || zip_file_add(arquivo, "shipping_label.txt", fonte, 0) < 0)
    throw norvik::Erro(QStringLiteral("zip_file_add"));
  if (zip_close(arquivo) != 0) throw norvik::Erro(QStringLiteral("zip_close"));
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) throw norvik::Erro(QStringLiteral("bomba.zip"));
  return f.readAll();
}

void BM_EtiquetaZipDeUmGiB(benchmark::State& state) {
  const QByteArray bomba = ArquivoBomba(zip_uint64_t(1) << 30);
  bool recusada = true;
  norvik::bench::ReiniciarPicoMemoria();
  for (auto _ : state) {
    try {
      norvik::LerEntradaZip(bomba, {"shipping_label.txt"});
      recusada = false;
    } catch (const norvik::Erro&) {
    }
  }
  state.counters["pico_MiB"] = PicoMiB();
  state.counters["arquivo_KiB"] = bomba.size() / 1024.0;
  if (!recusada) state.SkipWithError("the 1 GiB entry was read");
}
BENCHMARK(BM_EtiquetaZipDeUmGiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// A one-page PDF of largura x altura points with a black box.
QByteArray Pdf(int largura, int altura) {
  const QByteArray conteudo = "0 0 0 rg 20 40 40 20 re f\n";
  const QList<QByteArray> objetos = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      QStringLiteral("<</Type/Page/Parent 2 0 R/MediaBox[0 0 %1 %2]/Contents 4 0 R>>")
          .arg(largura)
          .arg(altura)
          .toLatin1(),
      "<</Length " + QByteArray::number(conteudo.size()) + ">>\nstream\n" + conteudo +
          "endstream",
  };
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> posicoes;
  for (int i = 0; i < objetos.size(); ++i) {
    posicoes << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype p : posicoes)
    pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<</Size " + QByteArray::number(objetos.size() + 1) +
         "/Root 1 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// The converter on a PDF of the given page at scale dots a point: its peak
// memory from the kernel's account of the process.
void Converter(benchmark::State& state, int largura, int altura, double escala) {
  QTemporaryDir dir;
  QFile f(dir.filePath("etiqueta.pdf"));
  if (!f.open(QIODevice::WriteOnly) || f.write(Pdf(largura, altura)) < 0) {
    state.SkipWithError("etiqueta.pdf");
    return;
  }
  f.close();
  const std::string job =
      R"({"file":{"from":"etiqueta.pdf","to":"etiqueta.zpl"},"zpl":{"blackness":51,"rotate":"N",)"
      R"("scale":)" +
      std::to_string(escala) +
      R"(,"canvas_scale":{"width":1,"height":1}},"produtos":{"fontsize":18,"margin_top":30,)"
      R"("line_height":25,"header":true,"maxitens":5}})";
  int saida = -1;
  for (auto _ : state) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(PDF2ZPL_PROGRAM, {QByteArray::fromStdString(job).toBase64()});
    p.waitForFinished(120000);
    saida = p.exitCode();
  }
  rusage uso{};
  getrusage(RUSAGE_CHILDREN, &uso);  // the largest child so far: run one benchmark at a time
  state.counters["pico_MiB"] = uso.ru_maxrss / 1024.0;
  state.counters["saida"] = saida;
}

// 12 x 8 inches at 300 dots an inch: the largest label the converter takes.
void BM_ConversorMaiorEtiqueta(benchmark::State& state) {
  Converter(state, 12 * 72, 8 * 72, 300.0 / 72);
}
BENCHMARK(BM_ConversorMaiorEtiqueta)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 445-byte PDF with a 7,990-point page: refused before it is drawn.
void BM_ConversorPaginaDe7990Pontos(benchmark::State& state) {
  Converter(state, 7990, 7990, 2.5);
}
BENCHMARK(BM_ConversorPaginaDe7990Pontos)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
