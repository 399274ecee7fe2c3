// MDEC: command intake, run-length decode, IDCT, colour output, snapshot.
#include "devices/mdec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/psx_cycles.h"
#include "core/psx_zero.h"
#include "core/state_device.h"
#include "devices/mdec_diag.h"
#include "devices/mdec_kernels.h"
#include "util/psx_log.h"

namespace {

// Words from the register port or the DMA entry points gather in mdec.params until the announced
// count is in; execute_command then runs the whole command in one go. Table commands replace the
// quantiser or IDCT tables, while a decode turns the halfwords into blocks, transforms them
// through s_plan and appends pixels to mdec.output. Reads drain that buffer through output_pos,
// and status_word derives its flags from the same counters. s_plan is computed from idct_table, so
// whatever changes the table has to rebuild the plan before the next decode. Snapshots copy this
// one struct plus the two buffers' contents.
struct MdecState {
  u32 command;
  // Total parameter halfwords the current command takes; 0 when no command is open.
  u32 expected_halfwords;
  u32 input_count;
  // Owned heap buffer that grows and is reused between commands; its capacity counts halfwords,
  // not bytes.
  s16 *params;
  u32 params_capacity;
  u8 *output;
  u32 output_size;
  // Read cursor; output is pending exactly while it is below output_size.
  u32 output_pos;
  u32 output_capacity;
  u8 quant_luma[64];
  u8 quant_chroma[64];
  s16 idct_table[64];
  u8 output_bit15;
  u8 output_signed;
  // 0 is 4-bit mono, 1 is 8-bit mono, 2 is 24-bit colour and 3 is 15-bit colour.
  u8 output_depth;
  u8 current_block;
  u8 busy;
  u8 input_full;
  u8 enable_dma_in;
  u8 enable_dma_out;
  // The status as the guest last read it, not the current one: only mdec_read refreshes it.
  u32 last_status;
  u32 decode_macroblocks;
  u32 decode_blocks;
  // 0 when nothing was decoded, 1 when the input ended between macroblocks, 3 to 7 when it ended
  // inside a colour macroblock (the number tells before which block).
  u32 decode_stop_reason;
  u32 decode_input_pos;
  u32 decode_input_end;
  // Runs on across decodes, while the two counters below it restart with each decode.
  u32 dma_in_words;
  u32 dma_out_words;
  u32 dma_read_underflows;
};

// Negative on purpose: cast to u64 it lies far beyond any real cycle count, so
// mdec_recently_active answers 0, and mdec_color_age_cycles tests for a value below zero.
constexpr s64 kNoColourDecode = -1000;
/* Snapshot age meaning "no colour decode happened", so a loaded state never
   looks like a movie that just played. */
constexpr u64 kAgeNone = ~u64(0);
constexpr u32 kMaxSnapshotParams = 0x400000;
constexpr u32 kMaxSnapshotOutput = 0x800000;
constexpr u32 kMaxExpectedHalfwords = 2 * 0xFFFF; /* a decode of 0xFFFF words */
constexpr u32 kEventRing = MDEC_DEBUG_EVENT_RING;

MdecState mdec;
// Derived from mdec.idct_table. A reset may leave it alone only because the table survives the
// reset too.
MdecIdctPlan s_plan;
u32 g_mdec_decode_count;
s64 mdec_last_color_decode_cycle = kNoColourDecode;
MdecEvent mdec_trace[kEventRing];
u64 mdec_trace_seq;

/* The IDCT takes coefficients transposed (row = horizontal frequency): the
   block index of raster position x + 8y is 8x + y. */
constexpr u8 transposed(u32 raster) { return u8((raster % 8) * 8 + raster / 8); }

/* zigzag position k -> block index: the JPEG order with rows and columns exchanged. */
constexpr u8 kJpegZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
struct ZigzagTable {
  u8 v[64];
  constexpr ZigzagTable() : v() {
    for (int k = 0; k < 64; ++k) v[k] = transposed(kJpegZigzag[k]);
  }
};
// Example: position 3 is raster 16 in the JPEG order (column 0, row 2), which becomes block index
// 2.
constexpr ZigzagTable zigzag_to_linear;

bool output_pending() { return mdec.output_pos < mdec.output_size; }
// True only while a command is open and still short of parameters; this decides whether the next
// word is data or a new command.
bool params_to_come() { return mdec.busy && mdec.input_count < mdec.expected_halfwords; }

/* Capacity growth: `first` when empty, then doubling until `need` fits. */
bool grow(void **buf, u32 *cap, u32 need, u32 first, u32 elem) {
  // Capacities count elements, and the buffer never shrinks. For example, need 300 with first 256
  // gives 512.
  if (*cap >= need) return true;
  u64 n = *cap ? *cap : first;
  while (n < need) n *= 2;
  // The doubling runs in 64 bits so that it cannot wrap; a capacity that does not fit the u32
  // field is refused.
  if (n > 0xFFFFFFFFu) return false;
  void *p = std::realloc(*buf, size_t(n) * elem);
  // On failure the old buffer and capacity stay valid, since both are updated only after realloc
  // succeeds.
  if (!p) return false;
  *buf = p;
  *cap = u32(n);
  return true;
}

bool grow_params(u32 need) {
  return grow(reinterpret_cast<void **>(&mdec.params), &mdec.params_capacity, need, 256, sizeof(s16));
}
bool grow_output(u32 need) {
  return grow(reinterpret_cast<void **>(&mdec.output), &mdec.output_capacity, need, 4096, 1);
}

u32 status_word() {
  const bool pending = output_pending();
  const bool to_come = params_to_come();
  // The low half holds the parameter words still due minus one, and FFFFh when none are due. With
  // 64 halfwords expected it reads 31 at the start, 30 after one word and 0 before the last.
  u32 s = to_come ? ((mdec.expected_halfwords - mdec.input_count + 1) / 2 - 1) & 0xFFFF : 0xFFFF;
  s |= u32(mdec.current_block & 7) << 16;
  s |= u32(mdec.output_bit15 & 1) << 23 | u32(mdec.output_signed & 1) << 24 | u32(mdec.output_depth & 3) << 25;
  // Bits 27 and 28 are the DMA requests for output and input. Input is requested only with the
  // output drained, and then either for a new command or for parameters still due.
  if (pending && mdec.enable_dma_out) s |= 1u << 27;
  if (!pending && mdec.enable_dma_in && (!mdec.busy || to_come)) s |= 1u << 28;
  if (mdec.busy) s |= 1u << 29;
  if (pending || (mdec.busy && !to_come)) s |= 1u << 30;
  if (!pending) s |= 1u << 31;
  return s;
}

// Sign-extends the low 10 bits, so 3FFh is -1 and 200h is -512; the shift discards the run or
// scale bits above them.
inline s32 sext10(u32 v) { return s32(v << 22) >> 22; }
inline s32 clamp_coef(s32 v) { return v < -0x400 ? -0x400 : v > 0x3FF ? 0x3FF : v; }

/* Coefficient of level e at run-length position k of a block with quant
   scale qs: without a scale 2e; the DC e x q[0]; an AC (e x q[k] x qs + 4) / 8,
   rounded down. */
inline s32 coefficient(s32 e, u32 k, const u8 *q, s32 qs) {
  if (qs == 0) return clamp_coef(2 * e);
  if (k == 0) return clamp_coef(e * q[0]);
  return clamp_coef((e * s32(q[k]) * qs + 4) >> 3);
}

/* Block index of run-length position k: zig-zag order with a quant scale,
   raster order without one. */
inline u8 coefficient_index(u32 k, s32 qs) { return qs ? zigzag_to_linear.v[k] : transposed(k); }

/* One 8x8 block from the run-length halfwords at p, transformed to samples. */
void decode_rle_block(s16 *block, const u8 *q, u32 &p, u32 end) {
  // Positions the run-length code jumps over are never written, so the block must start out zero.
  // The caller guarantees p < end.
  std::memset(block, 0, 64 * sizeof(s16));
  ++mdec.decode_blocks;
  const u16 *in = reinterpret_cast<const u16 *>(mdec.params);
  while (p + 1 < end && in[p] == 0xFE00) ++p;
  // The first halfword carries the quant scale in its top 6 bits and the DC level in the low 10.
  // The skip loop above stops one short of the end so that this read stays in range.
  const u32 d = in[p++];
  const s32 qs = s32(d >> 10);
  block[0] = s16(coefficient(sext10(d), 0, q, qs));
  u32 k = 0;
  // Filling position 63 ends the block without an end code; an FE00h that follows is then taken as
  // padding before the next block.
  while (p < end && k != 63) {
    const u32 h = in[p++];
    if (h == 0xFE00) break;
    // The top 6 bits count the zero positions to skip. Example: 0805h at k = 0 has run 2 and level
    // 5, so k becomes 3; with q[3] = 16 and scale 2 the coefficient is (5 x 16 x 2 + 4) >> 3 = 20,
    // stored at index 2.
    k += (h >> 10) + 1;
    // A run past the last position ends the block; its halfword is consumed but its level is
    // dropped.
    if (k > 63) break;
    block[coefficient_index(k, qs)] = s16(coefficient(sext10(h), k, q, qs));
  }
  mdec_idct_fast(&s_plan, block);
}

/* Appends `bytes` fresh bytes of output; null when the buffer cannot grow. */
u8 *append(u32 bytes) {
  // Growth may move the buffer, so a pointer from an earlier append is invalid after this call.
  if (!grow_output(mdec.output_size + bytes)) return nullptr;
  u8 *dst = mdec.output + mdec.output_size;
  mdec.output_size += bytes;
  return dst;
}

// Writes one 16x16 macroblock in row order. Each chroma sample covers 2x2 pixels, and y[0] to y[3]
// are the top left, top right, bottom left and bottom right luma blocks.
void emit_macroblock(const s16 *cr, const s16 *cb, const s16 *y[4]) {
  const bool signed_out = mdec.output_signed & 1;
  if ((mdec.output_depth & 3) == 2) {
    // 16 x 16 pixels at 3 bytes each. When memory runs out the macroblock is left out of the
    // output, though the caller still counts it.
    u8 *dst = append(768);
    if (!dst) return;
    for (int row = 0; row < 16; ++row)
      for (int half = 0; half < 2; ++half) {
        const s16 *ys = y[(row / 8) * 2 + half] + 8 * (row % 8);
        // Each half row of 8 pixels uses 4 chroma samples, so the right half starts 4 samples in.
        // Row 9, right half, takes y[3] row 1 and chroma row 4 from column 4.
        const s16 *cbs = cb + 8 * (row / 2) + 4 * half;
        const s16 *crs = cr + 8 * (row / 2) + 4 * half;
        mdec_encode_row24_sse2(ys, cbs, crs, signed_out, dst + (row * 16 + half * 8) * 3);
      }
    return;
  }
  u8 *dst = append(512);
  if (!dst) return;
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      const s32 yv = y[(row / 8) * 2 + col / 8][8 * (row % 8) + col % 8];
      const int ci = 8 * (row / 2) + col / 2;
      u8 rgb[3];
      // The bytes are made unsigned here even for signed output; mdec_rgb15 flips the sign bits
      // after rounding to 5 bits.
      mdec_emit_rgb_pixel(yv, cb[ci], cr[ci], 0, rgb);
      const u16 px = mdec_rgb15(rgb, mdec.output_bit15 & 1, signed_out);
      dst[(row * 16 + col) * 2] = u8(px);
      dst[(row * 16 + col) * 2 + 1] = u8(px >> 8);
    }
}

