// Whether the console could start a PS-X EXE: its text, BSS and stack inside
// the RAM the machine has, above the kernel's first 64 KiB, and its entry
// point an instruction of the text. The header parser checks the file's own
// consistency; this checks the image against the machine that will run it.
#ifndef MORV_CONFIG_PS1_EXE_FIT_H
#define MORV_CONFIG_PS1_EXE_FIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "config/ps1_exe_parser.h"

namespace Morvathen {

// The RAM of a retail console, and the kernel's part of it: physical
// 0x00000000-0x0000FFFF in every segment.
inline constexpr uint32_t kRetailRamBytes = 0x200000;
inline constexpr uint32_t kKernelRamBytes = 0x10000;

// Throws MorvathenV4::Error, one sentence naming the header field, for an
// image that would overwrite the kernel or cannot run with `ram_bytes` of RAM
// (text over the kernel or past the end of RAM, a text size that is no whole
// number of words, an entry point outside the text or not word-aligned, a
// stack or BSS outside RAM). Otherwise adds a sentence to `warnings` for each
// oddity the console would still run (an uncached load address, a guard
// record whose byte count the text cannot hold).
void check_exe_fits_console(const PS1ExeHeader &header, uint32_t ram_bytes, std::vector<std::string> &warnings);

}  // namespace Morvathen

#endif
