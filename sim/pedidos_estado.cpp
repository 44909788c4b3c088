/*
 * Keeps per-order state in a map keyed by order number behind one mutex, and checks uploaded
 * invoices. Put, Get and the two lookups copy whole records in and out, while Update runs a
 * caller's change on the stored record under the lock. RecusaNFe runs a UTF-8 scan, then a light
 * well-formedness scan, then takes the access key from the first chNFe element and compares it to
 * the expected one.
 */
#include "pedidos_estado.h"

#include <cctype>

namespace norvik::sim {

void PedidosEstado::Put(const PedidoEstado& pedido) {
  std::lock_guard guard(lock_);
  // Replaces the whole record, so fields the caller left at their defaults overwrite earlier
  // values.
  pedidos_[pedido.numero] = pedido;
}

std::optional<PedidoEstado> PedidosEstado::Get(const std::string& numero) const {
  std::lock_guard guard(lock_);
  auto it = pedidos_.find(numero);
  if (it == pedidos_.end()) return std::nullopt;
  return it->second;
}

std::optional<PedidoEstado> PedidosEstado::PorEnvio(const std::string& envio) const {
  std::lock_guard guard(lock_);
  // A linear scan in ascending order number, where the first match wins; an empty envio never
  // matches, not even orders with no shipment.
  for (const auto& [numero, pedido] : pedidos_)
    if (!envio.empty() && pedido.envio == envio) return pedido;
  return std::nullopt;
}

std::optional<PedidoEstado> PedidosEstado::PorPacote(const std::string& pacote) const {
  std::lock_guard guard(lock_);
  for (const auto& [numero, pedido] : pedidos_)
    if (!pacote.empty() && pedido.marketplace == "tiktok" && pedido.pacote == pacote) return pedido;
  return std::nullopt;
}

bool PedidosEstado::Update(const std::string& numero,
                           const std::function<void(PedidoEstado&)>& change) {
  std::lock_guard guard(lock_);
  auto it = pedidos_.find(numero);
  if (it == pedidos_.end()) return false;
  // change runs while lock_ is held, so it must not call back into this store, because std::mutex
  // is not recursive.
  change(it->second);
  return true;
}

namespace {

bool Utf8Valido(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    size_t n = 1;
    // Lead bytes C2–DF start two-byte sequences, E0–EF three and F0–F4 four; 80–C1 and F5–FF are
    // refused. Example: C3 A9 passes, since A9 has top bits 10.
    if (c >= 0x80) {
      if (c >= 0xC2 && c <= 0xDF)
        n = 2;
      else if ((c & 0xF0) == 0xE0)
        n = 3;
      else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
      else
        return false;
      // A sequence cut off by the end of the string is refused.
      if (i + n > s.size()) return false;
      for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

bool NomeValido(const std::string& nome) {
  // Names may not be empty or start with a digit, '-' or '.', and may hold no blank, quote, '<',
  // '>', '/' or '='.
  if (nome.empty() || std::isdigit(static_cast<unsigned char>(nome[0])) || nome[0] == '-' ||
      nome[0] == '.')
    return false;
  for (unsigned char c : nome)
    if (std::isspace(c) || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'')
      return false;
  return true;
}

// Tags balanced and properly nested under one root; comments, processing instructions and
// CDATA passed over; attribute values quoted. Not a validating reader.
bool XmlBemFormado(const std::string& xml) {
  // abertos is the stack of open element names; raiz records that the root element has started.
  std::vector<std::string> abertos;
  bool raiz = false;
  size_t i = 0;
  while (i < xml.size()) {
    if (xml[i] != '<') {
      // Outside every element only blanks are allowed, apart from the three bytes compared at the
      // start of the text, which are skipped.
      if (abertos.empty() && !std::isspace(static_cast<unsigned char>(xml[i])) &&
          !(i == 0 && xml.compare(0, 3, "\xEF\xBB\xBF") == 0))
        return false;
      if (i == 0 && xml.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        i += 3;
        continue;
      }
      ++i;
      continue;
    }
    // Skips a construct that opens at i, jumping past its terminator; an unterminated one sets i
    // to npos, which the caller turns into a refusal.
    auto pular = [&](const char* inicio, const char* fim) {
      if (xml.compare(i, std::char_traits<char>::length(inicio), inicio) != 0) return false;
      const size_t f = xml.find(fim, i + 1);
      if (f == std::string::npos) return (i = std::string::npos, true);
      i = f + std::char_traits<char>::length(fim);
      return true;
    };
    if (pular("<?", "?>") || pular("<!--", "-->") || pular("<![CDATA[", "]]>") ||
        pular("<!DOCTYPE", ">")) {
      if (i == std::string::npos) return false;
      continue;
    }
    const size_t fim = xml.find('>', i);
    if (fim == std::string::npos) return false;
    std::string tag = xml.substr(i + 1, fim - i - 1);
    i = fim + 1;
    // A closing tag loses its trailing blanks and must name the innermost open element.
    if (!tag.empty() && tag[0] == '/') {
      std::string nome = tag.substr(1);
      while (!nome.empty() && std::isspace(static_cast<unsigned char>(nome.back())))
        nome.pop_back();
      if (abertos.empty() || abertos.back() != nome) return false;
      abertos.pop_back();
      continue;
    }
    // A self-closing element is checked but never pushed.
    const bool vazio = !tag.empty() && tag.back() == '/';
    if (vazio) tag.pop_back();
    size_t k = 0;
    while (k < tag.size() && !std::isspace(static_cast<unsigned char>(tag[k]))) ++k;
    const std::string nome = tag.substr(0, k);
    if (!NomeValido(nome)) return false;
    // Attributes: name="value" or name='value'.
    while (k < tag.size()) {
      while (k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k]))) ++k;
      if (k == tag.size()) break;
      const size_t igual = tag.find('=', k);
      // Each attribute needs '=' directly followed by a quote and a matching closing quote, so
      // name = "v", with blanks around '=', is refused.
      if (igual == std::string::npos || igual + 1 >= tag.size()) return false;
      const char aspa = tag[igual + 1];
      if (aspa != '"' && aspa != '\'') return false;
      const size_t fecha = tag.find(aspa, igual + 2);
      if (fecha == std::string::npos) return false;
      k = fecha + 1;
    }
    // Example: "<a><b/></a>" pushes a, passes over b, pops a and ends true; in "<a/><b/>" the
    // second element starts with nothing open and is refused.
    if (abertos.empty()) {
      if (raiz) return false;  // a second root
      raiz = true;
    }
    if (!vazio) abertos.push_back(nome);
  }
  return raiz && abertos.empty();
}

}  // namespace

std::optional<std::string> RecusaNFe(const std::string& xml, const std::string& chave,
                                     std::string& key) {
  if (!Utf8Valido(xml)) return "invalid invoice: the document is not UTF-8";
  if (!XmlBemFormado(xml)) return "invalid invoice: malformed XML";
  const size_t inicio = xml.find("<chNFe>");
  const size_t fim = xml.find("</chNFe>");
  if (inicio == std::string::npos || fim == std::string::npos || fim < inicio)
    return "invalid invoice: access key not found";
  // Seven is the length of "<chNFe>". key is written before the length and digit checks, so it
  // holds the text found even when they refuse it, and stays untouched on earlier refusals.
  key = xml.substr(inicio + 7, fim - inicio - 7);
  if (key.size() != 44) return "invalid invoice: access key must have 44 digits";
  for (unsigned char c : key)
    if (!std::isdigit(c)) return "invalid invoice: access key must have 44 digits";
  if (!chave.empty() && key != chave) return "invalid invoice: access key of another order";
  return std::nullopt;
}

}  // namespace norvik::sim