/* Skips the FE00h padding before a block; false when no block follows. */
bool skip_padding(u32 &p, u32 end) {
  const u16 *in = reinterpret_cast<const u16 *>(mdec.params);
  while (p < end && in[p] == 0xFE00) ++p;
  return p < end;
}

/* One sample of a monochrome block as an output byte. */
inline u8 mono_byte(s16 sample) {
  // Samples run from -128 to 127. Flipping the top bit maps them to 0 to 255 for unsigned output,
  // and signed output keeps the two's complement byte.
  return u8(sample) ^ ((mdec.output_signed & 1) ? 0 : 0x80);
}
/* 8-bit output: one byte per pixel in row order. */
void emit_mono8(const s16 *block) {
  if (u8 *dst = append(64))
    for (int i = 0; i < 64; ++i) dst[i] = mono_byte(block[i]);
}
/* 4-bit output: each byte's top nibble, two pixels a byte, the first in the low nibble. */
void emit_mono4(const s16 *block) {
  if (u8 *dst = append(32))
    for (int i = 0; i < 32; ++i) dst[i] = u8(mono_byte(block[2 * i]) >> 4 | (mono_byte(block[2 * i + 1]) & 0xF0));
}

void execute_decode() {
  // Output that was not yet drained is discarded, and the buffer is refilled from its start.
  mdec.output_size = mdec.output_pos = 0;
  mdec.decode_macroblocks = mdec.decode_blocks = mdec.decode_stop_reason = mdec.decode_input_pos = 0;
  mdec.dma_out_words = mdec.dma_read_underflows = 0;
  mdec.decode_input_end = mdec.input_count;
  ++g_mdec_decode_count;
  const u32 end = mdec.input_count;
  u32 p = 0;
  alignas(16) s16 blocks[6][64];
  // Depths 0 and 1 are monochrome: each block is a picture unit of its own and uses the luma table
  // alone. This path leaves the colour decode time untouched.
  if ((mdec.output_depth & 3) < 2) {
    const bool four = (mdec.output_depth & 3) == 0;
    while (skip_padding(p, end)) {
      decode_rle_block(blocks[0], mdec.quant_luma, p, end);
      if (four)
        emit_mono4(blocks[0]);
      else
        emit_mono8(blocks[0]);
      ++mdec.decode_macroblocks;
    }
    mdec.decode_stop_reason = 1;
    mdec.decode_input_pos = p;
    return;
  }
  // Colour input comes as Cr, Cb, then four luma blocks; the first two use the chroma table.
  while (skip_padding(p, end)) {
    decode_rle_block(blocks[0], mdec.quant_chroma, p, end);  // Cr
    u32 stop = 0;
    for (u32 b = 1; b < 6; ++b) {
      // The input may run out between blocks. An incomplete macroblock emits no pixels, although
      // its finished blocks stay counted in decode_blocks.
      if (p >= end) {
        stop = b + 2;  // 3 before Cb ... 7 before Y4
        break;
      }
      decode_rle_block(blocks[b], b == 1 ? mdec.quant_chroma : mdec.quant_luma, p, end);
    }
    if (stop) {
      mdec.decode_stop_reason = stop;
      break;
    }
    const s16 *y[4] = {blocks[2], blocks[3], blocks[4], blocks[5]};
    emit_macroblock(blocks[0], blocks[1], y);
    ++mdec.decode_macroblocks;
    mdec.decode_stop_reason = 1;
  }
  mdec.decode_input_pos = p;
  // Stamped for every colour decode command, even one that ended early; the movie predicates
  // measure from here.
  mdec_last_color_decode_cycle = s64(psx_cycle_count);
}

