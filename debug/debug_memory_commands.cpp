// Guest memory and register access through the guest bus.
#include <stdio.h>

#include <string>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_debug_hooks.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_text.h"

// Sends len bytes from addr as one string of hex digits, two to a byte; a request without len
// reads one byte.
void cmd_read_ram(int id, const char *line) {
  uint32_t addr = 0;
  if (!debug_json_get_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
  const uint32_t ram = memory_get_ram_bytes();
  int len = debug_json_get_int(line, "len", 1);
  // The lower clamp must come first. A len of -1 becomes 1 here, whereas cast to unsigned it would
  // pass as a huge number and be cut to the whole RAM size.
  if (len < 1) len = 1;
  if ((uint32_t)len > ram) len = (int)ram;
  std::string hex;
  if (!debug_text_reserve(hex, (size_t)len * 2)) return debug_reply_error(id, "alloc failed");
  hex.resize((size_t)len * 2);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < len; i++) {
    // Each byte is read through the bus on its own, and the address wraps at 32 bits. A byte 0x3A
    // fills its two places with 3 and a.
    const uint32_t b = psx_read_byte(addr + (uint32_t)i) & 0xFF;
    hex[2 * (size_t)i] = kHex[b >> 4];
    hex[2 * (size_t)i + 1] = kHex[b & 15];
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"%s\"}", id, addr, len,
                        hex.c_str());
}

void cmd_write_ram(int id, const char *line) {
  uint32_t addr = 0, val = 0;
  if (!debug_json_get_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
  if (!debug_json_get_hex(line, "val", &val)) return debug_reply_error(id, "missing val");
  // The arguments are checked first, so a malformed request gets its own error even during a
  // match. The guard has already replied when it returns true, so nothing more may be sent.
  if (debug_refuse_in_match(id, "write_ram")) return;
  // One byte is written: a val of 0x1234 stores 0x34.
  psx_host_write_byte(addr, val & 0xFF);
  debug_reply_ok(id);
}

void cmd_mem_words(int id, const char *line) {
  uint32_t addr = 0;
  if (!debug_json_get_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
  const int count = debug_json_get_clamped(line, "count", 16, 1, 256);
  std::string words = "[";
  // The longest item, a comma with a quoted 0x and eight digits, takes 13 characters and the
  // terminator, so 16 bytes are enough.
  char w[16];
  for (int i = 0; i < count; i++) {
    // The step is four bytes from addr as given; the address is not rounded to a word here.
    snprintf(w, sizeof w, "%s\"0x%08X\"", i ? "," : "", psx_read_word(addr + 4u * (uint32_t)i));
    words += w;
  }
  words += "]";
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"words\":%s}", id, addr, words.c_str());
}

void cmd_get_registers(int id, const char *) {
  const CPUState *cpu = debug_cpu_ptr;
  // There is nothing to show until a CPU state has been published through debug_cpu_ptr.
  if (!cpu) return debug_reply_error(id, "no cpu");
  std::string gpr = "[";
  char w[16];
  for (int i = 0; i < 32; i++) {
    snprintf(w, sizeof w, "%s\"0x%08X\"", i ? "," : "", cpu->gpr[i]);
    gpr += w;
  }
  gpr += "]";
  // Coprocessor 0 registers 12, 13 and 14 are the MIPS status, cause and exception PC. The
  // interrupt status and mask come from the interrupt controller, not from the CPU state.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"gpr\":%s,\"hi\":\"0x%08X\",\"lo\":\"0x%08X\","
                        "\"cop0_sr\":\"0x%08X\",\"cop0_cause\":\"0x%08X\",\"cop0_epc\":\"0x%08X\","
                        "\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pc\":\"0x%08X\"}",
                        id, (unsigned long long)debug_server_frame_count(), gpr.c_str(), cpu->hi, cpu->lo,
                        cpu->cop0[12], cpu->cop0[13], cpu->cop0[14], interrupts_get_i_stat(), interrupts_get_i_mask(),
                        cpu->pc);
}
