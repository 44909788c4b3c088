#pragma once
// Where label files live: the folder "EtiqMP" under the executable's folder,
// file names built from order numbers, and the label converter, which stays
// beside the executable (never in the folder labels are written to).

#include <QString>

namespace norvik {

// The folder "EtiqMP" under AppDir(), created when missing; raises Erro
// when it cannot be created.
QString PastaEtiquetas();

// order + "-" + staged order id, with every character that could name
// another folder or is not allowed in a file name ("/", "\", ":", "*", "?",
// '"', "<", ">", "|", control characters) replaced by "_".
QString NomeBaseEtiqueta(const QString& pPedido, int pIDPedido);

// The label converter beside the executable: "pdf2zpl.exe" on Windows,
// "pdf2zpl" elsewhere.
QString ProgramaConversorZPL();

}  // namespace norvik
