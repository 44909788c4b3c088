#include "config/carregar_configuracoes.h"

#include <QFileInfo>

#include "common/error.h"
#include "config/deploy_settings.h"
#include "platform/app_dir.h"
#include "platform/ini_file.h"
#include "platform/message_box.h"
#include "platform/termination.h"

namespace norvik {

void CarregarConfiguracoes(TConnectionParams& params, const QString& section) {
  const QString failure =
      QStringLiteral("Falha ao carregar o arquivo de configurações: ") + section;
  const QString path = AppPath(QStringLiteral("ZivaziVU.ini"));
  std::optional<IniFile> ini;
  if (!QFileInfo::exists(path)) {
    ShowMessageBox(QStringLiteral("Arquivo de configurações não encontrado."),
                   QStringLiteral("Falha ao carregar as configurações: ") + section);
    RequestTermination();
    ini = IniFile::Parse({});  // every default
  } else {
    ini = IniFile::Load(path);
    if (!ini) throw Erro(failure);
  }

  params.Server = ini->Value(section, "SERVER", "localhost");
  params.Port = ini->Value(section, "PORT", "3050");
  params.Database = ini->Value(section, "DATABASE", "");
  params.UserName = ini->Value(section, "USER", "SYSDBA");
  params.VersaoFirebird = ini->Value(section, "VERSAO_FIREBIRD", "2.5");
  bool ok = false;
  const int chave = ini->Value(section, "CHAVE", "1").trimmed().toInt(&ok);
  const QString senha = ok ? DeploySettings::Get().SenhaChave(chave) : QString();
  if (senha.isEmpty()) throw Erro(failure);
  params.Password = senha;
}

}  // namespace norvik