void execute_command() {
  const u32 cmd = mdec.command >> 29;
  const u8 *bytes = reinterpret_cast<const u8 *>(mdec.params);  // halfwords, low byte first
  if (cmd == 2) {
    std::memcpy(mdec.quant_luma, bytes, 64);
    // Without bit 0 only 64 bytes arrive, and both tables take the same values.
    std::memcpy(mdec.quant_chroma, (mdec.command & 1) ? bytes + 64 : bytes, 64);
  } else if (cmd == 3) {
    // The table is stored transposed, for example parameter 1 goes to entry 8, and the shift drops
    // the low 3 bits to leave 13-bit entries.
    for (int n = 0; n < 64; ++n) mdec.idct_table[8 * (n % 8) + n / 8] = s16(mdec.params[n] >> 3);
    // The fast IDCT reads only the plan, so without this call blocks would still be transformed
    // with the previous table.
    mdec_idct_plan(&s_plan, mdec.idct_table);
  } else if (cmd == 1) {
    execute_decode();
  }
  // Cleared only after the command has run, because execute_decode takes its input length from
  // input_count.
  mdec.expected_halfwords = mdec.input_count = 0;
  mdec.busy = mdec.input_full = 0;
}

void drop_command() {
  mdec.expected_halfwords = mdec.input_count = 0;
  mdec.busy = 0;
}

