// Data shards: recording a call, replaying it, poisoning, limits, and ".dss"
// files written and read back. The "function" is played by the test: it
// reads and writes guest memory through the bus, which reports each access.
#include "core/data_shards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/psx_generated.h"
#include "util/crc32.h"
#include "tests/core/core_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr u32 kKey = 0x80031234u;
constexpr u32 kIn = 0x80010000u, kOut = 0x80020000u, kRa = 0x80045678u, kSp = 0x801FFF00u;

// Reads a little-endian word and does not check bounds, so tests assert the file size before they
// look at a field.
u32 get32(const std::vector<u8> &b, size_t off) {
  return u32(b[off]) | u32(b[off + 1]) << 8 | u32(b[off + 2]) << 16 | u32(b[off + 3]) << 24;
}

void put32(std::vector<u8> &b, size_t off, u32 v) {
  for (int i = 0; i < 4; i++) b[off + size_t(i)] = u8(v >> (8 * i));
}

std::vector<u8> read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line loads it.
void write_file(const fs::path &p, const std::vector<u8> &b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

// Takes the text between the name and the next comma, so numbers come back as digits and strings
// keep their quotes, as last_poison_key does below. An unknown name gives "?", which matches no
// expected value.
std::string stat_of(const char *name) {
  char buf[1024];
  ds_stats_json(buf, sizeof buf);
  const std::string s(buf), k = std::string("\"") + name + "\":";
  const size_t at = s.find(k);
  if (at == std::string::npos) return "?";
  const size_t end = s.find(',', at);
  return s.substr(at + k.size(), end == std::string::npos ? std::string::npos : end - at - k.size());
}

// Gives each test an empty shard folder on disk and no shards in memory. Limits and the enabled
// switch can outlive a test, so both SetUp and TearDown set them.
struct Shards : CoreMachine {
  fs::path root;
  void SetUp() override {
    CoreMachine::SetUp();
    ds_reset();
    ds_set_limits(nullptr);
    ds_set_enabled(1);
    root = fs::current_path() / "shard_root";
    // Files left by the previous test would be counted by the disk limit test and found by
    // shard_file.
    fs::remove_all(root);
    fs::create_directories(root / "Cinder Hollow" / "datashards");
    ASSERT_EQ(ds_init(root.c_str(), "Cinder Hollow"), 0);
  }
  void TearDown() override {
    ds_reset();
    ds_set_limits(nullptr);
    ds_set_enabled(0);
    CoreMachine::TearDown();
  }
  fs::path dir() const { return root / "Cinder Hollow" / "datashards"; }

  u32 read_word(u32 a) { return psx_read_word(a); }
  void write_word(u32 a, u32 v) { psx_write_word(a, v); }
  /* A sharded function: v0 = word[a0] + word[a0 + 4]; stores it at kOut;
     costs 300 cycles. Returns 1 when it was replayed. */
  int call_sum(u32 a0, u32 cycles = 300) {
    cpu.gpr[4] = a0;
    cpu.gpr[29] = kSp;
    cpu.gpr[31] = kRa;
    // On a replay the body below must not run: the shard has already supplied its stores,
    // registers and cycles. On 0 the body runs between this call and psx_datashard_ret, and its
    // bus accesses are what gets recorded.
    if (psx_datashard_enter(&cpu, kKey)) return 1;
    const u32 v = read_word(a0) + read_word(a0 + 4);
    write_word(kOut, v);
    cpu.gpr[2] = v;
    // A second result in t0, derived from the sum, shows that a replay restores more than the
    // return value; for 42 it is 0xDEAD002A.
    cpu.gpr[8] = 0xDEAD0000u | (v & 0xFFFF);
    psx_advance_cycles(cycles);
    psx_datashard_ret(&cpu);
    return 0;
  }
  // Returns the first file whose name starts with the key. Directory order is unspecified, so the
  // answer is definite only while the key has one shard; with none the path is empty.
  fs::path shard_file(u32 key) const {
    for (const auto &e : fs::directory_iterator(dir())) {
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%08X_", key);
      if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path();
    }
    return {};
  }
};

}  // namespace

