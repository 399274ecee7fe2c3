/* Entry of a test executable that boots a disc: the program's start-up with
   this build's kernel units and one program's units. The start-up mounts the
   --disc image; this entry binds the memory cards of --memcard-dir before it
   runs. */
#include <string.h>

#include "devices/memcard.h"
#include "frontend/psx_main.h"

int main(int argc, char **argv) {
  for (int i = 1; i + 1 < argc; i++)
    if (strcmp(argv[i], "--memcard-dir") == 0) memcard_init(argv[i + 1]);
  return psx_main(argc, argv);
}
