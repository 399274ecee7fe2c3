// Read-backs and diagnostics of the OpenGL backend: the scaled picture,
// the integer copy, the comparison of the two VRAM copies, the coherence
// event ring and the coherence records.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace scenetest;

namespace {

// Every caller passes x and w as multiples of 16: GP0 02 fills in steps of 16 pixels, so other
// values would cover a different area than the boxes checked below.
void fill(int x, int y, int w, int h, u32 colour) {
  gp0({0x02000000u | colour, xy(x, y), wh(w, h)});
}

// Event indices run on from the first event recorded, so the newest is the total less one. It must
// be called straight after the action under test, with at least one event recorded.
GlCoherenceEvent last_event() {
  GlCoherenceEvent e{};
  gl_renderer_coh_get(gl_renderer_coh_total() - 1, &e);
  return e;
}

}  // namespace

TEST(GlDiag, TheScaledPictureNeedsRoomForAllOfIt) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true, 4);
  // Blue 16 is 10000 in binary and widens to 10000100, which is 0x84; red 31 widens to 0xFF. Each
  // output word is therefore 0xFFFF0084.
  fill(0, 0, 320, 240, rgb5(31, 0, 16));
  std::vector<u32> out(1280 * 960 + 1, 0x12345678u);
  int w = 0, h = 0;
  // One word short of the 4x picture: the call must return 0 and leave the buffer untouched, not
  // deliver a part of it.
  EXPECT_EQ(gl_renderer_read_display_hires(0, 0, 320, 240, out.data(), 1280 * 960 - 1, &w, &h), 0);
  EXPECT_EQ(out[0], 0x12345678u);
  EXPECT_EQ(gl_renderer_read_display_hires(0, 0, 320, 240, out.data(), 1280 * 960, &w, &h), 1280 * 960);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);
  // 5-bit channels widened to 8 bits by repeating their top bits.
  EXPECT_EQ(out[0], 0xFFFF0084u);
  EXPECT_EQ(out[1280 * 960 - 1], 0xFFFF0084u);
  EXPECT_EQ(out[1280 * 960], 0x12345678u);
  // Negative origins, empty sizes, and areas one pixel past an edge: 1020 + 5 = 1025 columns, 510
  // + 3 = 513 rows. Unlike VRAM copies, this read does not wrap.
  struct Bad {
    int x, y, w, h;
  } bad[] = {{-1, 0, 8, 8}, {0, -1, 8, 8}, {0, 0, 0, 8}, {0, 0, 8, 0}, {1020, 0, 5, 8}, {0, 510, 8, 3}};
  for (const Bad &b : bad)
    EXPECT_EQ(gl_renderer_read_display_hires(b.x, b.y, b.w, b.h, out.data(), (int)out.size(), &w, &h), 0)
        << b.x << "," << b.y << " " << b.w << "x" << b.h;
}

TEST(GlDiag, APeekSeesGpuDrawingBeforeAnyReadBack) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true, 2);
  fill(16, 8, 16, 4, rgb5(1, 2, 3));
  std::vector<u16> words(4 * 2, 0xFFFFu);
  // Coordinates stay in 1x pixels although the scale is 2. Columns 14 and 15 lie left of the fill
  // and 16 and 17 inside it; the 0xFFFF prefill proves that the zeros were really written.
  ASSERT_EQ(gl_renderer_fbo_peek(14, 8, 4, 2, words.data()), 1);
  EXPECT_EQ(words, (std::vector<u16>{0, 0, c15(1, 2, 3), c15(1, 2, 3), 0, 0, c15(1, 2, 3), c15(1, 2, 3)}));
  const GlCoherenceEvent e = last_event();
  EXPECT_EQ(e.kind, GL_COH_PEEK);
  // Event boxes include their last pixel: 14 + 4 - 1 = 17 and 8 + 2 - 1 = 9.
  EXPECT_EQ((std::vector<int>{e.x0, e.y0, e.x1, e.y1}), (std::vector<int>{14, 8, 17, 9}));
  EXPECT_EQ(gl_renderer_fbo_peek(1021, 0, 4, 1, words.data()), 0);
  EXPECT_EQ(gl_renderer_fbo_peek(0, 0, 0, 1, words.data()), 0);
}

TEST(GlDiag, TheCopiesCompareEqualAfterARestageAndDifferWhereOnlyOneChanged) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  upload(0, 0, 256, 256, pattern(256 * 256, 3, false));
  gl_renderer_restage_vram_after_savestate();
  u32 count = 99;
  int box[4] = {}, positions[16] = {};
  u32 values[8] = {};
  EXPECT_EQ(gl_renderer_vram_diff(&count, box, positions, values), 1);
  EXPECT_EQ(count, 0u);
  // With no difference the box is inverted, its minimum at the VRAM size and its maximum at -1.
  EXPECT_EQ((std::vector<int>(box, box + 4)), (std::vector<int>{1024, 512, -1, -1}));
  // Written behind the backend's back, into the CPU copy only.
  u16 *vram = gpu_get_vram();
  // All three words lie outside the uploaded 256 x 256 pattern, where the card's copy holds 0.
  vram[300 * 1024 + 700] = 0x1234;
  vram[10 * 1024 + 900] = 0x4321;
  vram[400 * 1024 + 5] = 0x7777;
  EXPECT_EQ(gl_renderer_vram_diff(&count, box, positions, values), 2);
  EXPECT_EQ(count, 3u);
  // Left and right come from x 5 and 900, top and bottom from y 10 and 400, so the corners need
  // not be differing pixels themselves.
  EXPECT_EQ((std::vector<int>(box, box + 4)), (std::vector<int>{5, 10, 900, 400}));
  EXPECT_EQ(positions[0], 900);  // the first difference in row order
  EXPECT_EQ(positions[1], 10);
  // The CPU copy's word is in the high half, the card's in the low half.
  EXPECT_EQ(values[0], 0x4321u << 16 | 0u);
}

