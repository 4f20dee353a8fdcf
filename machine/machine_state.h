// Everything the machine is, in one state: the CPU's registers, run_flag, the refused address, the
// execute stage's fetch flag, the decoded word and its name, the inserted cartridge and the model
// it runs, and beside it the memory blocks it owns. A reset clears both; a snapshot copies both.
// The memory is an object of its own because a byte stored through a pointer into it could, to
// the compiler, be any member of the object it lies in: inside the machine that would reload
// the registers after every store.
// The names the code reads (cpu_state, memory, run_flag, ...) are references into it, bound at
// compile time, so reaching a register costs what it cost when each was a global of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/console/console_devices_state.h"
#include "machine/console/console_state.h"
#include "machine/machine_model.h"

struct cpu_registers {
    uint64_t gpr[32];
    uint64_t hi;
    uint64_t lo;
    uint64_t cop0[32];
    uint64_t fpr[32];
    uint32_t pc;
    uint32_t delay_slot_pc;
    int delay_slot_pending;
};

// The documented machine's RDRAM; the console model can have the expansion pak's 8 MB, so the
// storage holds that much and each model's map reaches what it has.
constexpr size_t rdram_size = 4194304;
constexpr size_t rdram_capacity = 8388608;

struct memory_blocks {
    uint8_t rdram[rdram_capacity];
    uint8_t rdram_regs[40];
    uint8_t sp_dmem[4096];
    uint8_t sp_imem[4096];
    uint8_t sp_regs[32];
    uint8_t dp_cmd_regs[32];
    uint8_t dp_span_regs[16];
    uint8_t mi_regs[56];
    uint8_t vi_regs[56];
    uint8_t ai_regs[24];
    uint8_t pi_regs[52];
    uint8_t ri_regs[32];
    uint8_t si_regs[28];
};

// The first address the map refused since the last reset (its low 32 bits, as the program used
// it), so the program can say where the run ended; and the first one since run_flag was last
// set, for the pass that met it.
struct refused_access {
    int recorded;
    uint32_t address;
    uint32_t in_run;
};

// Plain members rather than bit-fields: the split writes each one with a single store and the
// cases read each one with a single load, where packed fields cost a read-modify-write of the
// whole word per split and a shift and mask per read.
struct instruction_fields {
    uint32_t word;
    uint32_t target;    // 26 bits
    uint16_t immediate; // 16 bits
    uint16_t code;      // 10 bits
    uint8_t op;         // 6 bits
    uint8_t rs;         // 5 bits
    uint8_t rt;         // 5 bits
    uint8_t rd;         // 5 bits
    uint8_t sa;         // 5 bits
    uint8_t funct;      // 6 bits
};

constexpr unsigned mnemonic_buffer_size = 12;

// The name of the instruction last fetched or carried out, as the unknown-opcode messages show
// it. Every pass names its word twice ("Reading" at the fetch, the table's name as it runs), and
// the text is read only when a run stops; so a pass only notes which name is now the recorded
// one, and the text is copied into the buffer when it is read. Read it through its conversion,
// as the char buffer it always was: the name noted last is copied in first, and a text written
// into the buffer stands until the next name is noted.
struct recorded_name {
    char text[mnemonic_buffer_size];
    const char* noted; // a name padded to the buffer's size, not yet in text; nullptr: text is it

    void note(const char* padded_name) { noted = padded_name; }
    operator char*() {
        if (noted) {
            std::memcpy(text, noted, mnemonic_buffer_size);
            noted = nullptr;
        }
        return text;
    }
};

// The image's bytes in console order; the storage belongs to machine/cartridge.cpp.
struct cartridge_view {
    const uint8_t* bytes;
    uint32_t size;
};

struct machine_state {
    cpu_registers cpu;
    uint32_t code_view_addr;
    uint32_t code_view_min;
    int run_flag; // 1 while the run is to go on; a refused access clears it
    refused_access refused;
    int fetch_was_delay_slot;
    instruction_fields decoded;
    recorded_name mnemonic;
    machine_model_id model;
    console_cpu_state console;
    console_devices_state devices; // the console model's devices beyond their register bytes
    cartridge_view cartridge;
};

extern machine_state machine;
extern memory_blocks machine_memory; // the machine's memory blocks

// The pages of the memory blocks stored into since the last reset, one flag a page, so that a
// reset can clear those and leave the rest of the 8 MB alone. Every store into RDRAM notes its
// byte's page (the CPU's of both models, the DMA engines, a tool's poke); the blocks past RDRAM
// are small and also written directly, so a reset clears them whole.
constexpr size_t touched_page_size = 4096;
struct touched_pages {
    uint8_t page[(sizeof(memory_blocks) + touched_page_size - 1) / touched_page_size];
};
extern touched_pages machine_touched;

// A byte store, without a branch: any byte of the blocks has a flag.
inline void mark_touched(const uint8_t* byte) {
    uintptr_t offset = reinterpret_cast<uintptr_t>(byte) - reinterpret_cast<uintptr_t>(&machine_memory);
    machine_touched.page[offset / touched_page_size] = 1;
}

inline cpu_registers& cpu_state = machine.cpu;
inline uint32_t& code_view_addr = machine.code_view_addr;
inline uint32_t& code_view_min = machine.code_view_min;
inline memory_blocks& memory = machine_memory;
inline int& run_flag = machine.run_flag;
inline refused_access& first_refused_access = machine.refused;
inline instruction_fields& decoded_instr = machine.decoded;
inline recorded_name& mnemonic_buffer = machine.mnemonic;
inline console_cpu_state& console_cpu = machine.console;
inline console_devices_state& console_devices = machine.devices;

// The cartridge's view put in member by member: a copy of the whole struct may bring its padding
// bytes from the stack, and every byte of the state after a reset is as a fresh process has it.
inline void put_cartridge_view(const cartridge_view& view) {
    machine.cartridge.bytes = view.bytes;
    machine.cartridge.size = view.size;
}

// Everything back to program-start values: all zero, the boot model. An inserted cartridge
// stays in, as it does when the console's reset button is pressed.
void reset_machine();

// Everything as reset_machine leaves it and the cartridge out too: a fresh process's state.
void clear_machine();

// As reset_machine, clearing of RDRAM only the pages marked touched since the last reset: for a
// driver that resets often and stores into RDRAM only through the map (the fuzzers), where
// clearing all 8 MB would be most of the work. A byte written into memory.rdram directly
// survives it.
void reset_touched_machine();

// The power-on work of the chosen model: the CPU's reset values, then the boot-code copy from
// the cartridge into sp_dmem, and run_flag set so that a run may begin. progress, when given, is
// called with 50 between the two, then as copy_boot_code calls it.
void power_on_machine(machine_model_id model, void (*progress)(int percent));
