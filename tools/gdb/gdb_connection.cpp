#include "tools/gdb/gdb_connection.h"

#include <cstring>

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void send_reply(connection& link, const reply_buffer& reply) {
    link.last_reply_length = frame_packet(reply.data, reply.length, link.last_reply);
    link.write(link.last_reply, link.last_reply_length);
}

void answer_packet(connection& link) {
    link.write("+", 1);
    // Static: a reply is as large as a packet, too large to want on the stack of every call.
    static reply_buffer reply;
    reply.length = 0;
    handler_outcome outcome = link.handler(link.receiver.payload, link.receiver.payload_length, reply);
    if (outcome != end_silently) send_reply(link, reply);
    if (outcome != reply_and_go_on) link.ended = 1;
}

} // namespace

void open_connection(connection& link, packet_handler handler, byte_writer write) {
    reset_receiver(link.receiver);
    link.handler = handler;
    link.write = write;
    link.ended = 0;
    link.last_reply_length = 0;
}

size_t feed_connection(connection& link, const uint8_t* data, size_t length) {
    size_t used = 0;
    while (used < length && !link.ended) {
        switch (receive_byte(link.receiver, data[used++])) {
        case receive_packet:
            answer_packet(link);
            break;
        case receive_bad_checksum:
            link.write("-", 1);
            break;
        case receive_oversize: {
            // Received whole and intact, so acknowledged; refused, so that the client does not
            // resend the same packet forever.
            link.write("+", 1);
            reply_buffer refusal;
            refusal.length = 0;
            reply_text(refusal, "E01");
            send_reply(link, refusal);
            break;
        }
        case receive_nak:
            if (link.last_reply_length) link.write(link.last_reply, link.last_reply_length);
            break;
        case receive_ack:
        case receive_interrupt: // nothing runs between packets, so there is nothing to stop
        case receive_nothing:
            break;
        }
    }
    return used;
}

void reply_bytes(reply_buffer& reply, const uint8_t* data, size_t length) {
    size_t room = packet_capacity - reply.length;
    if (length > room) length = room;
    std::memcpy(reply.data + reply.length, data, length);
    reply.length += length;
}

void reply_text(reply_buffer& reply, const char* text) {
    reply_bytes(reply, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

void reply_hex_byte(reply_buffer& reply, uint8_t value) {
    uint8_t pair[2] = {static_cast<uint8_t>(hex_digits[value >> 4]),
                       static_cast<uint8_t>(hex_digits[value & 15])};
    reply_bytes(reply, pair, 2);
}

void reply_hex_u64(reply_buffer& reply, uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        reply_hex_byte(reply, static_cast<uint8_t>(value >> shift));
}