TEST(GlDiag, TheCoherenceRingKeepsTheLast65536Events) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  for (int i = 0; i < 65600; ++i) gp0({cmd(0x20, rgb5(1, 1, 1)), xy(i & 255, 0), xy((i & 255) + 4, 0), xy(i & 255, 4)});
  const unsigned long long total = gl_renderer_coh_total();
  ASSERT_GT(total, 65537u);
  GlCoherenceEvent e{};
  EXPECT_EQ(gl_renderer_coh_get(total, &e), 0);
  // The oldest index still held is total - 65536; the one before it has been overwritten, and
  // total itself is not recorded yet.
  EXPECT_EQ(gl_renderer_coh_get(total - 65536, &e), 1);
  EXPECT_EQ(gl_renderer_coh_get(total - 65537, &e), 0);
  fill(32, 16, 48, 8, rgb5(2, 2, 2));
  e = last_event();
  EXPECT_EQ(e.kind, GL_COH_FILL);
  EXPECT_EQ((std::vector<int>{e.x0, e.y0, e.x1, e.y1}), (std::vector<int>{32, 16, 79, 23}));
}

TEST(GlDiag, TheCoherenceRecordsFollowDrawingAndCpuWrites) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  // Settles earlier work first, so that the records start out empty.
  gl_renderer_sync_cpu();
  int dirty = -1, pending[5] = {-1}, pack[5] = {-1};
  gl_renderer_diag(&dirty, pending, pack);
  EXPECT_EQ(dirty, 0);
  EXPECT_EQ((std::vector<int>(pending, pending + 5)), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(pack[0], 0);
  fill(64, 32, 16, 16, rgb5(4, 4, 4));
  gr_vram_write(500, 100, 1);
  gr_vram_write(510, 120, 1);
  gl_renderer_diag(&dirty, pending, pack);
  EXPECT_EQ(dirty, 1);
  // Both single-pixel writes are pending under one box that spans them, corners included.
  EXPECT_EQ((std::vector<int>(pending, pending + 5)), (std::vector<int>{2, 500, 100, 510, 120}));
  EXPECT_EQ((std::vector<int>(pack, pack + 5)), (std::vector<int>{1, 64, 32, 79, 47}));
}

TEST(GlDiag, BatchBreaksAreCountedByReason) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  setup_vram();
  GlBatchDiag before{};
  gl_renderer_batch_diag(&before);
  auto sprite = [](int x) { gp0({cmd(0x64, 0x808080u), xy(x, 300), clut_word(0, kClut4Y) | uv(0, 0), wh(8, 8)}); };
  gp0({0xE1000000u | page_attr(kPage4X, 0)});
  sprite(0);
  sprite(10);               // joins the batch
  gp0({0xE2000000u | 1u});  // texture window
  sprite(20);
  gp0({0xE6000001u});  // mask set
  sprite(30);
  gp0({0xE6000000u});
  // Sends the last batch, so that its flush is counted before the second reading.
  gl_renderer_flush_cpu_uploads();
  GlBatchDiag after{};
  gl_renderer_batch_diag(&after);
  EXPECT_EQ(after.reasons[5] - before.reasons[5], 1u);
  EXPECT_EQ(after.reasons[2] - before.reasons[2], 1u);
  // The batches are the sprites at 0 and 10, the one at 20 and the one at 30.
  EXPECT_EQ(after.flushes - before.flushes, 3u);
}

TEST(GlDiag, UploadsAreCounted) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  // Anything still pending from the reset would otherwise be counted with the two uploads below.
  gl_renderer_flush_cpu_uploads();
  GlUploadDiag before{};
  gl_renderer_runtime_diag(&before);
  upload(0, 0, 16, 4, pattern(64, 1, false));
  upload(100, 0, 8, 8, pattern(64, 2, false));
  gl_renderer_flush_cpu_uploads();
  GlUploadDiag after{};
  gl_renderer_runtime_diag(&after);
  EXPECT_EQ(after.flushes - before.flushes, 1u);
  EXPECT_EQ(after.rects - before.rects, 2u);
  // 16 x 4 + 8 x 8 = 128: the gap between the two rectangles is not sent, whereas one box around
  // both would be 108 x 8 = 864 pixels.
  EXPECT_EQ(after.pixels - before.pixels, 128u);
}