void begin_command(u32 word) {
  mdec.command = word;
  // The output format bits are latched from every command word, even one that turns out to take no
  // parameters.
  mdec.output_bit15 = (word >> 25) & 1;
  mdec.output_signed = (word >> 26) & 1;
  mdec.output_depth = (word >> 27) & 3;
  mdec.current_block = 4;
  mdec.busy = 1;
  mdec.input_full = 0;
  mdec.input_count = 0;
  switch (word >> 29) {
    // The count is in words and each holds two halfwords, so a decode takes at most 131070 of
    // them.
    case 1: mdec.expected_halfwords = 2 * (word & 0xFFFF); break;
    case 2: mdec.expected_halfwords = (word & 1) ? 64 : 32; break;
    case 3: mdec.expected_halfwords = 64; break;
    default: mdec.expected_halfwords = 0; break;
  }
  // A command without parameters closes at once, so the next word is again read as a command. Room
  // for all parameters is made here because take_param_word does not check the capacity.
  if (mdec.expected_halfwords == 0 || !grow_params(mdec.expected_halfwords)) drop_command();
}

/* Stores one parameter word (low halfword, then the high one if still expected). */
inline void take_param_word(u32 word) {
  // The caller must have checked that at least one halfword is still expected.
  mdec.params[mdec.input_count++] = s16(word);
  if (mdec.input_count < mdec.expected_halfwords) mdec.params[mdec.input_count++] = s16(word >> 16);
}

