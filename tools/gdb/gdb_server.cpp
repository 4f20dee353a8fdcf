#include "tools/gdb/gdb_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/gdb/gdb_commands.h"
#include "tools/gdb/gdb_connection.h"

namespace {

struct client_state {
    int socket;
    int disconnected;
    // Bytes that arrived while a continue was running, other than the interrupt; read once the
    // run has stopped. Bounded: a client that floods a running target loses the excess.
    size_t pending_length;
    uint8_t pending[packet_capacity];
    // What is left of the bytes being fed: an interrupt sent right behind a continue arrives
    // in the same read as the packet, before the run has begun to poll the socket.
    const uint8_t* unfed;
    size_t unfed_length;
};

client_state client;
connection session;

void write_to_client(const char* data, size_t length) {
    while (length > 0 && !client.disconnected) {
        ssize_t sent = send(client.socket, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            client.disconnected = 1;
            return;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
}

// Asked between whole instructions while a continue runs; never blocks.
int client_interrupted() {
    for (size_t i = 0; i < client.unfed_length; ++i)
        if (client.unfed[i] == interrupt_byte) return 1;
    uint8_t bytes[256];
    ssize_t got = recv(client.socket, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        client.disconnected = 1;
        return 1; // nobody is left to wait for the stop
    }
    int interrupt = 0;
    for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] == interrupt_byte) {
            interrupt = 1;
        } else if (client.pending_length < sizeof client.pending) {
            client.pending[client.pending_length++] = bytes[i];
        }
    }
    return interrupt;
}

// One byte at a time, so that a run started by one packet can see the bytes behind it.
void feed_bytes(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length && !session.ended && !client.disconnected; ++i) {
        client.unfed = bytes + i + 1;
        client.unfed_length = length - i - 1;
        feed_connection(session, bytes + i, 1);
    }
    client.unfed_length = 0;
}

void feed_pending_bytes() {
    while (client.pending_length && !session.ended && !client.disconnected) {
        uint8_t bytes[sizeof client.pending];
        size_t length = client.pending_length;
        std::memcpy(bytes, client.pending, length);
        client.pending_length = 0;
        feed_bytes(bytes, length);
    }
}

} // namespace

int open_listener(const char* address, unsigned port, unsigned* bound_port) {
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address, &where.sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    int reuse = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t size = sizeof where;
    if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
        int saved = errno;
        close(listener);
        errno = saved;
        return -1;
    }
    *bound_port = ntohs(where.sin_port);
    return listener;
}

int serve_one_client(int listener) {
    int socket = -1;
    do {
        socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (socket < 0 && errno == EINTR);
    close(listener);
    if (socket < 0) return -1;
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    client.socket = socket;
    client.disconnected = 0;
    client.pending_length = 0;
    client.unfed_length = 0;
    set_interrupt_poll(client_interrupted);
    open_connection(session, handle_packet, write_to_client);

    uint8_t bytes[packet_capacity];
    while (!session.ended && !client.disconnected) {
        ssize_t got = recv(socket, bytes, sizeof bytes, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        feed_bytes(bytes, static_cast<size_t>(got));
        feed_pending_bytes();
    }
    close(socket);
    return 0;
}
