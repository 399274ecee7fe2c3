// A seat's install with a prepared retail BIOS dump: the dump chosen in the
// settings and in "bios.cfg", its native module in the install's cache, and
// the toolchain beside the program that prepared it.
#ifndef MORV_TESTS_LAUNCHER_WINDOW_PREPARED_DUMPS_H
#define MORV_TESTS_LAUNCHER_WINDOW_PREPARED_DUMPS_H

#include <cstdint>
#include <string>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"

// Two retail dumps this build knows (a native module is made for each), by
// their CRC-32, and the hand-made module standing for each one's prepared
// build.
struct RetailDump {
  const char *stem;
  uint32_t crc;
  const char *module;
};
constexpr RetailDump kScph1001 = {"SCPH1001", 0x37157331u, FIXTURE_SCPH1001_MODULE};
constexpr RetailDump kScph5552 = {"SCPH5552", 0xD786F0B9u, FIXTURE_SCPH5552_MODULE};

// The install in `dir` chose a dump of `d` and prepared it once.
void choose_prepared_dump(const TempDir &dir, const RetailDump &d);
// The install's game.toml with its text `from` replaced by `to`.
void edit_game_toml(const TempDir &dir, const std::string &from, const std::string &to);
// The seat that played session slot `slot` logged one match on the ports of
// `port_map` (" 0->0 1->2"): its launcher had recognised its prepared dump,
// and the match booted the shipped image, not the dump.
void expect_one_match_on_the_shipped_bios(const Child &seat, int slot, const std::string &port_map);

#endif