void write_data(u32 word) {
  if (params_to_come()) {
    take_param_word(word);
    // The word that completes the parameters also runs the command, so its output is ready when
    // this write returns.
    if (mdec.input_count >= mdec.expected_halfwords) execute_command();
    return;
  }
  begin_command(word);
}

void control_write(u32 value) {
  if (value & 0x80000000u) {
    // A reset drops the open command, the pending output and the counters. The buffers are carried
    // over so they are neither leaked nor allocated again, and the three tables are kept as well.
    MdecState keep = mdec;
    std::memset(&mdec, 0, sizeof mdec);
    mdec.params = keep.params;
    mdec.params_capacity = keep.params_capacity;
    mdec.output = keep.output;
    mdec.output_capacity = keep.output_capacity;
    std::memcpy(mdec.quant_luma, keep.quant_luma, 64);
    std::memcpy(mdec.quant_chroma, keep.quant_chroma, 64);
    std::memcpy(mdec.idct_table, keep.idct_table, sizeof mdec.idct_table);
    mdec.output_depth = 3;
    mdec.current_block = 4;
  }
  // Applied after the reset, so one write can both reset the unit and set its DMA enables.
  mdec.enable_dma_out = (value >> 29) & 1;
  mdec.enable_dma_in = (value >> 30) & 1;
}

u32 read_output_word() {
  ++mdec.dma_out_words;
  // Reading with nothing pending returns 0 and counts an underflow; the cursor does not move.
  if (!output_pending()) {
    ++mdec.dma_read_underflows;
    return 0;
  }
  u32 w = 0;
  const u32 left = mdec.output_size - mdec.output_pos;
  const u32 n = left < 4 ? left : 4;
  // Bytes are packed low first; if fewer than 4 remain, the upper bytes of the word are zero.
  for (u32 i = 0; i < n; ++i) w |= u32(mdec.output[mdec.output_pos + i]) << (8 * i);
  mdec.output_pos += n;
  // Rewinding on the last byte ends the pending state, which lets new input in again.
  if (mdec.output_pos >= mdec.output_size) mdec.output_size = mdec.output_pos = 0;
  return w;
}

[[noreturn]] void self_test_failed(const char *what) {
  psx_log(PSX_LOG_ERROR, "morvathen: MDEC self-test failed: %s differs from its definition\n", what);
  std::abort();
}

u32 lcg(u32 &state) { return state = state * 1664525u + 1013904223u; }

// Compares the vector kernels with their plain definitions bit for bit and aborts on the first
// difference. It uses the live table, plan and output format, so it belongs in initialisation,
// before any guest command.
void self_test() {
  // Entries are multiples of 256 from -1024 to 1024, and the table is not symmetric, so exchanging
  // rows and columns would change the result.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) mdec.idct_table[8 * r + c] = s16(256 * (((c - r + 9) % 9) - 4));
  mdec_idct_plan(&s_plan, mdec.idct_table);
  u32 state = 0xC0FFEE;
  for (int i = 0; i < 512; ++i) {
    alignas(16) s16 a[64], b[64];
    for (int k = 0; k < 64; ++k) {
      const u32 draw = lcg(state);
      // The first 8 blocks hold only a DC value (0, 100 ... 700) to exercise the DC shortcut; the
      // rest hold values from the whole s16 range.
      a[k] = i < 8 ? s16(k == 0 ? 100 * i : 0) : s16(s32(draw >> 16) - 32768);
    }
    std::memcpy(b, a, sizeof a);
    if (i < 8) mdec_idct_block_dc_only(mdec.idct_table, a);
    else mdec_idct_reference(mdec.idct_table, a);
    mdec_idct_fast(&s_plan, b);
    if (std::memcmp(a, b, sizeof a) != 0) self_test_failed("the vector IDCT");
  }
  // Puts the table back to zero and the plan with it, so no test values remain for the guest.
  std::memset(mdec.idct_table, 0, sizeof mdec.idct_table);
  mdec_idct_plan(&s_plan, mdec.idct_table);

  state = 0xBADC0DEE;
  // 256 rows with unsigned output, then 64 with signed output.
  for (int row = 0; row < 256 + 64; ++row) {
    const int is_signed = row >= 256;
    alignas(16) s16 y[8], cb[4], cr[4];
    for (int k = 0; k < 8; ++k) y[k] = s16(s32(lcg(state) % 255) - 128);
    for (int k = 0; k < 4; ++k) cb[k] = s16(s32(lcg(state) % 255) - 128);
    for (int k = 0; k < 4; ++k) cr[k] = s16(s32(lcg(state) % 255) - 128);
    u8 fast[24], plain[24];
    mdec_encode_row24_sse2(y, cb, cr, is_signed, fast);
    for (int k = 0; k < 8; ++k) mdec_emit_rgb_pixel(y[k], cb[k / 2], cr[k / 2], is_signed, plain + 3 * k);
    if (std::memcmp(fast, plain, sizeof fast) != 0) self_test_failed("the 24-bit row converter");
  }
  mdec.output_signed = 0;
  mdec.output_depth = 3;
}

