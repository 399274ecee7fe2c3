// Slot saves and loads and rewind on the demo machine: a load brings back
// exactly the machine that was saved (the run from there repeats), refused
// slot files leave the machine as it was, twelve slots keep their images
// and thumbnails, and a rewind jump lands on the captured tick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "machine/machine.h"
#include "snapshots/psx_rewind.h"
#include "snapshots/psx_rewind_store.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_requests.h"
#include "snapshots/savestate_slots.h"
#include "tests/snapshots/demo_boot.h"

namespace {

namespace fs = std::filesystem;
using Sections = std::vector<std::vector<u8>>;
// The slot scope, the rewind configuration and the direct decode of a rewind image all take this
// one value. An image carries the entry it was made under, so the three must agree.
constexpr u32 kEntry = 0x80010000u;

// Copies every registered section in registry order, so index i names the same section in two
// results and in psx_state_section_at(i). The size check is an EXPECT because ASSERT only works in
// functions that return void.
Sections sections() {
  Sections out;
  for (u32 i = 0; i < psx_state_section_count(); i++) {
    const PsxStateSection *s = psx_state_section_at(i);
    std::vector<u8> b(psx_state_section_size(s));
    EXPECT_EQ(psx_state_section_save(s, b.data(), b.size()), b.size()) << s->name;
    out.push_back(std::move(b));
  }
  return out;
}

/* The test's per-frame step, and work run at the next safe point (two
   independent requests may wait at once). */
std::function<void()> s_frame;
std::function<void(CPUState *)> s_at_point, s_at_point2;
std::function<void()> s_loaded;
std::function<void(int, u32, int)> s_notified;

void frame_cb(void *) {
  s_frame();
}
void point_cb(CPUState *cpu, void *) {
  // The function is moved out and the global cleared before the call, so the work may queue
  // another at_point itself. The explicit nullptr is needed because a moved-from std::function has
  // no specified content.
  auto fn = std::move(s_at_point);
  s_at_point = nullptr;
  if (fn) fn(cpu);
}
void point2_cb(CPUState *cpu, void *) {
  auto fn = std::move(s_at_point2);
  s_at_point2 = nullptr;
  if (fn) fn(cpu);
}
// Stores the work before asking for the safe point, so the callback finds it. There is one place
// per callback: a second at_point before the first has run would replace its work, which is why
// at_point2 exists.
void at_point(std::function<void(CPUState *)> fn) {
  s_at_point = std::move(fn);
  ASSERT_EQ(psx_state_request(point_cb, nullptr), 1);
}
void at_point2(std::function<void(CPUState *)> fn) {
  s_at_point2 = std::move(fn);
  ASSERT_EQ(psx_state_request(point2_cb, nullptr), 1);
}
void loaded_cb() {
  // The hooks are installed for every test, but not every test sets these functions, and calling
  // an empty std::function throws.
  if (s_loaded) s_loaded();
}
void notify_cb(int is_load, u32 slot, int ok) {
  if (s_notified) s_notified(is_load, slot, ok);
}

/* Offset of the first compressed section's zlib stream. */
size_t first_zlib_byte(const std::vector<u8> &img) {
  // Walks the section headers: a 32-bit compression flag at offset 4 and a 64-bit payload length
  // at offset 8, read with memcpy because the offsets need not be aligned.
  size_t at = BOOT_STATE_HEADER_BYTES;
  while (at + BOOT_STATE_SECTION_HEADER_BYTES <= img.size()) {
    u32 compressed = 0;
    u64 length = 0;
    std::memcpy(&compressed, &img[at + 4], 4);
    std::memcpy(&length, &img[at + 8], 8);
    at += BOOT_STATE_SECTION_HEADER_BYTES;
    // The stream starts 4 bytes into the payload. A length above 16 keeps the caller's target, 8
    // bytes further on at payload offset 12, inside this section.
    if (compressed == 1 && length > 16) return at + 4;
    at += (size_t)length;
  }
  ADD_FAILURE() << "no compressed section";
  return 0;
}

// The count belongs to the machine, so a load takes it back to the saved frame and later numbers
// come up again. Test locals such as phase are not rolled back.
u64 frame() {
  return psx_machine_frame_count();
}

// Boots the demo machine afresh for each test under a directory named by process and test, so
// parallel runs do not share slot files. A test must set s_frame before run, since frame_cb calls
// it without a check.
struct DemoMachine : ::testing::Test {
  fs::path root;
  void SetUp() override {
    root = fs::temp_directory_path() / ("morv_slots_machine_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    ASSERT_NE(demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, frame_cb), nullptr);
    savestate_requests_reset();
    ASSERT_EQ(savestate_configure(root.c_str(), memory_get_bios_checksum(), kEntry, "scph1001", 0), 1);
    PsxStateFrontendHooks hooks{};
    hooks.savestate_loaded = loaded_cb;
    hooks.savestate_notify = notify_cb;
    psx_state_notify_set_hooks(&hooks);
  }
  // The test body's locals are already gone here, while the stored functions still hold references
  // to them. Requests and hooks are therefore dropped first and the functions cleared without
  // being called.
  void TearDown() override {
    psx_state_request_cancel();
    psx_state_notify_set_hooks(nullptr);
    psx_rewind_reset_settings();
    savestate_requests_reset();
    savestate_slots_reset();
    psx_machine_shutdown();
    s_frame = nullptr;
    s_at_point = s_at_point2 = nullptr;
    s_loaded = nullptr;
    s_notified = nullptr;
    fs::remove_all(root);
  }
  /* Runs until the test stops the machine, or a frame budget. */
  void run(u64 budget) {
    // Keeps a copy of the test's step, because the wrapper takes its place in s_frame and would
    // otherwise call itself. The budget limits the frame number, not the frames run, since a load
    // sets the number back.
    auto step = s_frame;
    s_frame = [step, budget] {
      if (frame() > budget) psx_machine_stop();
      step();
    };
    psx_machine_run();
  }
  std::string path(int slot) {
    char buf[600];
    savestate_slot_path(slot, buf, sizeof buf);
    return buf;
  }
};

TEST_F(DemoMachine, LoadedSlotRunsOnAsTheSavedMachineDid) {
  constexpr u64 kSave = 20, kLater = 32;
  int phase = 0;
  Sections first, second;
  s_frame = [&] {
    if (phase == 0 && frame() == kSave) {
      ASSERT_EQ(savestate_request_save(0), 1);
      phase = 1;
    } else if (phase == 1 && frame() == kLater) {
      phase = 2;
      // Copies the state at frame 32, then asks for the load from the same safe point. The machine
      // goes back to the save made at frame 20 and reaches 32 again, this time in phase 2.
      at_point([&](CPUState *) {
        first = sections();
        ASSERT_EQ(savestate_request_load(0), 1);
      });
    } else if (phase == 2 && frame() == kLater) {
      phase = 3;
      // The second copy is taken at a safe point of the same frame number as the first, so that
      // both runs are compared at the same place.
      at_point([&](CPUState *) {
        second = sections();
        psx_machine_stop();
      });
    }
  };
  run(200);
  ASSERT_EQ(phase, 3);
  EXPECT_EQ(savestate_take_load_completed(), 1);
  ASSERT_EQ(first.size(), second.size());
  for (u32 i = 0; i < first.size(); i++) EXPECT_TRUE(first[i] == second[i]) << psx_state_section_at(i)->name;
  char json[160];
  savestate_status_json(json, sizeof json);
  // Generation 2 stands for the one save and the one load.
  EXPECT_STREQ(json, "\"generation\":2,\"pending\":0,\"last_ok\":1,\"last_op\":\"load\",\"last_slot\":0");
}

TEST_F(DemoMachine, RefusedSlotFilesLeaveTheMachineAsItWas) {
  std::vector<u8> good;
  std::vector<std::vector<u8>> bad;
  size_t next = 0;
  int refused = 0;
  // Saves at frame 15, reads the file back at 18 and tries one bad file at a time from 20. Refused
  // loads do not set the frame number back, so the first two steps run once.
  s_frame = [&] {
    if (frame() == 15) {
      ASSERT_EQ(savestate_request_save(0), 1);
    }
    if (frame() == 18) {
      std::ifstream f(path(0), std::ios::binary);
      good.assign(std::istreambuf_iterator<char>(f), {});
      ASSERT_GT(good.size(), 1000u);
      std::vector<u8> corrupt = good;
      corrupt[first_zlib_byte(good) + 8] ^= 0x55;  // the stream's checksum catches it
      std::vector<u8> foreign = good;
      foreign[16] ^= 1;  // generated-code identity
      std::vector<u8> oversized = good;
      oversized.resize(SAVESTATE_SLOT_MAX_BYTES + 1);
      bad = {corrupt, std::vector<u8>(good.begin(), good.begin() + (long)good.size() / 2), foreign, oversized};
    }
    // Until frame 18 both refused and bad.size() are 0, so without the empty check the run would
    // stop on its first frame.
    if (refused == (int)bad.size() && !bad.empty()) psx_machine_stop();
    // A set s_at_point means the previous round still waits for its safe point. Going on would
    // overwrite its work and the file in slot 1.
    if (frame() < 20 || next == bad.size() || s_at_point) return;
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the load is requested.
    std::ofstream(path(1), std::ios::binary)
        .write(reinterpret_cast<const char *>(bad[next].data()), (long)bad[next].size());
    next++;
    // Three requests at one point: the state before, the load, the state after.
    auto before = std::make_shared<Sections>();
    // The work runs after this frame step has returned, so the copy is shared by pointer; a
    // reference to a local would dangle.
    at_point([before](CPUState *) { *before = sections(); });
    ASSERT_EQ(savestate_request_load(1), 1);
    ::testing::internal::CaptureStderr();
    at_point2([&, before](CPUState *) {
      const std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(log.find("savestate: LOAD FAILED slot 1 " + path(1)), std::string::npos) << log;
      EXPECT_EQ(savestate_take_load_failed(), 1);
      EXPECT_TRUE(sections() == *before);
      ++refused;  // the frame step stops the run (a stop here would leave this frame by a long jump)
    });
  };
  int failed_notes = 0;
  s_notified = [&](int is_load, u32 slot, int ok) {
    // The save at frame 15 is notified too, so only failed loads of slot 1 count.
    if (is_load && slot == 1 && !ok) failed_notes++;
  };
  run(200);
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(failed_notes, 4);
}

TEST_F(DemoMachine, TwelveSlotsKeepTheirImagesAndThumbnails) {
  std::map<int, Sections> saved;
  std::map<int, std::vector<u32>> thumbs;
  int slot = 0;
  bool loading = false;
  s_notified = [&](int is_load, u32 s, int ok) {
    ASSERT_EQ(ok, 1);
    // Without this return the final load would overwrite saved[5] with the loaded state, and the
    // last check would compare the load with itself.
    if (is_load) return;
    // The expected sections and thumbnail are taken inside the save's notification, before the
    // machine runs on and changes them.
    saved[(int)s] = sections();
    thumbs[(int)s].resize(SAVESTATE_THUMB_PIXELS);
    savestate_thumb_sample(thumbs[(int)s].data(), 0xFF000000u);
  };
  Sections after_load;
  s_loaded = [&] { after_load = sections(); };
  s_frame = [&] {
    // Waits for each save to finish before asking for the next. After the load the frame number
    // drops, but slot stays at 12, so no save is repeated.
    if (frame() >= 10 && slot < SAVESTATE_SLOT_COUNT && !savestate_pending()) {
      ASSERT_EQ(savestate_request_save(slot++), 1);
    } else if (slot == SAVESTATE_SLOT_COUNT && !savestate_pending() && !loading) {
      loading = true;
      ASSERT_EQ(savestate_request_load(5), 1);
    } else if (loading && !after_load.empty()) {
      psx_machine_stop();
    }
  };
  run(300);
  ASSERT_EQ(saved.size(), 12u);
  for (int s = 0; s < SAVESTATE_SLOT_COUNT; s++) {
    PsxError why{};
    EXPECT_EQ(savestate_slot_compatible(s, &why), 1) << s << ": " << why.text;
    std::vector<u32> px(SAVESTATE_THUMB_PIXELS);
    ASSERT_EQ(savestate_read_thumb(s, px.data(), 128, 96), 1) << s;
    EXPECT_TRUE(px == thumbs[s]) << s;
  }
  ASSERT_FALSE(after_load.empty());
  EXPECT_TRUE(after_load == saved[5]);
}

TEST_F(DemoMachine, RewindJumpLandsOnTheCapturedTick) {
  psx_rewind_set_enabled(1);
  psx_rewind_set_interval(1);
  psx_rewind_set_depth(50);
  psx_rewind_configure(memory_get_bios_checksum(), kEntry);
  ASSERT_EQ(psx_rewind_enabled(), 1);
  constexpr int kBack = 5;
  std::map<u32, u64> frame_of_tick;
  Sections expected, landed;
  u32 target = 0;
  u64 landed_frame = 0;
  int kept = -1;
  s_loaded = [&] {
    landed = sections();
    landed_frame = frame();
  };
  s_frame = [&] {
    // A filled landed means the jump has loaded. The count is read before another frame is noted,
    // so it shows what the jump itself left.
    if (!landed.empty()) {
      kept = psx_rewind_count();
      psx_machine_stop();
      return;
    }
    // A nonzero target also marks that the browser part is done, so it runs once and no capture is
    // added after it.
    if (target) return;
    psx_rewind_note_frame();
    frame_of_tick[psx_rewind_frame()] = frame();
    if (psx_rewind_count() < 30) return;
    // With 30 captures the newest is index 29, and five back is index 24.
    target = psx_rewind_tick_at(psx_rewind_count() - 1 - kBack);
    size_t len = 0;
    // The expected state comes from the stored image, not the live machine, and is copied into
    // vectors of its own for the comparison after the run.
    const u8 *img = psx_rewind_store_rebuild(target, &len);
    ASSERT_NE(img, nullptr);
    PsxError why{};
    ASSERT_EQ(boot_state_decode(img, len, memory_get_bios_checksum(), kEntry, &why), 1) << why.text;
    u32 n = 0;
    const PsxStateBlob *b = boot_state_decoded(&n);
    for (u32 i = 0; i < n; i++)
      expected.emplace_back(static_cast<const u8 *>(b[i].data), static_cast<const u8 *>(b[i].data) + b[i].len);
    // Through the browser: open on the newest, press left, hold it.
    ASSERT_EQ(psx_rewind_toggle(), 1);
    ASSERT_EQ(psx_rewind_selected(), psx_rewind_count() - 1);
    psx_rewind_nav_held(1, 0, 0, 0, 1000);  // held while opening: no press
    psx_rewind_nav_held(0, 0, 0, 0, 1010);
    psx_rewind_nav_held(1, 0, 0, 0, 1020);  // press: one step
    // The press at 1020 moved one step. The hold repeats first at 1300, 280 later, then every 70
    // at 1370, 1440 and 1510; 1299 and 1369 fall one short. That makes five steps, equal to kBack.
    for (u32 now : {1299u, 1300u, 1369u, 1370u, 1440u, 1510u}) psx_rewind_nav_held(1, 0, 0, 0, now);
    ASSERT_EQ(psx_rewind_tick_at(psx_rewind_selected()), target);
    // The third argument confirms the selection, which starts the jump and closes the browser.
    psx_rewind_nav_held(0, 0, 1, 0, 1600);
    EXPECT_EQ(psx_rewind_is_open(), 0);
  };
  run(300);
  ASSERT_FALSE(landed.empty());
  EXPECT_EQ(psx_rewind_frame(), target);
  EXPECT_EQ(landed_frame, frame_of_tick[target]);
  ASSERT_EQ(landed.size(), expected.size());
  for (u32 i = 0; i < landed.size(); i++) EXPECT_TRUE(landed[i] == expected[i]) << psx_state_section_at(i)->name;
  // The five captures newer than the target are dropped, leaving indices 0 to 24, which is 25.
  EXPECT_EQ(kept, 30 - kBack);
  EXPECT_EQ(psx_rewind_store_count(), (u32)(30 - kBack));
}

}  // namespace
