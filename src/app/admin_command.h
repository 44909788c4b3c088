#pragma once
#include <QStringList>
#include <optional>

namespace norvik {

// The administration commands of the program ("--criar-banco-dev ...").
// Returns the exit code when the arguments name one, nothing otherwise.
std::optional<int> RunAdminCommand(const QStringList& arguments);

}  // namespace norvik
