/*
 * Builds label fixtures in memory. EtiquetaPdf writes a four-object PDF by hand, recording each
 * object's byte offset for the cross-reference table. ArquivoZip writes a zip archive into a
 * libzip memory buffer and reads the finished bytes back out. Both return the file as a
 * std::string, so embedded zero bytes survive.
 */
#include "arquivos_etiqueta.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace norvik::sim {

std::string EtiquetaPdf(const std::string& pedido) {
  // Bars whose widths follow the order number's characters.
  std::string conteudo = "0 0 0 rg 20 352 248 60 re f\n";
  // Bars start at x=20, and each is 2 to 6 points wide by the byte's value modulo 5, plus a
  // 3-point gap. For '7' (55) the width is 2, so the next bar starts at 25. Drawing stops once x
  // passes 260, so the last bar ends by 266, inside the 288-point page.
  int x = 20;
  for (unsigned char c : pedido) {
    const int largura = 2 + c % 5;
    conteudo += std::to_string(x) + " 200 " + std::to_string(largura) + " 100 re f\n";
    x += largura + 3;
    if (x > 260) break;
  }
  static const char kCabecalho[] = "%PDF-1.4\n%\x00\x81\x8D\xE2\xE3\n% pedido ";
  // Taking the size minus one keeps the embedded zero byte, which a C-string copy would stop at,
  // and drops only the terminator.
  std::string pdf(kCabecalho, sizeof kCabecalho - 1);
  pdf += pedido + "\n";
  std::vector<size_t> posicoes;
  // Objects are numbered from 1 in call order, so the four calls must stay in this order to match
  // the references 1 0 R to 4 0 R. The offset is taken before the object's text is appended.
  const auto objeto = [&](const std::string& texto) {
    posicoes.push_back(pdf.size());
    pdf += std::to_string(posicoes.size()) + " 0 obj\n" + texto + "\nendobj\n";
  };
  objeto("<< /Type /Catalog /Pages 2 0 R >>");
  objeto("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objeto(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 288 432] /Contents 4 0 R /Resources << >> >>");
  objeto("<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo +
         "endstream");
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(posicoes.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t p : posicoes) {
    char linha[21];
    // Each cross-reference entry is exactly 20 bytes, as PDF requires. The 21-byte buffer leaves
    // room for snprintf's terminator.
    std::snprintf(linha, sizeof linha, "%010zu 00000 n \n", p);
    pdf += linha;
  }
  pdf += "trailer\n<< /Size " + std::to_string(posicoes.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string ArquivoZip(const std::vector<std::pair<std::string, std::string>>& entradas) {
  zip_error_t erro;
  zip_error_init(&erro);
  zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &erro);
  if (!destino) throw std::runtime_error("zip_source_buffer_create");
  // Keeping the buffer source lets it outlive zip_close, which otherwise frees it. The finished
  // archive is read from it afterwards, and every path out frees it with zip_source_free.
  zip_source_keep(destino);
  zip_t* arquivo = zip_open_from_source(destino, ZIP_TRUNCATE, &erro);
  if (!arquivo) {
    zip_source_free(destino);
    throw std::runtime_error("zip_open_from_source");
  }
  for (const auto& [nome, bytes] : entradas) {
    // The archive copies the bytes when it is closed; they live until then.
    zip_source_t* fonte = zip_source_buffer(arquivo, bytes.data(), bytes.size(), 0);
    if (!fonte || zip_file_add(arquivo, nome.c_str(), fonte, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(fonte);
      zip_discard(arquivo);
      zip_source_free(destino);
      throw std::runtime_error("zip_file_add: " + nome);
    }
  }
  if (zip_close(arquivo) != 0) {
    zip_discard(arquivo);
    zip_source_free(destino);
    throw std::runtime_error("zip_close");
  }
  std::string saida;
  zip_stat_t info;
  // A failed stat, open or read leaves saida empty, and that is reported as an error below.
  if (zip_source_stat(destino, &info) == 0 && zip_source_open(destino) == 0) {
    saida.resize(info.size);
    const zip_int64_t lidos = zip_source_read(destino, saida.data(), info.size);
    zip_source_close(destino);
    saida.resize(lidos < 0 ? 0 : static_cast<size_t>(lidos));
  }
  zip_source_free(destino);
  if (saida.empty()) throw std::runtime_error("zip: archive not read back");
  return saida;
}

}  // namespace norvik::sim
