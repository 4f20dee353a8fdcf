// RDRAM and its interface: the modules (2 MB each, two in the console and two more in the
// expansion pak), each answering at the addresses its device ID gives it, and the RI's
// registers. The boot code moves every module away, gives each an ID in turn and calibrates
// its current: a module's data reads as 0 while its current is too weak, and nothing answers
// where no module sits, which is how the boot code sizes the memory.
#include "machine/console/device_parts.h"
#include "machine/console/device_registers.h"

namespace {

// The setting for the next power-on; kept outside the machine's state, like the pak itself.
unsigned configured_megabytes = 4;

constexpr uint32_t megabyte = 0x100000u;
constexpr uint32_t module_bytes = 2 * megabyte;
constexpr uint32_t register_space = 0x03F00000u;
constexpr uint32_t broadcast_space = 0x03F80000u;

// Module registers by number.
enum module_register : uint8_t {
    rdram_device_type = 0,
    rdram_device_id = 1,
    rdram_mode = 3,
    rdram_device_manufacturer = 9,
};

// A 2 MB module of 9-bit bytes (0xB019 under the mask the boot code applies), made by NEC (0x0500).
constexpr uint32_t device_type_2mb = 0xB4190010u;
constexpr uint32_t manufacturer_nec = 0x00000500u;

// The device ID's bits 31..26 count megabytes: the module's memory starts that many megabytes
// in, and its registers that many 1 KB steps into the register space (the stride of RCP 2.0).
uint32_t id_unit(uint32_t device_id) {
    return device_id >> 26;
}
constexpr uint32_t register_stride = 0x400u;

// The six current-control bits of RDRAM_MODE, scattered over bits 6/7, 14/15 and 22/23. They
// hold the current complemented: the boot code writes the complement of the current it wants
// and reads the current back.
constexpr uint32_t current_bits = 0x00C0C0C0u;
uint32_t module_current(uint32_t mode) {
    uint32_t c = mode ^ current_bits; // the current itself, in place
    return ((c >> 6) & 1u) | ((c >> 13) & 2u) | ((c >> 20) & 4u) | ((c >> 4) & 8u) | ((c >> 11) & 16u) |
           ((c >> 18) & 32u);
}
// Below this current a module's data eye is closed: its bytes read as 0. Every current the
// boot code settles on lies above it.
constexpr uint32_t weakest_readable_current = 16;

unsigned module_count() {
    return installed_rdram_bytes() / module_bytes;
}

// What a module reads before the boot code touches it: laid out in order from address 0, at
// full current (MODE 0 reads back every current bit set).
uint32_t power_on_register(unsigned module, unsigned number) {
    switch (number) {
    case rdram_device_type:
        return device_type_2mb;
    case rdram_device_id:
        return (2 * module) << 26;
    case rdram_device_manufacturer:
        return manufacturer_nec;
    default:
        return 0;
    }
}

uint32_t module_register_value(unsigned module, unsigned number) {
    const console_devices_state& devices = machine.devices;
    if (!devices.rdram_modules_touched) return power_on_register(module, number);
    return devices.modules[module].registers[number];
}

// The first module on the chain whose registers sit at this 1 KB step, or -1.
int module_at_register_step(uint32_t step) {
    for (unsigned k = 0; k < module_count(); ++k)
        if (id_unit(module_register_value(k, rdram_device_id)) == step) return static_cast<int>(k);
    return -1;
}

void touch_modules() {
    console_devices_state& devices = machine.devices;
    if (devices.rdram_modules_touched) return;
    for (unsigned k = 0; k < rdram_module_limit; ++k)
        for (unsigned n = 0; n < rdram_module_register_count; ++n)
            devices.modules[k].registers[n] = power_on_register(k, n);
    devices.rdram_modules_touched = 1;
}

// The bus serves memory.rdram directly while every module sits where it did at power-on and
// reads: then the memory is flat.
void update_flat_end() {
    console_devices_state& devices = machine.devices;
    for (unsigned k = 0; k < module_count(); ++k) {
        uint32_t id = module_register_value(k, rdram_device_id);
        if (id_unit(id) != 2 * k ||
            module_current(module_register_value(k, rdram_mode)) < weakest_readable_current) {
            devices.rdram_flat_end = 0;
            return;
        }
    }
    devices.rdram_flat_end = installed_rdram_bytes();
}

// A register write to one module; the device type and maker are read-only.
void write_module_register(unsigned module, unsigned number, uint32_t value) {
    if (number == rdram_device_type || number == rdram_device_manufacturer) return;
    machine.devices.modules[module].registers[number] = value;
    if (module == 0) store_register(memory.rdram_regs, 4 * number, value);
}

uint32_t read_module_register(unsigned module, unsigned number) {
    uint32_t value = module_register_value(module, number);
    return number == rdram_mode ? value ^ current_bits : value;
}

enum ri_offset : uint32_t { ri_rerror = 0x18 };

uint8_t* ri_storage() {
    return memory.ri_regs;
}

// RI_WERROR clears the read errors, of which there are none.
void write_werror(uint32_t) {
    store_register(memory.ri_regs, ri_rerror, 0);
}

// RI_CURRENT_LOAD only makes the RAC sample its current control; RI_SELECT, zero at power-on,
// is what tells the boot code that the memory is still to be set up.
constexpr device_register ri_registers[] = {
    {0x00, "RI_MODE", 0x0000000Fu, nullptr, nullptr},    {0x04, "RI_CONFIG", 0x0000007Fu, nullptr, nullptr},
    {0x08, "RI_CURRENT_LOAD", 0, nullptr, nullptr},      {0x0C, "RI_SELECT", 0x000000FFu, nullptr, nullptr},
    {0x10, "RI_REFRESH", 0x07FFFFFFu, nullptr, nullptr}, {0x14, "RI_LATENCY", 0x0000000Fu, nullptr, nullptr},
    {ri_rerror, "RI_RERROR", 0, nullptr, nullptr},       {0x1C, "RI_WERROR", 0, nullptr, write_werror},
};
static_assert(registers_are_dense(ri_registers));
static_assert(sizeof ri_registers / sizeof ri_registers[0] * 4 == sizeof memory.ri_regs);

} // namespace

