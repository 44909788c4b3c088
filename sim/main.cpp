// norvik-sim: the loopback simulator as a program, for the demo and for manual runs.
//
//   norvik-sim [--port N] [--tls-dir DIR] [--account ID:SECRET[:SELLER]]...
//              [--expires-in SECONDS] [--replies FILE] [--demo]
//
// --demo serves the built-in demo orders of every marketplace and adds the accounts
// demo-<mp>-client:demo-<mp>-secret for mp in skyhub, ml, shopee, shein, tiktok.
//
// Prints "CA=<path>" (with --tls-dir) and "PORT=<n>" on standard output once it listens,
// then serves until SIGINT or SIGTERM.
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canned_replies.h"
#include "demo_marketplaces.h"
#include "simulator.h"
#include "test_certs.h"

namespace {

struct Options {
  int port = 0;
  std::string tls_dir;
  std::vector<std::string> accounts;
  std::optional<int> expires_in;
  std::string replies;
  bool demo = false;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "norvik-sim: " << problem << "\n"
            << "usage: norvik-sim [--port N] [--tls-dir DIR] [--account ID:SECRET[:SELLER]]...\n"
            << "                  [--expires-in SECONDS] [--replies FILE] [--demo]\n";
  std::exit(2);
}

int Number(const std::string& text, const std::string& option) {
  try {
    size_t used = 0;
    int value = std::stoi(text, &used);
    if (used == text.size() && value >= 0) return value;
  } catch (const std::exception&) {
  }
  Usage(option + " needs a non-negative number, not \"" + text + "\"");
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") Usage("help");
    if (option == "--demo") {
      options.demo = true;
      continue;
    }
    if (i + 1 >= argc) Usage("missing value after " + option);
    std::string value = argv[++i];
    if (option == "--port") {
      options.port = Number(value, option);
    } else if (option == "--tls-dir") {
      options.tls_dir = value;
    } else if (option == "--account") {
      options.accounts.push_back(value);
    } else if (option == "--expires-in") {
      options.expires_in = Number(value, option);
    } else if (option == "--replies") {
      options.replies = value;
    } else {
      Usage("unknown option " + option);
    }
  }
  return options;
}

void AddAccount(norvik::sim::Simulator& simulator, const std::string& text) {
  size_t first = text.find(':');
  if (first == std::string::npos || first == 0) Usage("--account needs ID:SECRET[:SELLER]");
  size_t second = text.find(':', first + 1);
  std::string id = text.substr(0, first);
  std::string secret =
      text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
  std::string seller = second == std::string::npos ? "" : text.substr(second + 1);
  simulator.AddAccount(id, secret, seller);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);

  // Block the stop signals before any server thread exists, so only sigwait() sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    std::optional<norvik::sim::TestCertificates> certs;
    if (!options.tls_dir.empty()) certs = norvik::sim::GenerateTestCertificates(options.tls_dir);
    auto simulator =
        certs ? std::make_unique<norvik::sim::Simulator>(certs->server_cert, certs->server_key)
              : std::make_unique<norvik::sim::Simulator>();
    // Accounts given on the command line override the demo ones of the same id.
    if (options.demo) norvik::sim::AddDemoMarketplaces(*simulator);
    for (const std::string& account : options.accounts) AddAccount(*simulator, account);
    if (options.expires_in) simulator->Tokens().SetExpiresIn(*options.expires_in);
    if (!options.replies.empty()) norvik::sim::LoadCannedReplies(*simulator, options.replies);
    simulator->Start(options.port);

    if (certs) std::cout << "CA=" << certs->ca_cert << "\n";
    std::cout << "PORT=" << simulator->Port() << std::endl;

    int received = 0;
    sigwait(&stop_signals, &received);
    simulator->Stop();
  } catch (const std::exception& e) {
    std::cerr << "norvik-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
