// Stand-ins until the front end lands: start-up draws nothing and leaves the loop at once.
#include "debugger/debugger_loop.h"
#include "debugger/register_screen.h"

void draw_register_screen() {}
void debugger_loop() {}
