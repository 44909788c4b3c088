#pragma once
#include <QString>

#include "config/connection_params.h"

namespace norvik {

// Fills params from the section of "ZivaziVU.ini" beside the executable.
// A missing file shows "Arquivo de configurações não encontrado.", requests
// the program's end and leaves every default; an invalid "CHAVE" raises
// "Falha ao carregar o arquivo de configurações: " + section.
void CarregarConfiguracoes(TConnectionParams& params, const QString& section);

}  // namespace norvik
