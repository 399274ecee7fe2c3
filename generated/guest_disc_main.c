/* Entry of a test executable that boots a disc: the program's start-up with
   this build's kernel units and one program's units. */
#include "frontend/psx_main.h"

int main(int argc, char **argv) {
  return psx_main(argc, argv);
}
