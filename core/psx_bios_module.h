/* Native BIOS modules: a backend for a known retail BIOS dump that this
   program has no compiled-in units for, built once by the outside toolchain
   beside the executable into a shared library, cached and loaded with the
   dynamic loader. */
#ifndef MORV_CORE_PSX_BIOS_MODULE_H
#define MORV_CORE_PSX_BIOS_MODULE_H

#include <stddef.h>

#include "core/psx_error.h"
#include "core/psx_generated.h"
#include "core/psx_overlay_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_BIOS_MODULE_ABI 1u
/* Hash of the generated code this runtime was built with (also in machine-state headers). */
#define PSX_BIOS_MODULE_CODEGEN_HASH 0xBAA243B3u
#define PSX_BIOS_MODULE_FLAVOR 0
#define PSX_BIOS_MODULE_ROM_SIZE 0x80000u

typedef void (*PsxModuleEntry)(void);

/* The entry points a generated BIOS dispatcher needs beyond the overlay
   table; handed to separately compiled code, so the layout is fixed: 8-byte
   slots in this order. */
typedef struct BiosModuleCallbacks {
  u32 size; /* 176 */
  u32 reserved;
  PsxModuleEntry arith_overflow;
  PsxModuleEntry break_trap;
  PsxModuleEntry unaligned_access;
  PsxModuleEntry rfe_escape_check;
  PsxModuleEntry dirty_ram_dispatch;
  PsxModuleEntry dirty_ram_is_dirty;
  PsxModuleEntry dirty_ram_text_native_ok;
  PsxModuleEntry kernel_bless_dispatchable;
  PsxModuleEntry game_address_in_text;
  PsxModuleEntry fntrace_is_game_started;
  PsxModuleEntry fntrace_record;
  PsxModuleEntry debug_server_trace_dispatch;
  PsxModuleEntry debug_server_log_probe;
  PsxModuleEntry segment_miss_record_kind;
  void *bios_hle_hook;
  void *dispatch_depth;
  void *dispatch_static_hits;
  void *debug_current_func_addr;
  void *bail_flattened;
  void *ram_mask;
  void *frame_count;
} BiosModuleCallbacks;

/* What a module exports. */
typedef u32 (*PsxBiosModuleAbiFn)(void);
typedef u32 (*PsxBiosModuleHashFn)(void);
typedef int (*PsxBiosModuleInitFn)(const OverlayRuntimeCallbacks *overlay, const BiosModuleCallbacks *bios);
typedef const PsxBiosBackend *(*PsxBiosModuleBackendFn)(void);

typedef void (*PsxBiosModuleProgress)(void *ctx, const char *text, float fraction);

int psx_bios_module_supported(const char *exe_dir);
const char *psx_bios_module_known_id(u32 crc32, u32 size);
/* File stem of a known profile ("SCPH1001"), else null. */
const char *psx_bios_module_known_stem(u32 crc32, u32 size);
int psx_bios_module_is_cached(const char *bios_path, const char *exe_dir);
int psx_bios_module_cache_path(const char *exe_dir, const char *stem, u32 crc32, char *buf, size_t size);
const PsxBiosBackend *psx_bios_module_acquire(const char *bios_path, const char *exe_dir, int allow_build,
                                              PsxError *err);
const PsxBiosBackend *psx_bios_module_load(const char *module_path, PsxError *err);
void psx_bios_module_fill_callbacks(BiosModuleCallbacks *table);
void psx_bios_module_set_progress(PsxBiosModuleProgress fn, void *ctx);
const char *psx_bios_module_last_message(void);

/* Prints "psx_bios_module: <text>" and keeps it as the last message. */
void psx_bios_module_note(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void psx_bios_module_progress(const char *text, float fraction);

/* 1 when the backend's kernel window fits the ROM and its body and patch
   tables are sorted and inside the window; else 0 with the reason in err. */
int psx_bios_module_check_tables(const PsxBiosBackend *b, PsxError *err);

/* The outside toolchain beside the executable. */
typedef struct PsxBiosToolchain {
  char dir[1100];      /* <exe_dir>/overlay_toolchain */
  char python[1200];   /* dir/python/bin/python3 */
  char script[1200];   /* dir/bios_module_build.py */
  char compiler[1200]; /* full compiler path, or dir/tcc/tcc */
  int use_gcc;         /* 1: "gcc", 0: "tcc" */
} PsxBiosToolchain;

int psx_bios_toolchain_probe(const char *exe_dir, PsxBiosToolchain *out);
/* Runs the build script for one dump; 1 when it exited with status 0, else
   0 with the message in err. */
int psx_bios_toolchain_build(const PsxBiosToolchain *t, const char *bios_path, const char *stem,
                             const char *module_path, PsxError *err);

/* Dynamic-loader wrappers (err gets dlerror's text), and the architecture
   tag of native code cache paths. */
void *psx_overlay_posix_library_open(const char *path, PsxError *err);
void *psx_overlay_posix_library_symbol(void *handle, const char *name);
void psx_overlay_posix_library_close(void *handle);
const char *psx_native_arch_abi(void);

#ifdef __cplusplus
}
#endif

#endif
