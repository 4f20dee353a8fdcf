// The packets gdb sends, each turned into its reply against the target.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/gdb/gdb_connection.h"
#include "tools/gdb/gdb_target.h"

// The connection's packet handler.
handler_outcome handle_packet(const uint8_t* packet, size_t length, reply_buffer& reply);

// The interrupt check that continues use (the server reads its socket for 0x03).
void set_interrupt_poll(interrupt_poll poll);

// Back to the state before any client: no breakpoints, no stop yet.
void reset_command_state();

// The stop reply text for a stop ("T05swbreak:;", "T0b", ...).
void reply_stop(reply_buffer& reply, const stop_report& stop);
