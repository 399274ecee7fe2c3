// Native BIOS modules: known profiles, the module cache, loading and checking
// a module, and acquiring a backend for a user's dump (cached or built).
#include "core/psx_bios_module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame_counter.h"
#include "core/psx_bios_backend.h"
#include "util/crc32.h"

/* host: native module loading progress and callbacks (configuration of a
   run, no machine state). */
namespace {

// One supported dump: crc identifies it, name is shown to callers and stem goes into the module's
// file name.
struct Profile {
  u32 crc;
  const char *name;
  const char *stem;
};
constexpr Profile kProfiles[] = {
    {0x37157331u, "SCPH-1001", "SCPH1001"},
    {0xD786F0B9u, "SCPH-5552", "SCPH5552"},
};

constexpr u64 kMaxIdentityBytes = 8ull << 20;
constexpr size_t kCachePathMax = 1400; /* at most 1,399 characters */

char s_last[512];
PsxBiosModuleProgress s_progress;
void *s_progress_ctx;
BiosModuleCallbacks s_callbacks; /* modules keep the pointer for the whole run */

// Both size and CRC must match; any size other than 0x80000 (524,288) bytes is refused before the
// table is searched.
const Profile *profile_of(u32 crc, u32 size) {
  if (size != PSX_BIOS_MODULE_ROM_SIZE) return nullptr;
  for (const Profile &p : kProfiles)
    if (p.crc == crc) return &p;
  return nullptr;
}

bool regular_file(const char *path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/* CRC-32 and size of a file; none for an unreadable, empty or over-8 MiB file. */
bool identity_of(const char *path, u32 *crc, u32 *size) {
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  std::vector<u8> bytes;
  u8 chunk[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Tested before the chunk is added, so the buffer never holds more than 8 MiB. A file of
    // exactly 8 MiB still passes.
    if (bytes.size() + n > kMaxIdentityBytes) {
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart. The
  // outputs are written only on success.
  ok = ok && !std::ferror(f) && !bytes.empty();
  std::fclose(f);
  if (!ok) return false;
  *crc = crc32_compute(bytes.data(), bytes.size());
  *size = u32(bytes.size());
  return true;
}

// Lets psx_bios_module_acquire reuse a registered backend instead of opening a module for the same
// dump.
const PsxBiosBackend *registered_for(u32 crc) {
  const u32 n = psx_bios_registry_seeded_count();
  for (u32 i = 0; i < n; i++) {
    const PsxBiosBackend *b = psx_bios_registry_at(i);
    if (b && b->image && b->image->crc32 == crc && b->image->size == PSX_BIOS_MODULE_ROM_SIZE) return b;
  }
  return nullptr;
}

/* Every directory above the file, "/" and "\" both separating. */
bool make_parent_dirs(const char *path) {
  std::string p(path);
  // Starts at 1 so that a leading "/" is not created. For "/a/b/c.so" it makes "/a" and "/a/b";
  // the last component has no separator after it and is left alone.
  for (size_t i = 1; i < p.size(); i++) {
    if (p[i] != '/' && p[i] != '\\') continue;
    const std::string dir = p.substr(0, i);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

/* Loads one module file; expected_crc (when nonzero) is the CRC of the dump
   the module must have been built from. */
const PsxBiosBackend *load_module(const char *path, u32 expected_crc, PsxError *err) {
  if (!regular_file(path)) {
    psx_error_set(err, "module file missing");
    return nullptr;
  }
  PsxError why{};
  void *h = psx_overlay_posix_library_open(path, &why);
  if (!h) {
    psx_error_set(err, "%s", why.text);
    return nullptr;
  }
  auto abi = reinterpret_cast<PsxBiosModuleAbiFn>(psx_overlay_posix_library_symbol(h, "psx_bios_module_abi"));
  auto hash =
      reinterpret_cast<PsxBiosModuleHashFn>(psx_overlay_posix_library_symbol(h, "psx_bios_module_codegen_hash"));
  auto init = reinterpret_cast<PsxBiosModuleInitFn>(psx_overlay_posix_library_symbol(h, "psx_bios_module_init"));
  auto backend =
      reinterpret_cast<PsxBiosModuleBackendFn>(psx_overlay_posix_library_symbol(h, "psx_bios_module_backend"));
  // The chain below runs from cheap to binding: exports, ABI, code hash, init, descriptor, image,
  // tables, registration. init comes after the ABI and hash checks because it receives tables
  // whose layout both sides must agree on. Each failure leaves b null, which is what triggers the
  // close at the end.
  const PsxBiosBackend *b = nullptr;
  if (!abi || !hash || !init || !backend) {
    psx_error_set(err, "not a BIOS module (exports missing)");
  } else if (const u32 a = abi(); a != PSX_BIOS_MODULE_ABI) {
    psx_error_set(err, "ABI tag %08x != host %08x", a, PSX_BIOS_MODULE_ABI);
  } else if (const u32 c = hash(); c != PSX_BIOS_MODULE_CODEGEN_HASH) {
    psx_error_set(err, "codegen hash %08x != host %08x", c, PSX_BIOS_MODULE_CODEGEN_HASH);
  } else {
    psx_bios_module_fill_callbacks(&s_callbacks);
    if (!init(psx_overlay_runtime_callbacks(), &s_callbacks)) {
      psx_error_set(err, "module init refused the callback tables");
    } else if (b = backend(); !b || !b->image || !b->dispatch || !b->dispatch_call) {
      psx_error_set(err, "module descriptor incomplete");
      b = nullptr;
    } else if (expected_crc && (b->image->crc32 != expected_crc || b->image->size != PSX_BIOS_MODULE_ROM_SIZE)) {
      // The message reads fields inside the library, so it has to be formatted before the handle
      // is closed.
      psx_error_set(err, "module was built from another image (CRC %08X, %u bytes)", b->image->crc32, b->image->size);
      b = nullptr;
    } else if (PsxError t{}; !psx_bios_module_check_tables(b, &t)) {
      psx_error_set(err, "kernel tables rejected: %s", t.text);
      b = nullptr;
    } else if (!psx_bios_register(b)) {
      // Registration is the last step, so a module that fails an earlier check never enters the
      // registry.
      psx_error_set(err, "backend registry full");
      b = nullptr;
    }
  }
  // On success the handle stays open for good, since b and its code live inside the library.
  if (!b) {
    psx_overlay_posix_library_close(h);
    return nullptr;
  }
  psx_bios_module_note("loaded %s (%s, CRC %08X)", path, b->image->image_id ? b->image->image_id : "?",
                       b->image->crc32);
  return b;
}

}  // namespace

// Text beyond 511 characters is cut. The arguments must not point into the last message, because
// vsnprintf may not read from the buffer it writes.
extern "C" void psx_bios_module_note(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(s_last, sizeof s_last, fmt, ap);
  va_end(ap);
  std::printf("psx_bios_module: %s\n", s_last);
  std::fflush(stdout);
}

extern "C" void psx_bios_module_progress(const char *text, float fraction) {
  if (s_progress) s_progress(s_progress_ctx, text, fraction);
}

// Points at the shared buffer, so the text changes with the next note. It is empty before the
// first one.
extern "C" const char *psx_bios_module_last_message(void) {
  return s_last;
}

// A null fn turns reporting off; ctx is handed back to fn untouched.
extern "C" void psx_bios_module_set_progress(PsxBiosModuleProgress fn, void *ctx) {
  s_progress = fn;
  s_progress_ctx = ctx;
}

extern "C" const char *psx_bios_module_known_id(u32 crc32, u32 size) {
  const Profile *p = profile_of(crc32, size);
  return p ? p->name : nullptr;
}

extern "C" const char *psx_bios_module_known_stem(u32 crc32, u32 size) {
  const Profile *p = profile_of(crc32, size);
  return p ? p->stem : nullptr;
}

// The probe reports success with 0, unlike psx_bios_toolchain_build, which returns 1.
extern "C" int psx_bios_module_supported(const char *exe_dir) {
  PsxBiosToolchain t;
  return psx_bios_bundled() != nullptr && psx_bios_toolchain_probe(exe_dir, &t) == 0;
}

// ABI, code hash and flavor are part of the directory, so changing one of them makes older modules
// miss. For SCPH-1001 the path ends in "bm1_baa243b3_f0/SCPH1001_37157331.so".
extern "C" int psx_bios_module_cache_path(const char *exe_dir, const char *stem, u32 crc32, char *buf, size_t size) {
  if (!exe_dir || !*exe_dir || !stem || !*stem || !buf || !size) return 0;
  const int n =
      std::snprintf(buf, size, "%s/cache/bios/%s/bm%d_%08x_f%d/%s_%08X.so", exe_dir, psx_native_arch_abi(),
                    int(PSX_BIOS_MODULE_ABI), PSX_BIOS_MODULE_CODEGEN_HASH, PSX_BIOS_MODULE_FLAVOR, stem, crc32);
  // snprintf returns the length it wanted, so n equal to size already means a cut path. The buffer
  // may then hold that cut text, so callers must test the result.
  return n > 0 && size_t(n) < size && size_t(n) < kCachePathMax;
}

// Tells only that a file is there; it is not opened, and psx_bios_module_acquire may still reject
// it.
extern "C" int psx_bios_module_is_cached(const char *bios_path, const char *exe_dir) {
  u32 crc = 0, size = 0;
  if (!identity_of(bios_path, &crc, &size)) return 0;
  const Profile *p = profile_of(crc, size);
  char path[kCachePathMax];
  return p && psx_bios_module_cache_path(exe_dir, p->stem, crc, path, sizeof path) && regular_file(path);
}

extern "C" const PsxBiosBackend *psx_bios_module_load(const char *module_path, PsxError *err) {
  // A CRC of 0 skips the comparison with a dump; all other checks still apply.
  return load_module(module_path, 0, err);
}

extern "C" const PsxBiosBackend *psx_bios_module_acquire(const char *bios_path, const char *exe_dir, int allow_build,
                                                         PsxError *err) {
  if (!psx_bios_bundled()) {
    psx_error_set(err, "no bundled backend (setup host)");
    return nullptr;
  }
  u32 crc = 0, size = 0;
  if (!identity_of(bios_path, &crc, &size)) {
    psx_error_set(err, "cannot read the BIOS file");
    return nullptr;
  }
  const Profile *p = profile_of(crc, size);
  if (!p) {
    psx_error_set(err, "no shipped profile matches this image (size/CRC)");
    return nullptr;
  }
  // A registered backend ends the search here, with neither cache nor toolchain touched.
  if (const PsxBiosBackend *b = registered_for(crc)) return b;
  char path[kCachePathMax];
  if (!psx_bios_module_cache_path(exe_dir, p->stem, crc, path, sizeof path)) {
    psx_error_set(err, "cache path too long");
    return nullptr;
  }
  if (regular_file(path)) {
    PsxError why{};
    if (const PsxBiosBackend *b = load_module(path, crc, &why)) return b;
    // The reason goes to the note rather than to err, because a build may still succeed. The
    // rejected file is removed so that it is not tried again.
    psx_bios_module_note("cached module %s rejected: %s (rebuilding)", path, why.text);
    unlink(path);
  }
  PsxBiosToolchain t;
  // Callers that forbid building leave before the toolchain is probed or a directory is made.
  if (!allow_build) {
    psx_error_set(err, "not built yet");
    return nullptr;
  }
  if (psx_bios_toolchain_probe(exe_dir, &t) != 0) {
    psx_error_set(err, "no overlay toolchain beside the executable (or no compiler)");
    return nullptr;
  }
  if (!make_parent_dirs(path)) {
    psx_error_set(err, "cannot create the cache directory of %s: %s", path, std::strerror(errno));
    return nullptr;
  }
  if (!psx_bios_toolchain_build(&t, bios_path, p->stem, path, err)) return nullptr;
  // The script's exit status alone does not prove that it wrote the module.
  if (!regular_file(path)) {
    psx_error_set(err, "builder reported success but wrote no module");
    return nullptr;
  }
  PsxError why{};
  // A new module passes the same checks as a cached one. If it fails, the file stays, and the next
  // acquire tries it again before removing it.
  if (const PsxBiosBackend *b = load_module(path, crc, &why)) return b;
  psx_error_set(err, "freshly built module rejected: %s", why.text);
  return nullptr;
}

// Functions are stored under one common pointer type, so a module must cast each back to its real
// signature before calling it. The order of assignments is free, but the slots are fixed by the
// struct.
extern "C" void psx_bios_module_fill_callbacks(BiosModuleCallbacks *t) {
  if (!t) return;
  *t = BiosModuleCallbacks{};
  t->size = sizeof(BiosModuleCallbacks);
  t->arith_overflow = reinterpret_cast<PsxModuleEntry>(&psx_arith_overflow);
  t->break_trap = reinterpret_cast<PsxModuleEntry>(&psx_break);
  t->unaligned_access = reinterpret_cast<PsxModuleEntry>(&psx_unaligned_access);
  t->rfe_escape_check = reinterpret_cast<PsxModuleEntry>(&psx_rfe_escape_check);
  t->dirty_ram_dispatch = reinterpret_cast<PsxModuleEntry>(&dirty_ram_dispatch);
  t->dirty_ram_is_dirty = reinterpret_cast<PsxModuleEntry>(&dirty_ram_is_dirty);
  t->dirty_ram_text_native_ok = reinterpret_cast<PsxModuleEntry>(&dirty_ram_text_native_ok);
  t->kernel_bless_dispatchable = reinterpret_cast<PsxModuleEntry>(&psx_kernel_bless_dispatchable);
  t->game_address_in_text = reinterpret_cast<PsxModuleEntry>(&psx_game_address_in_text);
  t->fntrace_is_game_started = reinterpret_cast<PsxModuleEntry>(&fntrace_is_game_started);
  t->fntrace_record = reinterpret_cast<PsxModuleEntry>(&fntrace_record);
  t->debug_server_trace_dispatch = reinterpret_cast<PsxModuleEntry>(&debug_server_trace_dispatch);
  t->debug_server_log_probe = reinterpret_cast<PsxModuleEntry>(&debug_server_log_probe);
  t->segment_miss_record_kind = reinterpret_cast<PsxModuleEntry>(&psx_segment_miss_record_kind);
  // The address of the hook variable, not its value: a module loaded earlier then sees what
  // psx_bios_hle_configure installs or clears later. The slots below likewise point at live
  // variables.
  t->bios_hle_hook = &g_psx_bios_hle_hook;
  t->dispatch_depth = &g_psx_dispatch.depth;
  t->dispatch_static_hits = &g_psx_dispatch.static_hits;
  t->debug_current_func_addr = &g_cpu_where.func_addr;
  t->bail_flattened = &g_psx_dispatch.bail_flattened;
  t->ram_mask = &g_psx_mem.ram_mask;
  t->frame_count = const_cast<u64 *>(psx_machine_frame_counter());
}

// size and reserved share one slot; 14 functions and 7 data pointers make 22, and 22 * 8 = 176.
// With 4-byte pointers the build stops here.
static_assert(sizeof(BiosModuleCallbacks) == 176, "the module callback table is an interface: 22 slots of 8 bytes");
