#include <allegro.h>

#include "shell/startup.h"

int main(int argc, char** argv) {
    run_program(argc, argv);
}
END_OF_MAIN()
