// The shard set shared by the recorder and the ".dss" file reader and writer
// (C++ only, inside the execution core).
#ifndef MORV_CORE_DATA_SHARD_SET_H
#define MORV_CORE_DATA_SHARD_SET_H

#include <string>
#include <vector>

#include "core/cpu_state.h"

namespace data_shards {

/* Recorder index space: RAM offsets 0..0x7FFFFF, then the scratchpad. */
constexpr u32 kScratchIndex = 0x800000u;
constexpr u32 kIndexSpace = 0x800400u;
constexpr u32 kSavedRegs = 19; /* r1-r15, r24, r25, HI, LO */

struct Range {
  u32 index, length;
};

struct Shard {
  Shard *next = nullptr;
  u32 key = 0;
  u32 args[4] = {};
  u32 input_crc = 0;
  std::vector<Range> reads;
  std::vector<u8> input;
  std::vector<Range> writes;
  std::vector<u8> output;
  u32 regs[kSavedRegs] = {};
  u64 cycles = 0;
  u64 hits = 0;
};

enum class AddResult { Added, Duplicate, Limit };
/* Takes ownership; the shard is freed unless Added: an equal shard (key,
   arguments, input CRC) is already held, or a limit is reached. */
AddResult set_add(Shard *s);
Shard *set_bucket(u32 key);
u32 set_count(void);
void set_clear(void);

const std::string &directory(void);
/* Writes "<dir>/<KEY>_<CRC>.dss" through a temporary name; nothing when no
   directory is set, the run's disk budget is spent or the file fails. */
void file_write(const Shard &s);
void file_reset_budget(void);

}  // namespace data_shards

#endif
