#include "machine/decode.h"

instruction_fields decoded_instr;
char mnemonic_buffer[mnemonic_buffer_size];
