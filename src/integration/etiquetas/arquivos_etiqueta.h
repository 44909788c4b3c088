#pragma once
// Where label files live: the folder "EtiqMP" under the executable's folder,
// file names built from order numbers, and the label converter, which stays
// beside the executable (never in the folder labels are written to).

#include <QByteArray>
#include <QString>

namespace norvik {

// The folder "EtiqMP" under AppDir(), created when missing; raises Erro
// when it cannot be created.
QString PastaEtiquetas();

// pChave (an order or pack number) as a file base name: every character
// that could name another folder or is not allowed in a file name ("/",
// "\", ":", "*", "?", '"', "<", ">", "|", control characters) replaced by "_".
QString NomeArquivoEtiqueta(const QString& pChave);

// NomeArquivoEtiqueta of order + "-" + staged order id.
QString NomeBaseEtiqueta(const QString& pPedido, int pIDPedido);

// Writes a label file into the label folder under pNome (a name built by
// NomeBaseEtiqueta plus its extension), replacing a leftover file of that
// name: the fresh label always wins. Raises Erro when it cannot be written.
void GravarArquivoEtiqueta(const QString& pNome, const QByteArray& pBytes);

// What a label reply must be before it is stored: a PDF ("%PDF-" first), or
// ZPL text (a "^XA" ... "^XZ" block).
bool EhPdf(const QByteArray& pBytes);
bool EhZpl(const QByteArray& pBytes);

// The label converter beside the executable: "pdf2zpl.exe" on Windows,
// "pdf2zpl" elsewhere.
QString ProgramaConversorZPL();

}  // namespace norvik
