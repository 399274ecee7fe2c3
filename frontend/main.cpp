// Program entry. Until the machine can boot, the program prints its usage.
#include <cstdio>

namespace {

void print_usage(const char *argv0) {
  std::printf(
      "usage: %s [--bios <path>] [--game <game.toml>] [--disc <image>] [--memcard-dir <dir>]\n"
      "          [--renderer software|opengl|vulkan] [--window-title <text>]\n"
      "          [--launcher | --no-launcher] [--headless] [--debug-port <n>]\n",
      argv0);
}

}  // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 8192);
  std::setvbuf(stderr, nullptr, _IOLBF, 8192);
  std::printf("morvathen: main() entered\n");
  print_usage(argc > 0 ? argv[0] : "morvathen");
  return 0;
}
