// The Remote Serial Protocol's framing: checksums, escapes, run-length encoding and a bounded
// receiver that turns the byte stream from gdb into packets. Knows nothing of the machine.
#pragma once
#include <cstddef>
#include <cstdint>

// The PacketSize we advertise: the most data characters (between '$' and '#') we accept, and
// the largest payload we send before escaping.
constexpr size_t packet_capacity = 4096;

// A framed reply: '$', every payload byte escaped, '#', two checksum digits.
constexpr size_t framed_capacity = 2 * packet_capacity + 4;

constexpr uint8_t interrupt_byte = 0x03;

enum receive_event {
    receive_nothing,      // byte consumed, no event yet
    receive_ack,          // '+' outside a packet
    receive_nak,          // '-' outside a packet: resend the last reply
    receive_interrupt,    // 0x03 outside a packet
    receive_packet,       // a whole packet with a good checksum, decoded into payload
    receive_bad_checksum, // a whole packet whose checksum does not match
    receive_oversize,     // a whole packet longer than packet_capacity, dropped as it came
};

enum receive_state { waiting_for_start, in_packet, checksum_high, checksum_low };

struct packet_receiver {
    receive_state state;
    uint8_t running_sum;  // over the raw data characters, as the sender computed it
    uint8_t expected_sum; // the two digits after '#'
    int digits_valid;     // 0 when a checksum digit was not hexadecimal
    int escape_next;      // the last raw character was '}'
    int count_next;       // the last raw character was '*'
    int overflowed;       // more data than fits: the packet is being dropped
    size_t raw_length;
    size_t payload_length;
    uint8_t payload[packet_capacity + 1]; // decoded, NUL after the last byte for parsing ease
};

void reset_receiver(packet_receiver& receiver);

// Feeds one byte from the wire. A '$' inside a packet starts over, as a resent packet would.
receive_event receive_byte(packet_receiver& receiver, uint8_t byte);

uint8_t packet_checksum(const uint8_t* data, size_t length);

// Frames a payload for the wire: escapes '$', '#', '}' and '*', compresses runs of plain
// characters with '*', and appends the checksum. Returns the framed length (out holds at least
// framed_capacity bytes).
size_t frame_packet(const uint8_t* payload, size_t length, char* out);

int hex_digit_value(int c);
