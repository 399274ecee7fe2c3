/* Entry of a guest test executable: the program's start-up with this build's
   kernel units, one guest program's units and that program embedded. */
#include "frontend/psx_main.h"

int main(int argc, char **argv) { return psx_main(argc, argv); }
