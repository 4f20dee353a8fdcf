// The debugger's main loop with its step and go modes.
#pragma once

void debugger_loop();
