#pragma once
#include <QString>

#include "config/connection_params.h"

namespace norvik {

// Where "ZivaziVU.ini" is looked for: beside the executable.
QString CaminhoZivaziVU();

// Fills params from the section of "ZivaziVU.ini" beside the executable.
// A missing file requests the program's end and raises naming the path it
// was looked for at; an invalid "CHAVE" raises "Falha ao carregar o arquivo
// de configurações: " + section, followed on the next line by the key, the
// value and the file.
void CarregarConfiguracoes(TConnectionParams& params, const QString& section);

}  // namespace norvik