const device_block ri_block = {0x04700000u, ri_registers, 8, ri_storage};

int set_console_rdram_megabytes(unsigned megabytes) {
    if (megabytes != 4 && megabytes != 8) return -1;
    configured_megabytes = megabytes;
    return 0;
}

unsigned console_rdram_megabytes() {
    return configured_megabytes;
}

uint32_t installed_rdram_bytes() {
    return machine.devices.rdram_megabytes == 8 ? 4 * module_bytes : 2 * module_bytes;
}

uint8_t* find_rdram_byte(uint32_t physical, bool* readable) {
    const console_devices_state& devices = machine.devices;
    if (!devices.rdram_modules_touched) {
        *readable = true;
        return physical < installed_rdram_bytes() ? memory.rdram + physical : nullptr;
    }
    for (unsigned k = 0; k < module_count(); ++k) {
        const uint32_t* registers = devices.modules[k].registers;
        uint32_t offset = physical - id_unit(registers[rdram_device_id]) * megabyte;
        if (offset >= module_bytes) continue;
        *readable = module_current(registers[rdram_mode]) >= weakest_readable_current;
        return memory.rdram + k * module_bytes + offset;
    }
    *readable = false;
    return nullptr;
}

// The DMA engines drive 24 address bits.
uint8_t read_rdram_for_dma(uint32_t physical) {
    bool readable = false;
    const uint8_t* byte = find_rdram_byte(physical & 0x00FFFFFFu, &readable);
    return byte && readable ? *byte : 0;
}

void write_rdram_for_dma(uint32_t physical, uint8_t value) {
    bool readable = false;
    if (uint8_t* byte = find_rdram_byte(physical & 0x00FFFFFFu, &readable)) {
        *byte = value;
        mark_touched(byte);
    }
}

// Reads of the broadcast space and of steps with no module read 0. Register offsets past the
// ten registers read 0 and take nothing.
uint32_t read_rdram_register(uint32_t physical) {
    uint32_t offset = physical - register_space;
    uint32_t number = (offset & (register_stride - 1)) / 4;
    if (physical >= broadcast_space || number >= rdram_module_register_count) return 0;
    int module = module_at_register_step(offset / register_stride);
    return module < 0 ? 0 : read_module_register(static_cast<unsigned>(module), number);
}

// A write at a step reaches the first module there on the chain: that is how the boot code,
// having moved every module to one step, gives each its own ID in turn.
void write_rdram_register(uint32_t physical, uint32_t value) {
    uint32_t offset = physical - register_space;
    uint32_t number = (offset & (register_stride - 1)) / 4;
    if (number >= rdram_module_register_count) return;
    touch_modules();
    if (physical >= broadcast_space) {
        for (unsigned k = 0; k < module_count(); ++k)
            write_module_register(k, number, value);
    } else {
        int module = module_at_register_step(offset / register_stride);
        if (module >= 0) write_module_register(static_cast<unsigned>(module), number, value);
    }
    update_flat_end();
}

void power_on_rdram() {
    console_devices_state& devices = machine.devices;
    devices.rdram_megabytes = static_cast<uint8_t>(configured_megabytes);
    devices.rdram_modules_touched = 0;
    for (unsigned n = 0; n < rdram_module_register_count; ++n)
        store_register(memory.rdram_regs, 4 * n, power_on_register(0, n));
    for (uint32_t offset = 0; offset < sizeof memory.ri_regs; offset += 4)
        store_register(memory.ri_regs, offset, 0);
    update_flat_end();
}