/* Every field of a snapshot blob, decoded before anything is applied. */
/* State (machine-state section 15, version 1), little-endian: the version
   word, the fixed fields of visit_fixed (340 bytes with it), then
   `input_count` parameter halfwords and `output_size` output bytes.

   state: MdecState (command intake, tables, output buffer and cursor, the
   decode counters the status and debug views report) and the age of the
   last colour decode; derived: the IDCT plan, rebuilt from the table;
   diagnostics: g_mdec_decode_count and the event ring, never saved. */
struct MdecImage {
  MdecState fixed; /* buffers and capacities stay the live ones */
  u64 age;
};

// The order of these calls is the blob's layout, so it cannot change without a new version. The
// sum is 12 words (48), the reserved 8, 8 flag bytes, 128 quantiser bytes, 128 table bytes, two
// lengths (8) and the age (8): 336, plus the version word.
void visit_fixed(PsxStateVisitor *v, MdecImage &im) {
  MdecState &f = im.fixed;
  psx_state_u32(v, &f.command);
  psx_state_u32(v, &f.expected_halfwords);
  psx_state_u32(v, &f.last_status);
  psx_state_u32(v, &f.decode_macroblocks);
  psx_state_u32(v, &f.decode_blocks);
  psx_state_u32(v, &f.decode_stop_reason);
  psx_state_u32(v, &f.decode_input_pos);
  psx_state_u32(v, &f.decode_input_end);
  psx_state_u32(v, &f.dma_in_words);
  psx_state_u32(v, &f.dma_out_words);
  psx_state_u32(v, &f.dma_read_underflows);
  psx_state_u32(v, &f.output_pos);
  u64 reserved = 0;
  psx_state_u64(v, &reserved);
  psx_state_u8(v, &f.output_bit15);
  psx_state_u8(v, &f.output_signed);
  psx_state_u8(v, &f.output_depth);
  psx_state_u8(v, &f.current_block);
  psx_state_u8(v, &f.busy);
  psx_state_u8(v, &f.input_full);
  psx_state_u8(v, &f.enable_dma_in);
  psx_state_u8(v, &f.enable_dma_out);
  psx_state_bytes(v, f.quant_luma, 64);
  psx_state_bytes(v, f.quant_chroma, 64);
  psx_state_s16_array(v, f.idct_table, sizeof f.idct_table / sizeof f.idct_table[0]);
  psx_state_u32_below(v, &f.input_count, kMaxSnapshotParams + 1, "parameter halfwords");
  psx_state_u32_below(v, &f.output_size, kMaxSnapshotOutput + 1, "output bytes");
  psx_state_u64(v, &im.age);
}

/* Fields the decoder later uses as sizes and indices. */
void check_fixed(PsxStateVisitor *v, const MdecImage &im) {
  const MdecState &f = im.fixed;
  if (f.output_size < f.output_pos) return psx_state_fail(v, "output cursor beyond the output");
  if (f.output_depth > 3) return psx_state_fail(v, "output depth out of range");
  if (f.expected_halfwords > kMaxExpectedHalfwords) return psx_state_fail(v, "command length out of range");
  // Checked only while a command is open; equal counts pass.
  if (f.busy && f.input_count > f.expected_halfwords)
    return psx_state_fail(v, "more parameters than the command takes");
}

// Stored as a distance from now rather than an absolute cycle, so it still makes sense when the
// cycle counter differs at load time.
u64 colour_decode_age() {
  const u64 now = psx_cycle_count;
  if (mdec_last_color_decode_cycle == kNoColourDecode) return kAgeNone;
  if (u64(mdec_last_color_decode_cycle) > now) return 1000;
  return now - u64(mdec_last_color_decode_cycle);
}

