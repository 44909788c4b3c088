// Label archives are read in memory: the entry asked for, the last of its
// names, and clear errors for what is no archive.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "arquivos_etiqueta.h"
#include "common/error.h"
#include "config/deploy_settings.h"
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

// A label entry that inflates past the label bound (a 3 MB archive once held
// a 1 GiB label) is refused before more than the bound is held, whether the
// archive declares its size or lies about it.
TEST(ArquivoZip, AnEntryPastTheLabelBoundIsRefused) {
  DeploySettingsScope settings{QByteArray("[LIMITES]\nTAMANHO_ETIQUETA=1024\n")};
  const std::string noLimite = "^XA" + std::string(1024 * 1024 - 6, 'F') + "^XZ";
  EXPECT_EQ(LerEntradaZip(Zip({{"shipping_label.txt", noLimite}}), kEtiquetas)->size(),
            1024 * 1024);

  const std::string bomba = "^XA" + std::string(64 * 1024 * 1024, 'F') + "^XZ";
  const QByteArray declarada = Zip({{"shipping_label.txt", bomba}});
  // The same archive declaring 100 bytes in its local and central headers.
  QByteArray mentirosa = declarada;
  const auto declarar = [&](qsizetype assinatura, qsizetype campo) {
    for (qsizetype at = mentirosa.indexOf(QByteArray::fromHex(QByteArray::number(assinatura, 16)));
         at >= 0; at = mentirosa.indexOf(QByteArray::fromHex(QByteArray::number(assinatura, 16)),
                                         at + 4)) {
      mentirosa[at + campo] = 100;
      for (int i = 1; i < 4; ++i) mentirosa[at + campo + i] = 0;
    }
  };
  declarar(0x504b0304, 22);  // local header: uncompressed size
  declarar(0x504b0102, 24);  // central directory: uncompressed size
  ASSERT_NE(mentirosa, declarada);
  for (const QByteArray& zip : {declarada, mentirosa}) {
    try {
      LerEntradaZip(zip, kEtiquetas);
      ADD_FAILURE() << "read";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().startsWith(
          "A entrada shipping_label.txt do arquivo da etiqueta passa do limite de 1048576 bytes "
          "([LIMITES] TAMANHO_ETIQUETA em NorvikMonitor.ini)"))
          << e.message().toStdString();
    }
  }
}

}  // namespace
}  // namespace norvik