TEST_F(Shards, SecondCallIsReplayedWithOutputsRegistersAndCycles) {
  psx_write_word(kIn, 40);
  psx_write_word(kIn + 4, 2);
  EXPECT_EQ(call_sum(kIn), 0);
  psx_write_word(kOut, 0);
  cpu.gpr[2] = cpu.gpr[8] = 0;
  cpu.pc = 0;
  const u64 before = now();
  EXPECT_EQ(call_sum(kIn), 1);
  EXPECT_EQ(psx_read_word(kOut), 42u);
  EXPECT_EQ(cpu.gpr[2], 42u);
  EXPECT_EQ(cpu.gpr[8], 0xDEAD002Au);
  EXPECT_EQ(cpu.pc, kRa);
  EXPECT_EQ(now() - before, 300u);
  EXPECT_EQ(stat_of("replays"), "1");
  EXPECT_EQ(stat_of("captures_ok"), "1");
  EXPECT_EQ(stat_of("shards"), "1");
  EXPECT_EQ(stat_of("bytes_replayed"), "4");
  EXPECT_EQ(stat_of("cyc_credited"), "300");
  EXPECT_EQ(call_sum(kIn + 0x100), 0) << "other arguments run the body";
}

TEST_F(Shards, ChangedInputRunsAgainAndRecordsASecondShard) {
  psx_write_word(kIn, 1);
  psx_write_word(kIn + 4, 2);
  EXPECT_EQ(call_sum(kIn), 0);
  // The word at kIn + 4 goes from 2 to 0x102, so the first shard's saved input no longer matches
  // although key and arguments do. The body runs and gives 1 + 0x102 = 0x103.
  psx_write_byte(kIn + 5, 1); /* one input byte changes */
  EXPECT_EQ(call_sum(kIn), 0);
  EXPECT_EQ(psx_read_word(kOut), 1u + 0x102u);
  EXPECT_EQ(stat_of("verify_fail"), "1");
  EXPECT_EQ(stat_of("shards"), "2");
  EXPECT_EQ(call_sum(kIn), 1);
  EXPECT_EQ(cpu.gpr[2], 0x103u);
}

TEST_F(Shards, ByteWrittenBeforeItIsReadIsNoInput) {
  cpu.gpr[4] = kIn;
  cpu.gpr[29] = kSp;
  cpu.gpr[31] = kRa;
  ASSERT_EQ(psx_datashard_enter(&cpu, kKey), 0);
  write_word(kIn, 7); /* a local the function fills itself */
  cpu.gpr[2] = read_word(kIn);
  psx_datashard_ret(&cpu);
  // Had the read of kIn been kept as an input, 99 in place of 7 would refuse the replay. Instead
  // the shard matches and writes 7 back.
  psx_write_word(kIn, 99);
  EXPECT_EQ(psx_datashard_enter(&cpu, kKey), 1);
  EXPECT_EQ(psx_read_word(kIn), 7u);
  const std::vector<u8> f = read_file(shard_file(kKey));
  ASSERT_GE(f.size(), 124u);
  EXPECT_EQ(get32(f, 16), 0u) << "no read ranges";
  EXPECT_EQ(get32(f, 20), 1u);
}

