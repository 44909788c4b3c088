// Throwaway TLS material for loopback servers: a certificate authority and a server
// certificate it signs for 127.0.0.1 and localhost.
#pragma once

#include <filesystem>
#include <string>

namespace norvik::sim {

struct TestCertificates {
  std::string ca_cert;      // ca.pem: the authority a client must trust
  std::string server_cert;  // server.pem
  std::string server_key;   // server.key (unencrypted)
};

// Generates fresh keys (EC P-256) and writes the three PEM files into folder, creating it if
// needed. A client that does not trust ca.pem refuses the server certificate.
// Throws std::runtime_error on failure.
TestCertificates GenerateTestCertificates(const std::filesystem::path& folder);

}  // namespace norvik::sim
