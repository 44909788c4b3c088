// The bounds of outside input as the settings give them, and files from
// outside read only within theirs.
#include "config/limites_resposta.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/error.h"
#include "config/deploy_settings.h"

namespace norvik {
namespace {

// With no settings: API replies get 8 MiB and 30 s with no speed floor. Updates get 512 MiB and
// must hold 1024 for 30 s. The converter gets 256 MiB and 30 s.
TEST(LimitesResposta, DefaultsAndSettings) {
  DeploySettingsScope settings{QByteArray()};
  const LimitesResposta api = Limites(TipoResposta::Api);
  EXPECT_EQ(api.bytes, 8 * 1024 * 1024);
  EXPECT_EQ(api.totalMs, 30 * 1000);  // an API call, not a download
  EXPECT_EQ(api.velocidadeMinima, 0);
  const LimitesResposta build = Limites(TipoResposta::Atualizacao);
  EXPECT_EQ(build.bytes, qint64(512) * 1024 * 1024);
  EXPECT_EQ(build.velocidadeMinima, 1024);
  EXPECT_EQ(build.tempoVelocidadeMinimaS, 30);
  EXPECT_EQ(MemoriaConversor(), qint64(256) * 1024 * 1024);
  EXPECT_EQ(TempoConversor(), 30);

  // TAMANHO_NFE is in KiB, so 10 gives 10240 bytes, and LIMITE_DOWNLOAD is in seconds, so 5 gives
  // 5000 ms for labels. MEMORIA_CONVERSOR accepts 0.
  settings.Set(
      "[LIMITES]\nTAMANHO_NFE=10\nMEMORIA_CONVERSOR=0\nTEMPO_CONVERSOR=5\n[HTTP]\n"
      "LIMITE_DOWNLOAD=5\n");
  EXPECT_EQ(TempoConversor(), 5);
  EXPECT_EQ(TamanhoMaximo(TipoResposta::NotaFiscal), 10 * 1024);
  EXPECT_EQ(Limites(TipoResposta::Etiqueta).totalMs, 5000);
  EXPECT_EQ(MemoriaConversor(), 0);

  // Each setting must make one of the two calls raise: a zero size, a size with a unit, a negative
  // download limit, or a zero converter time.
  for (const char* ini : {"[LIMITES]\nTAMANHO_ETIQUETA=0\n", "[LIMITES]\nTAMANHO_ETIQUETA=1 MB\n",
                          "[HTTP]\nLIMITE_DOWNLOAD=-1\n", "[LIMITES]\nTEMPO_CONVERSOR=0\n"}) {
    SCOPED_TRACE(ini);
    settings.Set(ini);
    try {
      Limites(TipoResposta::Etiqueta);
      TempoConversor();
      ADD_FAILURE() << "accepted";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().startsWith("Valor inválido em [")) << e.message().toStdString();
    }
  }
}

// TAMANHO_NFE=1 allows 1024 bytes. A file of exactly 1024 bytes is read, a missing file returns an
// empty result instead of raising, and 1025 bytes raises an error that names the key and the ini.
TEST(LimitesResposta, AFileFromOutsideIsReadOnlyWithinItsBound) {
  DeploySettingsScope settings{QByteArray("[LIMITES]\nTAMANHO_NFE=1\n")};
  QTemporaryDir dir;
  const auto escrever = [&](const QString& nome, qsizetype tamanho) {
    QFile f(dir.filePath(nome));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(tamanho, '<'));
    return f.fileName();
  };
  EXPECT_EQ(LerArquivoLimitado(escrever("ok.xml", 1024), TipoResposta::NotaFiscal)->size(), 1024);
  EXPECT_FALSE(LerArquivoLimitado(dir.filePath("falta.xml"), TipoResposta::NotaFiscal));
  const QString grande = escrever("grande.xml", 1025);
  try {
    LerArquivoLimitado(grande, TipoResposta::NotaFiscal);
    ADD_FAILURE() << "read";
  } catch (const Erro& e) {
    EXPECT_EQ(e.message(), "O arquivo " + grande +
                               " passa do limite de 1024 bytes ([LIMITES] TAMANHO_NFE em "
                               "NorvikMonitor.ini).");
  }
}

}  // namespace
}  // namespace norvik