TEST_F(Shards, DeviceRegisterOrDmaOrThreadSwitchPoisonsTheRecording) {
  const struct Case {
    void (*touch)();
    const char *counter;
  } cases[] = {
      {[] { (void)psx_read_word(0x1F801070u); }, "poison_mmio"},
      {[] { (void)psx_read_half(0xBF801074u); }, "poison_mmio"},
      {[] { ds_note_read(0x1F801070u, 4); }, "poison_mmio"},
      {[] { ds_note_write(0xBF801814u, 4); }, "poison_mmio"},
      {[] { ds_note_mmio(); }, "poison_mmio"},
      {[] { ds_note_dma_write(); }, "poison_dma"},
      {[] {
         g_dma_cur.exec_depth++; /* as while a DMA channel moves words */
         psx_write_word(0x80030000u, 1);
         g_dma_cur.exec_depth--;
       },
       "poison_dma"},
      {[] { ds_note_thread_switch(); }, "poison_thread"},
  };
  u32 n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    ds_reset();
    cpu.gpr[4] = kIn + 8 * n++;
    cpu.gpr[29] = kSp;
    cpu.gpr[31] = kRa;
    ASSERT_EQ(psx_datashard_enter(&cpu, kKey), 0);
    c.touch();
    psx_datashard_ret(&cpu);
    EXPECT_EQ(stat_of(c.counter), "1");
    EXPECT_EQ(stat_of("captures_poisoned"), "1");
    EXPECT_EQ(stat_of("shards"), "0");
    EXPECT_EQ(stat_of("last_poison_key"), "\"0x80031234\"");
    EXPECT_EQ(psx_datashard_enter(&cpu, kKey), 0) << "nothing to replay";
    psx_datashard_ret(&cpu);
  }
}

TEST_F(Shards, BiosRomReadsAreNeitherInputsNorPoison) {
  cpu.gpr[4] = kIn;
  cpu.gpr[29] = kSp;
  cpu.gpr[31] = kRa;
  ASSERT_EQ(psx_datashard_enter(&cpu, kKey), 0);
  (void)psx_read_word(0xBFC00100u);
  psx_datashard_ret(&cpu);
  EXPECT_EQ(stat_of("captures_poisoned"), "0");
  // That a file exists at all shows the recording was kept; its zero count of read ranges shows
  // the ROM word was not saved as an input.
  const std::vector<u8> f = read_file(shard_file(kKey));
  ASSERT_GE(f.size(), 124u);
  EXPECT_EQ(get32(f, 16), 0u);
}

TEST_F(Shards, ReadAcrossAPageBoundaryIsOneRangeAndTheFileHasItsLayout) {
  const u32 a = 0x80010FFEu; /* two bytes in each 4 KiB page */
  cpu.gpr[4] = a;
  cpu.gpr[5] = 0x11u;
  cpu.gpr[6] = 0x22u;
  cpu.gpr[7] = 0x33u;
  cpu.gpr[29] = kSp;
  cpu.gpr[31] = kRa;
  for (u32 i = 0; i < 4; i++) psx_write_byte(a + i, 0xA0 + i);
  ASSERT_EQ(psx_datashard_enter(&cpu, kKey), 0);
  (void)psx_read_half(a);
  (void)psx_read_byte(a + 2);
  (void)psx_read_byte(a + 3);
  psx_write_byte(0x1F800010u, 0x5A); /* the scratchpad */
  cpu.hi = 0x1234u;
  psx_advance_cycles(77);
  psx_datashard_ret(&cpu);
  const u8 input[4] = {0xA0, 0xA1, 0xA2, 0xA3};
  char name[32];
  // The second half of the name is the CRC-32 of the input bytes alone, in the order of their
  // addresses.
  std::snprintf(name, sizeof name, "%08X_%08X.dss", kKey, crc32_compute(input, 4));
  const std::vector<u8> f = read_file(dir() / name);
  // Header, one read range with its 4 input bytes, then one write range with its 1 output byte:
  // 145 bytes. A range is two words, offset and length.
  ASSERT_EQ(f.size(), 124u + 8 + 4 + 8 + 1);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "PDS1");
  EXPECT_EQ(get32(f, 4), kKey);
  EXPECT_EQ(get32(f, 8), 77u);
  EXPECT_EQ(get32(f, 12), 0u);
  EXPECT_EQ(get32(f, 16), 1u);
  EXPECT_EQ(get32(f, 20), 1u);
  EXPECT_EQ(get32(f, 24), 4u);
  EXPECT_EQ(get32(f, 28), 1u);
  EXPECT_EQ(get32(f, 32), a);
  EXPECT_EQ(get32(f, 44), 0x33u);
  // Registers start at 48, right after the four arguments: 48 + 4 * 17 = 116, and the header's
  // last word follows at 120.
  EXPECT_EQ(get32(f, 48 + 4 * 17), 0x1234u) << "HI is the 18th saved register";
  EXPECT_EQ(get32(f, 124), 0x10FFEu);
  EXPECT_EQ(get32(f, 128), 4u);
  EXPECT_EQ(std::vector<u8>(f.begin() + 132, f.begin() + 136), std::vector<u8>(input, input + 4));
  // RAM ranges are stored without segment bits; the scratchpad has its place at 0x800000, so
  // 0x1F800010 becomes 0x800010.
  EXPECT_EQ(get32(f, 136), 0x800010u);
  EXPECT_EQ(get32(f, 140), 1u);
  EXPECT_EQ(f[144], 0x5A);
}

