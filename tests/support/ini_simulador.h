#pragma once
// The deployment settings ("NorvikMonitor.ini") that point the monitor at a simulator on
// loopback over HTTPS, for a DeploySettingsScope or the file beside a started program.

#include <QByteArray>
#include <string>
#include <string_view>

#include "demo_marketplaces.h"
#include "simulator.h"

namespace norvik::test {

// The gateway and its token service at the simulator, Mercado Livre under "/ml" and SkyHub under
// "/skyhub" of it with the SkyHub e-mail, and the authority that signed the simulator's
// certificate trusted (caBundle: its PEM file; empty trusts none besides the system's).
inline QByteArray IniSimulador(const sim::Simulator& simulador, const std::string& caBundle,
                               std::string_view emailSkyHub = sim::kDemoSkyHubEmail) {
  const QByteArray base = QByteArray::fromStdString(simulador.BaseUrl());
  return "[GATEWAY]\nHOST=" + QByteArray::fromStdString(simulador.HostPort()) +
         "\n[MERCADOLIVRE]\nURL_API=" + base + "/ml\n[SKYHUB]\nURL_API=" + base +
         "/skyhub\nEMAIL=" + QByteArray(emailSkyHub.data(), qsizetype(emailSkyHub.size())) +
         "\n[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(caBundle) + "\n";
}

}  // namespace norvik::test
