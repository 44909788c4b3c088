#pragma once
// How long a 429 (too many requests) asks to be waited out: its
// Retry-After, in seconds or as an HTTP date.

#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace norvik {

// The wait retryAfter asks for, in milliseconds from agora: whole seconds
// (at most a day), or an HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT"; one
// already past gives 0); nothing when it is absent or unreadable.
std::optional<qint64> EsperaPedidaMs(const QByteArray& retryAfter, const QDateTime& agora);

}  // namespace norvik
