// mirk: a cross-assembler for the SC62015 CPU of the E500 pocket computer.
#include "driver/driver.h"

int main(int argc, char** argv) { return mirk_main(argc, argv); }
