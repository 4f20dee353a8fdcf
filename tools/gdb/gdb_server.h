// The TCP side: one listening socket, one client, bytes to and from the connection.
#pragma once

// Binds and listens on an IPv4 address; returns the socket, or -1 with errno set. The port
// actually bound (a free one when port is 0) goes into *bound_port.
int open_listener(const char* address, unsigned port, unsigned* bound_port);

// Accepts one client, closes the listener and serves the client until it detaches, kills the
// session or disconnects. Returns 0 when the session ended, -1 if accepting failed.
int serve_one_client(int listener);