void restore_colour_decode_age(u64 age) {
  if (age == kAgeNone) {
    mdec_last_color_decode_cycle = kNoColourDecode;
    return;
  }
  // The cap keeps the arithmetic well inside s64. With now = 2000, an age of 500 gives cycle 1500,
  // and an age of 2000 or more gives cycle 0.
  if (age > (u64(1) << 40)) age = u64(1) << 40;
  const u64 now = psx_cycle_count;
  mdec_last_color_decode_cycle = age < now ? s64(now - age) : 0;
}

void visit_state(PsxStateVisitor *v) {
  // The image starts as a copy of the live state, which is what gets saved; on a load the visitor
  // overwrites the fields in it and leaves the live state alone until the commit.
  MdecImage im{mdec, psx_state_reading(v) ? 0 : colour_decode_age()};
  const bool commit = psx_state_staged(v, im, visit_fixed, check_fixed);
  if (!v->ok) return;
  const u32 n = im.fixed.input_count, m = im.fixed.output_size;
  if (commit) {
    // Room for the restored halfwords and for the rest of a half-received command.
    const u32 need_params = n > im.fixed.expected_halfwords ? n : im.fixed.expected_halfwords;
    // Both buffers are grown before any live field is replaced, so running out of memory leaves
    // the registers and tables as they were. At least one element is requested, which keeps the
    // pointers non-null.
    if (!grow_params(need_params ? need_params : 1) || !grow_output(m ? m : 1))
      return psx_state_fail(v, "no memory for the MDEC buffers");
    MdecState &f = im.fixed;
    // The image copied these pointers before the growth above, which may have moved the buffers;
    // without the refresh the assignment below would bring back stale ones.
    f.params = mdec.params;
    f.params_capacity = mdec.params_capacity;
    f.output = mdec.output;
    f.output_capacity = mdec.output_capacity;
    mdec = f;
    restore_colour_decode_age(im.age);
  }
  // CHECK only steps over the variable parts.
  const bool into_live = !psx_state_reading(v) || commit;
  for (u32 i = 0; i < n && v->ok; ++i) {
    // Saving sends the live halfword, a load replaces it, and a check-only pass reads into a
    // throwaway zero.
    s16 word = into_live && mdec.params ? mdec.params[i] : 0;
    psx_state_s16(v, &word);
    if (commit) mdec.params[i] = word;
  }
  psx_state_bytes(v, into_live ? mdec.output : nullptr, m);
}

void after_restore() {
  mdec_idct_plan(&s_plan, mdec.idct_table);
}

const PsxStateSection kSection = {PSX_STATE_ID_MDEC, "MDEC", 1, 1, visit_state, after_restore};

}  // namespace

