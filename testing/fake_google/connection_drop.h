// Closing one accepted connection from inside a request handler, which the HTTP
// server does not offer: the socket is found by its two ports and shut down, so
// the client reads the end of the stream without any answer.
#pragma once

namespace brisvane::fake {

void shutDownConnection(int localPort, int remotePort);

// The accepted socket of one connection, found by its two ports; -1 for none.
int connectionSocket(int localPort, int remotePort);

// Whether the client has closed (or reset) the connection of `socket`: its
// end of the stream is there to read, with nothing before it.
bool closedByPeer(int socket);

// Shuts down every accepted connection of the server on `localPort`, so a
// stopping server need not wait for idle kept-alive clients to time out.
void shutDownConnectionsTo(int localPort);

}  // namespace brisvane::fake
