// Symbols of a 32-bit little-endian ELF file (our guest programs): name to
// value, from every symbol table section.
#ifndef MORV_TOOLS_RUNNER_ELF_SYMBOLS_H
#define MORV_TOOLS_RUNNER_ELF_SYMBOLS_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace runner {

bool elf_symbols_from_bytes(const std::vector<uint8_t> &elf, std::map<std::string, uint32_t> &out, std::string &what);
// False with a sentence naming the file in `error`.
bool read_elf_symbols(const std::filesystem::path &path, std::map<std::string, uint32_t> &out, std::string &error);

}  // namespace runner

#endif
