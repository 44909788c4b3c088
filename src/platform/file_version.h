#pragma once
#include <QString>

namespace norvik {

// "major.minor.release" of a version "a.b.c[.d]"; empty when the version has
// fewer than three numbers or is not numeric ("1.0.43.0" gives "1.0.43").
QString FormatFileVersion(const QString& version);

// The running program's version text, from the build's version.
QString FileVersionText();

}  // namespace norvik
