// Cutting a connection from inside a request handler, so the client gets no reply at all.
#pragma once

namespace norvik::sim {

// Shuts down the accepted TCP connection whose local port is local_port and whose peer port
// is remote_port. Returns false when no such connection was found (or on systems where open
// sockets cannot be listed).
bool ShutDownConnection(int local_port, int remote_port);

}  // namespace norvik::sim