TEST_F(Shards, ShardFilesAreReplayedAfterARestart) {
  psx_write_word(kIn, 5);
  psx_write_word(kIn + 4, 6);
  EXPECT_EQ(call_sum(kIn, 5000), 0);
  ds_reset();
  ASSERT_EQ(ds_init(root.c_str(), "Cinder Hollow"), 0);
  EXPECT_EQ(ds_load_directory(), 1);
  psx_write_word(kOut, 0);
  const u64 before = now();
  // The call passes the default 300 cycles, but the 5000 checked below come from the shard, since
  // the body that would spend 300 does not run.
  EXPECT_EQ(call_sum(kIn), 1);
  EXPECT_EQ(psx_read_word(kOut), 11u);
  EXPECT_EQ(now() - before, 5000u);
}

TEST_F(Shards, DamagedShardFilesAreRefusedWithTheirNameAndReason) {
  psx_write_word(kIn, 5);
  psx_write_word(kIn + 4, 6);
  EXPECT_EQ(call_sum(kIn), 0);
  const fs::path good = shard_file(kKey);
  const std::vector<u8> f = read_file(good);
  ASSERT_EQ(f.size(), 124u + 8 + 8 + 8 + 4);
  // The intact shard has to leave memory, or the last call of this test would be replayed from it.
  ds_reset();
  auto with = [&](auto edit) {
    std::vector<u8> b = f;
    edit(b);
    return b;
  };
  // The sound file holds one 8-byte read range at 124, its input at 132, and one 4-byte write
  // range at 140. Offset 0x8003FC plus 8 runs 4 bytes past the scratchpad's end at 0x800400;
  // length 4 disagrees with the header's 8 input bytes.
  const struct Case {
    std::string name;
    std::vector<u8> bytes;
    const char *reason;
  } cases[] = {
      {good.filename().string(), std::vector<u8>(f.begin(), f.begin() + 100), "truncated inside its 124-byte header"},
      {good.filename().string(), std::vector<u8>(f.begin(), f.end() - 1),
       "truncated: 151 bytes where its header describes 152"},
      {good.filename().string(), with([](std::vector<u8> &b) { b.push_back(0); }),
       "has bytes after the data its header describes"},
      {good.filename().string(), with([](std::vector<u8> &b) { b[3] = '2'; }), "not a shard file (magic is not PDS1)"},
      {good.filename().string(), with([](std::vector<u8> &b) { put32(b, 124, 0x800400u - 4); }),
       "a range lies outside guest RAM and the scratchpad"},
      {good.filename().string(), with([](std::vector<u8> &b) { put32(b, 128, 4); }),
       "its range lengths do not add up to its byte counts"},
      {good.filename().string(), with([](std::vector<u8> &b) { b[132] ^= 1; }),
       "its input bytes do not match the CRC in its name"},
      {"00000001_" + good.filename().string().substr(9), f, "its key does not match its name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    // Most cases keep the sound file's name, so each gets a folder of its own.
    const fs::path p = dir() / ("bad_" + std::to_string(&c - cases));
    fs::create_directories(p);
    write_file(p / c.name, c.bytes);
    PsxError err{};
    EXPECT_EQ(ds_load_file((p / c.name).c_str(), &err), 0);
    EXPECT_EQ(std::string(err.text), (p / c.name).string() + ": " + c.reason);
  }
  EXPECT_EQ(stat_of("shards"), "0");
  psx_write_word(kOut, 0);
  EXPECT_EQ(call_sum(kIn), 0) << "nothing replayed from a refused file";
}

TEST_F(Shards, ShardsAreCappedPerKeyInTotalAndOnDisk) {
  // Header, read range, 8 input bytes, write range and 4 output bytes: 152 bytes for one call_sum,
  // so the disk limit below is 608.
  const u32 per_record = 124 + 8 + 8 + 8 + 4;
  const DsLimits small = {3, 5, 1u << 20, 4 * per_record};
  ds_set_limits(&small);
  for (u32 i = 0; i < 4; i++) psx_write_word(kIn + 16 * i, i + 1); /* distinct inputs: distinct file names */
  for (u32 i = 0; i < 4; i++) EXPECT_EQ(call_sum(kIn + 16 * i), 0);
  EXPECT_EQ(stat_of("shards"), "3") << "three per key";
  EXPECT_EQ(stat_of("captures_armed"), "3") << "the fourth is not even recorded";
  const u32 other = 0x80050000u;
  // Three further keys with empty bodies. Two of them fill the total of five. Their files are bare
  // 124-byte headers: 3 * 152 + 124 = 580 fits in 608, and another 124 does not, so one shard
  // lives in memory alone.
  for (u32 i = 0; i < 3; i++) {
    cpu.gpr[4] = kIn + 16 * i;
    cpu.gpr[29] = kSp;
    cpu.gpr[31] = kRa;
    if (psx_datashard_enter(&cpu, other + 4 * i) == 0) psx_datashard_ret(&cpu);
  }
  EXPECT_EQ(stat_of("shards"), "5") << "five in total";
  size_t files = 0;
  for (const auto &e : fs::directory_iterator(dir())) files += e.path().extension() == ".dss";
  EXPECT_EQ(files, 4u) << "the disk budget holds four files";
}

TEST_F(Shards, ARecordingLeftByAnEscapeIsDroppedAtTheNextEntry) {
  cpu.gpr[4] = kIn;
  cpu.gpr[29] = kSp;
  cpu.gpr[31] = kRa;
  ASSERT_EQ(psx_datashard_enter(&cpu, kKey), 0);
  /* no return: a long-jump left the function */
  EXPECT_EQ(psx_datashard_enter(&cpu, kKey), 0);
  EXPECT_EQ(stat_of("poison_stale"), "1");
  // The entry that drops the stale recording starts no new one, so the call after it is the first
  // that can record.
  EXPECT_EQ(stat_of("recording"), "0");
  EXPECT_EQ(call_sum(kIn), 0);
  EXPECT_EQ(call_sum(kIn), 1) << "shards are recorded again";
}

TEST(ShardDirectory, GameNameIsOneFolderName) {
  const struct Case {
    const char *game;
    int result;
  } cases[] = {{"Cinder Hollow", 0}, {"../etc", -1}, {"a/b", -1}, {"..", -1}, {"x..y", -1}, {"", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.game);
    EXPECT_EQ(ds_init("/data", c.game), c.result);
  }
  EXPECT_EQ(ds_init(nullptr, "Cinder Hollow"), -1);
}
