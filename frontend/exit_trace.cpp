/*
 * Builds the whole JSON text in memory with a printf-style appender, then writes it out in one
 * call. The formatter takes the ring and the counter as arguments, and only the writer reads the
 * live trace globals.
 */
#include "frontend/exit_trace.h"

#include <cstdarg>
#include <cstdio>

namespace {

void add(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string &out, const char *format, ...) {
  char line[256];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  // vsnprintf returns the length it wanted, so a longer piece is cut to the 255 characters that
  // fit, and an error result adds nothing.
  if (n > 0) out.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

}  // namespace

std::string format_exit_trace(const CPUState &cpu, const PsxFnTraceRecord *records, u64 seq) {
  std::string out;
  add(out, "{\n  \"final_pc\": \"0x%08X\",\n  \"final_ra\": \"0x%08X\",\n  \"final_sp\": \"0x%08X\",\n", cpu.pc,
      cpu.gpr[31], cpu.gpr[29]);
  add(out, "  \"fntrace_seq\": %llu,\n  \"tail\": [\n", (unsigned long long)seq);
  // The newest 128 records at most: seq 1000 lists 872 to 999, seq 5 lists 0 to 4, a null ring
  // gives an empty tail.
  const u64 count = records ? (seq < 128 ? seq : 128) : 0;
  for (u64 n = seq - count; n < seq; n++) {
    const PsxFnTraceRecord &r = records[n & (PSX_FNTRACE_RING - 1)];
    add(out,
        "    {\"seq\":%llu,\"frame\":%u,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\","
        "\"a1\":\"0x%08X\"}%s\n",
        (unsigned long long)n, r.frame, r.target, r.ra, r.sp, r.a0, r.a1, n + 1 < seq ? "," : "");
  }
  add(out, "  ],\n  \"stack\": [\n");
  // Sixteen words below sp, aligned down: sp 0x801FFF00 starts the dump at 0x801FFEC0, leaving 24
  // words from sp upwards.
  const u32 base = (cpu.gpr[29] - 64u) & ~3u;
  for (u32 i = 0; i < 40; i++) {
    const u32 addr = base + 4 * i;
    add(out, "    {\"addr\":\"0x%08X\",\"val\":\"0x%08X\"}%s\n", addr, cpu.read_word ? cpu.read_word(addr) : 0u,
        i < 39 ? "," : "");
  }
  out += "  ]\n}\n";
  return out;
}

bool write_exit_trace(const std::filesystem::path &dir, const CPUState &cpu) {
  const std::string text = format_exit_trace(cpu, g_fntrace.ring, g_fntrace.seq);
  FILE *f = std::fopen((dir / "psx_cps_exit_trace.json").c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose flushes, so its result counts too; it is called first so that a short write still
  // closes the file.
  return std::fclose(f) == 0 && ok;
}
