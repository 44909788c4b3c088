/*
 * Reads one section of the settings file beside the executable into connection parameters, and
 * turns its numeric CHAVE into a password through DeploySettings. A missing file requests
 * termination before raising, while an unreadable file or a bad key only raises.
 */
#include "config/carregar_configuracoes.h"

#include <QDir>
#include <QFileInfo>

#include "common/error.h"
#include "config/deploy_settings.h"
#include "platform/app_dir.h"
#include "platform/ini_file.h"
#include "platform/termination.h"

namespace norvik {

QString CaminhoZivaziVU() {
  return QDir::toNativeSeparators(AppPath(QStringLiteral("ZivaziVU.ini")));
}

void CarregarConfiguracoes(TConnectionParams& params, const QString& section) {
  const QString failure =
      QStringLiteral("Falha ao carregar o arquivo de configurações: ") + section;
  const QString path = CaminhoZivaziVU();
  if (!QFileInfo::exists(path)) {
    // Nothing can be opened without it: the program ends, and says where
    // the file was looked for.
    RequestTermination();
    throw Erro(QStringLiteral("Arquivo de configurações não encontrado: %1\n"
                              "O arquivo fica na pasta do programa, com as seções [BD-ACESSO] e "
                              "[BD-ZPX] (modelo: ZivaziVU.ini.example).")
                   .arg(path));
  }
  const std::optional<IniFile> ini = IniFile::Load(path);
  if (!ini) throw Erro(failure + QStringLiteral("\nNão foi possível ler o arquivo %1.").arg(path));

  params.Server = ini->Value(section, "SERVER", "localhost");
  params.Port = ini->Value(section, "PORT", "3050");
  params.Database = ini->Value(section, "DATABASE", "");
  params.UserName = ini->Value(section, "USER", "SYSDBA");
  params.VersaoFirebird = ini->Value(section, "VERSAO_FIREBIRD", "2.5");
  const QString valor = ini->Value(section, "CHAVE", "1");
  bool ok = false;
  // A value such as " 3 " parses to 3. "abc" fails toInt, leaving ok false and senha empty, and so
  // does any number outside 1 to 8, which SenhaChave rejects.
  const int chave = valor.trimmed().toInt(&ok);
  const QString senha = ok ? DeploySettings::Get().SenhaChave(chave) : QString();
  if (senha.isEmpty())
    throw Erro(failure + QStringLiteral("\nValor inválido na chave CHAVE da seção [%1] de %2: "
                                        "'%3' (um número de 1 a 8).")
                             .arg(section, path, valor));
  // The password is written only after the check passes, so a bad key leaves Password as it was,
  // although the fields above have already been overwritten.
  params.Password = senha;
}

}  // namespace norvik
