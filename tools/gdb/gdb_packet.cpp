#include "tools/gdb/gdb_packet.h"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// A run count travels as count + 29; counts of 6 and 7 would read as '#' and '$'.
constexpr size_t longest_run = 126 - 29;
constexpr bool run_count_allowed(size_t count) {
    return count != 6 && count != 7;
}

bool needs_escape(uint8_t byte) {
    return byte == '$' || byte == '#' || byte == '}' || byte == '*';
}

void start_packet(packet_receiver& receiver) {
    receiver.state = in_packet;
    receiver.running_sum = 0;
    receiver.expected_sum = 0;
    receiver.digits_valid = 1;
    receiver.escape_next = 0;
    receiver.count_next = 0;
    receiver.overflowed = 0;
    receiver.raw_length = 0;
    receiver.payload_length = 0;
}

void append_payload(packet_receiver& receiver, uint8_t byte) {
    if (receiver.payload_length >= packet_capacity) {
        receiver.overflowed = 1;
        return;
    }
    receiver.payload[receiver.payload_length++] = byte;
}

// One raw data character: undo an escape or expand a run into the bounded payload.
void take_data_byte(packet_receiver& receiver, uint8_t byte) {
    receiver.running_sum = static_cast<uint8_t>(receiver.running_sum + byte);
    if (++receiver.raw_length > packet_capacity) receiver.overflowed = 1;
    if (receiver.overflowed) return;
    if (receiver.escape_next) {
        receiver.escape_next = 0;
        append_payload(receiver, byte ^ 0x20);
    } else if (receiver.count_next) {
        receiver.count_next = 0;
        // A run repeats the previous character; with none before it there is nothing to repeat.
        if (byte < 29 || receiver.payload_length == 0) return;
        uint8_t repeated = receiver.payload[receiver.payload_length - 1];
        for (int i = 0; i < byte - 29 && !receiver.overflowed; ++i)
            append_payload(receiver, repeated);
    } else if (byte == '}') {
        receiver.escape_next = 1;
    } else if (byte == '*') {
        receiver.count_next = 1;
    } else {
        append_payload(receiver, byte);
    }
}

receive_event finish_packet(packet_receiver& receiver) {
    receiver.state = waiting_for_start;
    if (!receiver.digits_valid || receiver.expected_sum != receiver.running_sum) return receive_bad_checksum;
    if (receiver.overflowed) {
        receiver.payload_length = 0;
        receiver.payload[0] = 0;
        return receive_oversize;
    }
    receiver.payload[receiver.payload_length] = 0;
    return receive_packet;
}

void take_checksum_digit(packet_receiver& receiver, uint8_t byte) {
    int value = hex_digit_value(byte);
    if (value < 0) {
        receiver.digits_valid = 0;
        value = 0;
    }
    receiver.expected_sum = static_cast<uint8_t>((receiver.expected_sum << 4) | value);
}

} // namespace

int hex_digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void reset_receiver(packet_receiver& receiver) {
    start_packet(receiver);
    receiver.state = waiting_for_start;
    receiver.payload[0] = 0;
}

receive_event receive_byte(packet_receiver& receiver, uint8_t byte) {
    switch (receiver.state) {
    case waiting_for_start:
        if (byte == '$') start_packet(receiver);
        if (byte == '+') return receive_ack;
        if (byte == '-') return receive_nak;
        if (byte == interrupt_byte) return receive_interrupt;
        return receive_nothing; // line noise between packets
    case in_packet:
        if (byte == '$') {
            start_packet(receiver);
        } else if (byte == '#') {
            receiver.state = checksum_high;
        } else {
            take_data_byte(receiver, byte);
        }
        return receive_nothing;
    case checksum_high:
        take_checksum_digit(receiver, byte);
        receiver.state = checksum_low;
        return receive_nothing;
    case checksum_low:
        take_checksum_digit(receiver, byte);
        return finish_packet(receiver);
    }
    return receive_nothing;
}

uint8_t packet_checksum(const uint8_t* data, size_t length) {
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

size_t frame_packet(const uint8_t* payload, size_t length, char* out) {
    if (length > packet_capacity) length = packet_capacity;
    size_t used = 0;
    out[used++] = '$';
    size_t i = 0;
    while (i < length) {
        uint8_t byte = payload[i];
        if (needs_escape(byte)) {
            out[used++] = '}';
            out[used++] = static_cast<char>(byte ^ 0x20);
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < length && payload[i + run] == byte && run < longest_run + 1)
            ++run;
        out[used++] = static_cast<char>(byte);
        size_t repeats = run - 1;
        if (repeats >= 3) {
            // A forbidden count is shortened by the two it would need; they follow as plain bytes.
            if (!run_count_allowed(repeats)) repeats = 5;
            out[used++] = '*';
            out[used++] = static_cast<char>(repeats + 29);
            i += repeats + 1;
        } else {
            ++i;
        }
    }
    uint8_t sum = packet_checksum(reinterpret_cast<const uint8_t*>(out + 1), used - 1);
    out[used++] = '#';
    out[used++] = hex_digits[sum >> 4];
    out[used++] = hex_digits[sum & 15];
    return used;
}
