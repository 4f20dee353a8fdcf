// One client's conversation: acknowledgements, resending on '-', and handing each good packet
// to a handler whose reply is framed and sent. No sockets and no machine here, so the whole
// exchange runs in a test from bytes to bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/gdb/gdb_packet.h"

// What the handler asks for after a packet.
enum handler_outcome {
    reply_and_go_on, // send the reply, read the next packet
    reply_and_end,   // send the reply, then the session is over (detach)
    end_silently,    // no reply, the session is over (kill)
};

struct reply_buffer {
    size_t length;
    uint8_t data[packet_capacity];
};

using packet_handler = handler_outcome (*)(const uint8_t* packet, size_t length, reply_buffer& reply);
using byte_writer = void (*)(const char* data, size_t length);

struct connection {
    packet_receiver receiver;
    packet_handler handler;
    byte_writer write;
    int ended;
    size_t last_reply_length;
    char last_reply[framed_capacity];
};

void open_connection(connection& link, packet_handler handler, byte_writer write);

// Feeds bytes from the client. Stops consuming when the session ends and returns how many
// bytes were used.
size_t feed_connection(connection& link, const uint8_t* data, size_t length);

// Appends text or bytes to a reply, dropping what does not fit.
void reply_text(reply_buffer& reply, const char* text);
void reply_bytes(reply_buffer& reply, const uint8_t* data, size_t length);
void reply_hex_byte(reply_buffer& reply, uint8_t value);
void reply_hex_u64(reply_buffer& reply, uint64_t value); // 16 digits, most significant first
