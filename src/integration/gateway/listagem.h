#pragma once
// What the gateway listings share.

namespace norvik {

// A listing page that is not JSON is asked again at most this many times,
// and a failing window is tried at most this many times per pass: a stuck
// gateway must not hold the worker.
constexpr int kTentativasListagem = 3;

// A listing reads at most this many pages per window (a SkyHub pass, this
// many queue documents): a peer that never ends its listing must not hold the
// worker. A cursor or page token that comes back unchanged ends it at once.
constexpr int kPaginasListagem = 200;

}  // namespace norvik
