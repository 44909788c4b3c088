#pragma once
// Label archives read in memory: an archive the marketplace sends is never
// unpacked onto the disk, so no entry name (a "../x", or one named like the
// label converter) can place a file anywhere.

#include <QByteArray>
#include <QStringList>
#include <optional>

struct zip;
struct zip_file;

namespace norvik {

// The bytes of the last entry of the archive whose name is one of pNomes
// (the whole name, folders included); nothing when no entry has one of
// them. Raises Erro when the bytes are no zip archive or the entry cannot be
// read (an encrypted entry included), and when the entry's declared size or
// what it inflates to passes the label bound ([LIMITES] TAMANHO_ETIQUETA),
// before more than that is held.
std::optional<QByteArray> LerEntradaZip(const QByteArray& pZip, const QStringList& pNomes);

// The stream an entry is read from: for an entry that is not encrypted the
// archive's own stream, which decompresses straight from the archive's
// bytes. An encrypted entry has no password here and raises Erro, as does a
// stream that cannot be opened.
zip_file* OnCreateDecompressStream(zip* AZipFile, quint64 AIndice, bool AIsEncrypted);

}  // namespace norvik
