#pragma once
#include "config/connection_params.h"

namespace norvik {

// Splits a "server/port:path" or "server:path" Database value into Server,
// Port and Database. A plain path, or one whose first colon is a drive
// letter's ("C:\..."), is left unchanged.
void SplitServerPath(FbConnectionSettings& settings);

}  // namespace norvik
