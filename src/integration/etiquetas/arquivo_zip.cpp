/*
 * Reads one named entry out of a zip archive held in memory. It builds a libzip buffer source over
 * the caller's bytes and opens the archive read-only. It scans every entry name, checks the chosen
 * entry's declared size, and then reads it through OnCreateDecompressStream in 64 KiB blocks while
 * counting against the label bound. Once the archive is open, unique_ptrs own the archive and
 * entry handles, so each later throw closes them.
 */
#include "integration/etiquetas/arquivo_zip.h"

#include <zip.h>

#include <memory>

#include "common/error.h"
#include "config/limites_resposta.h"

namespace norvik {

namespace {
QString ErroZip(zip_error_t* erro) {
  return QString::fromUtf8(zip_error_strerror(erro));
}
}  // namespace

// The entry name is read first so that both refusals can name the entry. The caller decides
// whether the entry is encrypted, from the stat data.
zip_file* OnCreateDecompressStream(zip* AZipFile, quint64 AIndice, bool AIsEncrypted) {
  const QString nome = QString::fromUtf8(zip_get_name(AZipFile, AIndice, ZIP_FL_ENC_GUESS));
  if (AIsEncrypted) throw Erro("Arquivo da etiqueta com entrada cifrada: " + nome);
  zip_file* entrada = zip_fopen_index(AZipFile, AIndice, 0);
  if (!entrada)
    throw Erro("Não foi possível abrir " + nome +
               " no arquivo da etiqueta: " + ErroZip(zip_get_error(AZipFile)));
  return entrada;
}

std::optional<QByteArray> LerEntradaZip(const QByteArray& pZip, const QStringList& pNomes) {
  // An empty reply would open as an archive without entries.
  if (!pZip.startsWith("PK"))
    throw Erro(QStringLiteral("A etiqueta recebida não é um arquivo zip"));
  // One error record serves both the source creation and the open. It is finalised on the failure
  // path before throwing, and on the success path right after.
  zip_error_t erro;
  zip_error_init(&erro);
  // The source reads the caller's bytes; it is freed with the archive (or
  // here when the archive cannot be opened).
  zip_source_t* fonte = zip_source_buffer_create(pZip.constData(), pZip.size(), 0, &erro);
  if (!fonte) throw Erro("Arquivo da etiqueta ilegível: " + ErroZip(&erro));
  zip_t* bruto = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
  if (!bruto) {
    zip_source_free(fonte);
    const QString texto = ErroZip(&erro);
    zip_error_fini(&erro);
    throw Erro("A etiqueta recebida não é um arquivo zip: " + texto);
  }
  zip_error_fini(&erro);
  const std::unique_ptr<zip_t, int (*)(zip_t*)> arquivo(bruto, zip_close);

  std::optional<zip_uint64_t> indice;
  zip_stat_t info;
  // The loop never stops at the first match, so a later entry overwrites an earlier one. For
  // example, matching names at indexes 0 and 3 leave index 3.
  const zip_int64_t total = zip_get_num_entries(bruto, 0);
  for (zip_int64_t i = 0; i < total; ++i) {
    const char* nome = zip_get_name(bruto, i, ZIP_FL_ENC_GUESS);
    if (nome && pNomes.contains(QString::fromUtf8(nome))) indice = i;
  }
  // When no name matches, nothing is read. The unique_ptr closes the archive on return.
  if (!indice) return std::nullopt;
  zip_stat_init(&info);
  if (zip_stat_index(bruto, *indice, 0, &info) != 0)
    throw Erro("Arquivo da etiqueta ilegível: " + ErroZip(zip_get_error(bruto)));
  // The label bound holds for the size the archive declares and for what the
  // entry actually inflates to, which may be more.
  const qint64 limite = TamanhoMaximo(TipoResposta::Etiqueta);
  // The lambda takes info and limite by reference, so the message names the entry as stat reported
  // it.
  const auto recusar = [&] {
    throw Erro(QStringLiteral("A entrada %1 do arquivo da etiqueta passa do limite de %2 bytes "
                              "([LIMITES] TAMANHO_ETIQUETA em NorvikMonitor.ini): recusada.")
                   .arg(QString::fromUtf8(info.name))
                   .arg(limite));
  };
  // The declared size is trusted only when stat marks it valid. Otherwise only the bytes actually
  // read are bounded.
  if ((info.valid & ZIP_STAT_SIZE) && info.size > static_cast<zip_uint64_t>(limite)) recusar();
  // An entry counts as encrypted only when its method is known and is not ZIP_EM_NONE.
  const bool cifrada =
      (info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE;
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entrada(
      OnCreateDecompressStream(bruto, *indice, cifrada), zip_fclose);

  QByteArray bytes;
  char bloco[64 * 1024];
  for (;;) {
    const zip_int64_t lidos = zip_fread(entrada.get(), bloco, sizeof bloco);
    if (lidos < 0)
      throw Erro("Não foi possível ler " + QString::fromUtf8(info.name) +
                 " no arquivo da etiqueta: " + ErroZip(zip_file_get_error(entrada.get())));
    // A zero-byte read marks the end of the entry.
    if (lidos == 0) break;
    // The test subtracts instead of adding, so nothing overflows. For example, with a limit of
    // 100000 and 70000 bytes held, a 40000-byte block exceeds the 30000 left and is refused before
    // it is appended.
    if (lidos > limite - bytes.size()) recusar();
    bytes.append(bloco, static_cast<qsizetype>(lidos));
  }
  return bytes;
}

}  // namespace norvik
