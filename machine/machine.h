/* The machine: one owner of its start, reset, run and shutdown. It
   initialises every module in one fixed order (and shuts them down in
   reverse), owns the one CPU record, the machine clocks (frame counter, SPU
   sample clock) and the state registry, and reaches the host only through
   the PsxHost record. */
#ifndef MORV_MACHINE_MACHINE_H
#define MORV_MACHINE_MACHINE_H

#include "core/cpu_state.h"
#include "core/frame_counter.h"
#include "core/run_options.h"
#include "machine/host.h"
#include "media/iso_reader_c.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init copies the strings; the EXE bytes must outlive the machine. */
typedef struct PsxMachineConfig {
  const char *bios_path; /* ROM image; its BIOS backend is already active */
  const char *disc_path; /* image to mount, or NULL / "" for an empty drive */
  IsoReaderHandle *disc_reader; /* disc_path already open, handed over (the first power-on mounts it), or NULL */
  const u8 *exe;         /* PS-X EXE mapped at 0x1F400000 for the kernel, or NULL */
  u32 exe_size;
  const char *memcard_dir;        /* folder of card1.mcd / card2.mcd, or NULL: no cards bound */
  const char *memcard_paths[2];   /* a port's own card file, or NULL / "": cardN.mcd in memcard_dir */
  int memcard_ejected[2];         /* non-zero: no card in that port */
  const char *const *disc_roster; /* the game's disc images (used when two or more), or NULL */
  int disc_roster_count;
  int disc_roster_index; /* 1-based selection when no roster entry is named like disc_path */
} PsxMachineConfig;

/* Initialises every module in order with the given host (NULL: no doors)
   and options (NULL: the options in force) and returns the CPU record at the
   reset vector. A disc that does not mount leaves the drive empty, reported
   through the host. A machine already up is shut down first. */
CPUState *psx_machine_init(const PsxMachineConfig *config, const PsxHost *host, const PsxRunOptions *options);
/* Power-on reset of every module with the same configuration, host and
   options: the frame counter, the SPU clock and the audio ring start again. */
void psx_machine_reset(void);
/* Runs the guest until its top-level dispatch ends or the run is stopped. */
void psx_machine_run(void);
/* Stops the run from inside it: the run loop returns at once. */
void psx_machine_stop(void);
void psx_machine_shutdown(void);

CPUState *psx_machine_cpu(void);
/* Clears a CPU record (load-stall slots empty) and binds it to the bus and
   the interrupt controller: the machine's own at power-on, a test's in unit
   tests that stand up only part of the machine. */
void psx_machine_wire_cpu(CPUState *cpu);

/* Machine audio: the SPU clock renders one 44.1 kHz stereo frame per 768
   cycles into this ring whether or not a host drains it; when the host does
   not, the oldest frames are dropped. */
#define PSX_MACHINE_AUDIO_RING_FRAMES 16384
/* Moves up to `max` interleaved stereo frames (2 * max samples), oldest
   first, into `frames`; returns the number moved. */
int psx_machine_audio_read(s16 *frames, int max);
/* Frames waiting in the ring. */
int psx_machine_audio_available(void);
/* Frames dropped unread since init or reset. */
u64 psx_machine_audio_dropped(void);

#ifdef __cplusplus
}
#endif

#endif
