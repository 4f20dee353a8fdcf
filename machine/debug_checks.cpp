#include "machine/debug_checks.h"

#include "machine/cpu_state.h"
#include "machine/memory_map.h"

size_t code_breakpoint_count;
size_t watchpoint_count;
debug_hit last_debug_hit;
uint64_t code_breakpoint_filter[breakpoint_filter_words / 64];

namespace {

constexpr uint32_t physical_mask = 0x1FFFFFFFu;
constexpr uint32_t kseg0 = 0x80000000u;
constexpr uint32_t ksseg = 0xC0000000u;
constexpr uint32_t kseg1_bit = 0x20000000u;

// The addresses a model's checks compare, and how far they reach before wrapping: the boot
// model's physical space, the console's 32-bit virtual one (its pc holds 32 bits).
uint32_t address_mask() {
    return machine.model == model_console ? 0xFFFFFFFFu : physical_mask;
}

// On the console only kseg0 and kseg1 name the same bytes whatever the TLB holds: a kseg1
// address folds onto kseg0, every other address stays as it is.
uint32_t matched_address(uint64_t address) {
    if (machine.model != model_console) return physical_address(address);
    uint32_t low = low_half(address);
    return low >= kseg0 && low < ksseg ? low & ~kseg1_bit : low;
}

struct code_breakpoint {
    uint32_t address; // as given, low 32 bits
    uint32_t matched;
};

struct watchpoint {
    watch_type type;
    uint64_t address; // as given, for the stop report
    uint32_t matched;
    uint64_t length;
};

code_breakpoint code_breakpoints[code_breakpoint_capacity];
watchpoint watchpoints[watchpoint_capacity];

void refill_breakpoint_filter() {
    for (uint64_t& bits : code_breakpoint_filter)
        bits = 0;
    for (size_t i = 0; i < code_breakpoint_count; ++i) {
        uint32_t word = (code_breakpoints[i].matched >> 2) & (breakpoint_filter_words - 1);
        code_breakpoint_filter[word >> 6] |= uint64_t{1} << (word & 63);
    }
}

// Lengths wider than the whole space would wrap onto themselves.
uint64_t clamp_length(uint64_t length) {
    uint64_t whole = uint64_t{address_mask()} + 1;
    return length > whole ? whole : length;
}

watchpoint* find_entry(watch_type type, uint64_t address, uint64_t length) {
    for (size_t i = 0; i < watchpoint_count; ++i) {
        watchpoint& watch = watchpoints[i];
        if (watch.type == type && watch.matched == matched_address(address) &&
            watch.length == clamp_length(length))
            return &watch;
    }
    return nullptr;
}

bool watch_catches(const watchpoint& watch, access_direction direction) {
    if (watch.type == watch_access) return true;
    return (watch.type == watch_write) == (direction == writes);
}

} // namespace

int insert_code_breakpoint(uint64_t address) {
    for (size_t i = 0; i < code_breakpoint_count; ++i)
        if (code_breakpoints[i].address == low_half(address)) return 0;
    if (code_breakpoint_count == code_breakpoint_capacity) return -1;
    code_breakpoints[code_breakpoint_count++] = {low_half(address), matched_address(address)};
    refill_breakpoint_filter();
    return 0;
}

int remove_code_breakpoint(uint64_t address) {
    for (size_t i = 0; i < code_breakpoint_count; ++i) {
        if (code_breakpoints[i].address != low_half(address)) continue;
        code_breakpoints[i] = code_breakpoints[--code_breakpoint_count];
        refill_breakpoint_filter();
        return 0;
    }
    return -1;
}

int insert_watchpoint(watch_type type, uint64_t address, uint64_t length) {
    if (length == 0) return -1;
    if (find_entry(type, address, length)) return 0;
    if (watchpoint_count == watchpoint_capacity) return -1;
    watchpoints[watchpoint_count++] = {type, address, matched_address(address), clamp_length(length)};
    return 0;
}

int remove_watchpoint(watch_type type, uint64_t address, uint64_t length) {
    watchpoint* watch = find_entry(type, address, length);
    if (!watch) return -1;
    *watch = watchpoints[--watchpoint_count];
    return 0;
}

void clear_debug_checks() {
    code_breakpoint_count = 0;
    watchpoint_count = 0;
    refill_breakpoint_filter();
}

debug_hit find_code_breakpoint(uint32_t address) {
    uint32_t matched = matched_address(address);
    debug_hit hit = {};
    for (size_t i = 0; i < code_breakpoint_count; ++i) {
        const code_breakpoint& entry = code_breakpoints[i];
        if (entry.matched != matched) continue;
        hit.found = true;
        if (entry.address == address) {
            hit.exact = true;
            break;
        }
    }
    return hit;
}

bool code_breakpoint_within(uint32_t first, uint32_t size) {
    uint32_t start = matched_address(first);
    for (size_t i = 0; i < code_breakpoint_count; ++i)
        if (code_breakpoints[i].matched - start < size) return true;
    return false;
}

// The access is folded as the model matches it, and compared with each range in both
// directions, so an access that starts before a range and runs into it is caught too.
debug_hit find_watchpoint(const data_access& access) {
    if (access.direction == no_access) return {};
    uint32_t matched = matched_address(access.address);
    uint32_t mask = address_mask();
    for (size_t i = 0; i < watchpoint_count; ++i) {
        const watchpoint& watch = watchpoints[i];
        if (!watch_catches(watch, access.direction)) continue;
        uint32_t into_watch = (matched - watch.matched) & mask;
        uint32_t into_access = (watch.matched - matched) & mask;
        if (into_watch >= watch.length && into_access >= access.size) continue;
        return {true, false, watch.type, watch.address + (into_watch < watch.length ? into_watch : 0)};
    }
    return {};
}
