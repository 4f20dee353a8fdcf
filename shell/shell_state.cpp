#include "shell/shell_state.h"

uint16_t screen_width = 640;
uint16_t screen_height = 480;
int library_ready;
char message_buffer[message_buffer_size];
