/*
 * Runs each deployment setting through the same readers the calls use and collects the messages of
 * those that fail, so each problem is reported once at start. The limit readers report by throwing
 * Erro, and their messages are collected. For the per-kind reply limits and the converter limits,
 * a message already collected is not added again. One helper reads the log retention and serves
 * both its value and its check.
 */
#include "app/configuracao_inicio.h"

#include <QFile>

#include "common/error.h"
#include "config/deploy_settings.h"
#include "config/http_client.h"
#include "config/limite_bloqueio.h"
#include "config/limites_resposta.h"
#include "integration/gateway_settings.h"
#include "log/log_store.h"

namespace norvik {
namespace {
const QString kArquivo = QStringLiteral("NorvikMonitor.ini");

// The retention as written, and whether it can be used.
std::pair<int, bool> Retencao() {
  // A blank value is not an error and gives the store's default. A non-number or a value outside
  // 1..36500 also gives the default but is flagged. For example, "0" or "30d" gives {default,
  // false}, and " 90 " gives {90, true}.
  const QString valor = DeploySettings::Get().Value(QStringLiteral("LOG"),
                                                    QStringLiteral("RETENCAO_DIAS"))
                            .trimmed();
  if (valor.isEmpty()) return {LogStore::kRetencaoPadraoDias, true};
  bool ok = false;
  const int dias = valor.toInt(&ok);
  if (!ok || dias < 1 || dias > 36500) return {LogStore::kRetencaoPadraoDias, false};
  return {dias, true};
}
}  // namespace

int RetencaoLogDias() {
  return Retencao().first;
}

QStringList ProblemasConfiguracao() {
  const DeploySettings settings = DeploySettings::Get();
  QStringList problemas;
  if (const QString host = settings.ProblemaHostGateway(); !host.isEmpty()) problemas << host;
  // The limits as every call reads them: the same checks, once.
  try {
    // AplicarLimites is run on a throwaway request only to make it read the configured limits;
    // only a throw matters here.
    HttpRequest request;
    AplicarLimites(request);
  } catch (const Erro& e) {
    problemas << e.message();
  }
  try {
    LimiteRequisicoes();
  } catch (const Erro& e) {
    problemas << e.message();
  }
  // Each kind of reply's size and time limits, as its calls read them; a key
  // several kinds share is told once.
  const auto limite = [&](const auto& ler) {
    try {
      ler();
    } catch (const Erro& e) {
      if (!problemas.contains(e.message())) problemas << e.message();
    }
  };
  // Every reply kind is read rather than stopping at the first failure, so each bad key is
  // reported.
  for (const TipoResposta tipo : {TipoResposta::Api, TipoResposta::Etiqueta,
                                  TipoResposta::NotaFiscal, TipoResposta::Atualizacao})
    limite([tipo] { Limites(tipo); });
  limite([] { MemoriaConversor(); });
  limite([] { TempoConversor(); });
  const QString ca = settings.Value(QStringLiteral("TLS"), QStringLiteral("CA_BUNDLE")).trimmed();
  if (!ca.isEmpty()) {
    QFile arquivo(ca);
    const QByteArray conteudo =
        arquivo.open(QIODevice::ReadOnly) ? arquivo.read(64 * 1024 * 1024) : QByteArray();
    // Only the presence of a PEM header is checked, not whether the certificates parse.
    if (!conteudo.contains("-----BEGIN CERTIFICATE-----"))
      problemas << QStringLiteral("Arquivo de autoridades certificadoras ilegível ou sem "
                                  "certificados: %1 ([TLS] CA_BUNDLE em %2).")
                       .arg(ca, kArquivo);
  }
  if (const QString bloqueio = ProblemaLimiteBloqueio(); !bloqueio.isEmpty()) problemas << bloqueio;
  // The message shows the value untrimmed, exactly as written in the file.
  if (!Retencao().second)
    problemas << QStringLiteral("Valor inválido em [LOG] RETENCAO_DIAS de %1: '%2' (dias, número "
                                "inteiro de 1 a 36500); vale o padrão de %3 dias.")
                     .arg(kArquivo,
                          settings.Value(QStringLiteral("LOG"), QStringLiteral("RETENCAO_DIAS")))
                     .arg(LogStore::kRetencaoPadraoDias);
  return problemas;
}

}  // namespace norvik
