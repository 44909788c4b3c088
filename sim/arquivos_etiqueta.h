// Label files as the marketplaces serve them: a one-page PDF whose bytes hold 0x00, 0x81 and
// 0x8D (as real labels do: a text reading of them loses bytes), and zip archives built from
// named entries, any name allowed ("../x" too, as a hostile archive would carry).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace norvik::sim {

// A 4 x 6 inch PDF label for the order: a black box and bars that differ per order, the
// order number in a comment; renderable by any PDF reader.
std::string EtiquetaPdf(const std::string& pedido);

// A zip archive holding the entries in this order (name, bytes), deflated.
std::string ArquivoZip(const std::vector<std::pair<std::string, std::string>>& entradas);

}  // namespace norvik::sim
