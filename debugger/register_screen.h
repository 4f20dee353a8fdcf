// The register screen: all registers and the 64-byte code view.
#pragma once

void draw_register_screen();
