// A text with the length its writer already knows, so that a caller need not count it again.
#pragma once
#include <cstddef>

struct sized_text {
    const char* text; // terminated: text[length] is '\0'
    size_t length;
};