extern "C" {

void mdec_init(void) {
  // Frees the buffers of an earlier run before the clear wipes the pointers; on the first call
  // both are null, which free accepts.
  std::free(mdec.params);
  std::free(mdec.output);
  std::memset(&mdec, 0, sizeof mdec);
  mdec_debug_clear();
  mdec_last_color_decode_cycle = kNoColourDecode;
  // Quantiser entries of 1 stay in force until the guest sends tables of its own.
  std::memset(mdec.quant_luma, 1, 64);
  std::memset(mdec.quant_chroma, 1, 64);
  mdec.output_depth = 3;
  mdec.current_block = 4;
  self_test();
  psx_state_register(&kSection);
}

u32 mdec_read(u32 address) {
  // The low three address bits select the port: offset 0 drains output just as DMA does, any other
  // offset reads the status.
  if ((address & 7) == 0) return mdec_dma_read_word();
  return mdec.last_status = status_word();
}

void mdec_write(u32 address, u32 value) {
  if ((address & 7) == 0) write_data(value);
  else control_write(value);
}

// Input is held back until the output is drained, because the next decode would discard what is
// left.
int mdec_dma_write_ready(void) {
  if (output_pending()) return 0;
  return !mdec.busy || params_to_come();
}

void mdec_dma_write_word(u32 word) { write_data(word); }

// Returns the number of words taken, which is below count when a decode in the run produced
// output. The caller offers the rest again after draining.
u32 mdec_dma_write_words(const u32 *src, u32 count) {
  u32 taken = 0;
  while (taken < count && !output_pending()) {
    if (!params_to_come()) {
      write_data(src[taken++]);
      continue;
    }
    // Rounded up to whole words and capped by what the run still holds, so the inner loop cannot
    // store beyond the expected count. A fresh table command with 64 halfwords takes 32 words.
    const u32 words_expected = (mdec.expected_halfwords - mdec.input_count + 1) / 2;
    u32 n = count - taken < words_expected ? count - taken : words_expected;
    while (n--) take_param_word(src[taken++]);
    if (mdec.input_count >= mdec.expected_halfwords) execute_command();
  }
  return taken;
}

int mdec_dma_read_ready(void) { return output_pending(); }

u32 mdec_dma_read_word(void) { return read_output_word(); }

u32 mdec_dma_read_words(u32 *dst, u32 count) {
  u32 given = 0;
  while (given < count && output_pending()) dst[given++] = read_output_word();
  return given;
}

void mdec_debug_dma_in_start(void) {}
// The one transfer note with an effect: it adds to a running total, which a control reset clears.
void mdec_debug_dma_in_end(u32, u32 words) { mdec.dma_in_words += words; }
void mdec_debug_dma_out_start(void) {}
void mdec_debug_dma_out_end(void) {}

u32 mdec_get_decode_count(void) { return g_mdec_decode_count; }

int mdec_recently_active(u32 frames) {
  const u64 now = psx_cycle_count;
  const u64 last = u64(mdec_last_color_decode_cycle);
  // Also catches the no-decode marker, which is huge as u64, and a stamp later than the current
  // cycle.
  if (now < last) return 0;
  // With frames = 2 the window is 2 x 338688 + 169344 = 846720 cycles, its end included.
  return now - last <= u64(frames) * 338688u + 169344u;
}

s64 mdec_color_age_cycles(void) {
  const u64 now = psx_cycle_count;
  // -1 stands for no colour decode, or for one stamped later than now.
  if (mdec_last_color_decode_cycle < 0 || u64(mdec_last_color_decode_cycle) > now) return -1;
  return s64(now - u64(mdec_last_color_decode_cycle));
}

u32 mdec_snapshot_bytes(void) {
  const size_t n = psx_state_section_size(&kSection);
  return n > 0xFFFFFFFFu ? 0 : u32(n);
}

void mdec_snapshot_write(u8 *buffer) {
  psx_state_device_write(&kSection, buffer);
}

int mdec_snapshot_validate(const u8 *buffer, size_t length, PsxError *err) {
  return psx_state_device_validate(&kSection, buffer, length, err);
}

int mdec_snapshot_read(const u8 *buffer, size_t length) {
  return psx_state_device_read(&kSection, buffer, length);
}

void mdec_debug_get_state(MdecDebugState *o) {
  if (!o) return;
  *o = MdecDebugState{mdec.command,        mdec.expected_halfwords, mdec.input_count,
                      mdec.output_size,    mdec.output_pos,         mdec.output_depth,
                      mdec.output_signed,  mdec.output_bit15,       mdec.busy,
                      mdec.input_full,     mdec.enable_dma_in,      mdec.enable_dma_out,
                      mdec.last_status,    mdec.decode_macroblocks, mdec.decode_blocks,
                      mdec.decode_stop_reason, mdec.decode_input_pos, mdec.decode_input_end,
                      mdec.dma_in_words,   mdec.dma_out_words,      mdec.dma_read_underflows};
}

u64 mdec_debug_get_event_total(void) { return mdec_trace_seq; }

// Copies the events with seq_lo <= number < seq_hi, oldest first, as far as the ring still holds
// them and max allows.
u32 mdec_debug_copy_events(u64 seq_lo, u64 seq_hi, MdecEvent *records, u32 max) {
  if (!records || max == 0) return 0;
  const u64 total = mdec_trace_seq;
  // With a total of 5000 the ring reaches back to event 904; an older seq_lo is raised to that.
  u64 lo = total > kEventRing ? total - kEventRing : 0;
  if (seq_lo > lo) lo = seq_lo;
  const u64 hi = seq_hi < total ? seq_hi : total;
  u32 n = 0;
  for (u64 s = lo; s < hi && n < max; ++s) records[n++] = mdec_trace[s % kEventRing];
  return n;
}

void mdec_debug_clear(void) {
  psx_zero_fill(mdec_trace, sizeof mdec_trace);
  // With the total at zero, mdec_debug_copy_events finds no events whatever range is asked for.
  mdec_trace_seq = 0;
}

}  // extern "C"
