// The interpreter fuzzer's pass loop in one translation unit with the definitions of the machine's
// state and of the decode cache, which every pass reads. AddressSanitizer leaves an access
// unchecked where it can prove the access lies within a global, and it can prove that only for
// a global defined in the same unit: built alone, the loop had every read and write of pc, Count,
// the slot flag, the fields and the recorded name checked against the shadow memory, about a
// fifth of each pass. Accesses it cannot prove (a register by its number, memory by its address)
// are checked as before. The machine library's own objects of these two files are then not linked.
#include "fuzz_passes.cpp"
#include "machine/interpreter.cpp"
#include "machine/machine_state.cpp"
