// Program entry.
#include "frontend/psx_main.h"

// The exit status is psx_main's result, passed on unchanged.
int main(int argc, char **argv) {
  return psx_main(argc, argv);
}
