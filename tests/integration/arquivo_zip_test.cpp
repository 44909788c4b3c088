// Label archives are read in memory: the entry asked for, the last of its
// names, and clear errors for what is no archive.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "arquivos_etiqueta.h"
#include "common/error.h"
#include "integration/etiquetas/arquivo_zip.h"

namespace norvik {
namespace {

const QStringList kEtiquetas = {"thermal_zpl_shipping_label.txt", "shipping_label.txt"};

QByteArray Zip(const std::vector<std::pair<std::string, std::string>>& entradas) {
  return QByteArray::fromStdString(sim::ArquivoZip(entradas));
}

TEST(ArquivoZip, ReadsTheLastEntryOfTheNamesAndWritesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const std::string binario("^XA\x00\x81\x8D^XZ", 9);
  const QByteArray zip = Zip({{"../fora.txt", "escape"},
                              {"pdf2zpl", "#!/bin/sh\necho hostile\n"},
                              {"thermal_zpl_shipping_label.txt", "^XA^FDtermica^XZ"},
                              {"etiquetas/shipping_label.txt", "numa pasta"},
                              {"shipping_label.txt", binario}});
  const std::optional<QByteArray> etiqueta = LerEntradaZip(zip, kEtiquetas);
  ASSERT_TRUE(etiqueta);
  EXPECT_EQ(*etiqueta, QByteArray::fromStdString(binario));  // every byte, 0x00 included
  EXPECT_EQ(LerEntradaZip(zip, {"thermal_zpl_shipping_label.txt"}), "^XA^FDtermica^XZ");
  EXPECT_FALSE(LerEntradaZip(zip, {"Etiqueta de envio.txt"}));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).absoluteFilePath("../fora.txt")));
}

TEST(ArquivoZip, WhatIsNoArchiveOrCannotBeReadRaises) {
  QByteArray corrompido = Zip({{"shipping_label.txt", std::string(4096, 'Z')}});
  // The deflated data of the one entry, past its 30-byte local header and name.
  corrompido[30 + 18 + 2] = static_cast<char>(corrompido[30 + 18 + 2] ^ 0x55);
  const struct {
    const char* caso;
    QByteArray bytes;
  } casos[] = {
      {"empty", QByteArray()},
      {"HTML error page", "<html><body>502 Bad Gateway</body></html>"},
      {"PDF", QByteArray::fromStdString(sim::EtiquetaPdf("240725KQ3M8T1F"))},
      {"truncated", Zip({{"shipping_label.txt", "^XA^XZ"}}).left(40)},
      {"damaged entry", corrompido},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    EXPECT_THROW(LerEntradaZip(c.bytes, kEtiquetas), Erro);
  }
}

}  // namespace
}  // namespace norvik
