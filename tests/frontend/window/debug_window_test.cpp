// The debug server's pictures of a windowed run on a private X server: a
// screenshot is the display read-out the presenter captured of the same
// frame, a window capture asked through the server is the presented window
// read back, and with the widescreen package on the wide pictures hold the
// display with the side columns the game draws.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tests/frontend/psx_main/debug_client.h"
#include "tests/frontend/window/xvfb_server.h"

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

Picture load_png(const fs::path &path) {
  Picture p;
  int n = 0;
  unsigned char *data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
  if (data) p.rgb.assign(data, data + (size_t)p.w * p.h * 3);
  stbi_image_free(data);
  return p;
}

class DebugWindow : public DebugProgram {};

TEST_F(DebugWindow, ScreenshotsArePicturesOfThePresentedFrame) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  start({"--renderer", "software"},
        {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1", "PSX_PRESENT_CAPTURE_FRAME=151"});
  ASSERT_EQ(field(run_to(150), "frame"), "150") << log();
  const std::string staged = ask("present_shot", "\"path\":\"window.png\"");
  ASSERT_NE(staged.find("\"staged\":true"), std::string::npos) << staged;
  ASSERT_NE(ask("step").find("\"ok\":true"), std::string::npos);
  ASSERT_EQ(field(wait_held(), "frame"), "151");
  const std::string shot = ask("screenshot", "\"path\":\"shot.png\"");
  ASSERT_NE(shot.find("\"ok\":true"), std::string::npos) << shot;
  const std::string seq = ask("present_shot_seq");
  EXPECT_EQ(field(seq, "seq"), std::to_string(std::stoul(field(staged, "seq")) + 1)) << seq;
  EXPECT_EQ(field(seq, "wrote"), "1") << seq;
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();

  const fs::path dir = t / "xdg" / "morvathen" / "debug";
  const Picture ours = load_png(dir / "shot.png"), display = load_png(t / "display_000151.png");
  ASSERT_GT(ours.w, 0) << log();
  ASSERT_GT(display.w, 0) << log();
  EXPECT_EQ(ours.w, display.w);
  EXPECT_EQ(ours.h, display.h);
  EXPECT_TRUE(ours.rgb == display.rgb);
  const Picture window = load_png(dir / "window.png"), present = load_png(t / "present_000151.png");
  ASSERT_GT(window.w, 0) << log();
  EXPECT_EQ(window.w, present.w);
  EXPECT_EQ(window.h, present.h);
  EXPECT_TRUE(window.rgb == present.rgb);
}

// A 4x OpenGL run's screenshot is the renderer's picture at its internal
// resolution: 4 times the console's 320 x 240.
TEST_F(DebugWindow, AnOpenGlScreenshotIsAtTheInternalResolution) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  start({"--renderer", "opengl"}, {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1",
                                   "PSX_INTERNAL_RESOLUTION=960"});
  ASSERT_EQ(field(run_to(150), "frame"), "150") << log();
  const std::string shot = ask("screenshot_file", "\"path\":\"big.png\"");
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();
  EXPECT_NE(log().find("internal scale 4x"), std::string::npos) << log();
  EXPECT_NE(shot.find("\"width\":1280,\"height\":960}"), std::string::npos) << shot;
  const Picture big = load_png(t / "xdg" / "morvathen" / "debug" / "big.png");
  ASSERT_EQ(big.w, 1280) << log();
  ASSERT_EQ(big.h, 960);
  size_t lit = 0;
  for (size_t i = 0; i < big.rgb.size(); i += 3) lit += big.rgb[i] > 0x80;
  EXPECT_GT(lit, 16000u);  // the cube's lit face, 16 times the pixels of a 1x picture
}

// Each renderer's presents stamp the latency ring: a frame is begun at its
// VBlank, paced, and its buffer swap has a begin and an end, in that order.
TEST_F(DebugWindow, TheLatencyCommandReportsThePresentationPathOfEachRenderer) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  for (const char *renderer : {"software", "opengl"}) {
    SCOPED_TRACE(renderer);
    fs::remove(t / "xdg" / "morvathen" / "debug_token");  // the run before's
    start({"--renderer", renderer}, {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_EQ(field(run_to(120), "frame"), "120") << log();
    const std::string plain = ask("latency");
    EXPECT_NE(plain.find("\"ok\":true,\"summary\":{\"backend\":\""), std::string::npos) << plain;
    EXPECT_EQ(plain.find("\"frames\":["), std::string::npos) << plain;  // no frames without raw
    const std::string reply = ask("latency", "\"window\":60,\"raw\":1,\"count\":30");
    ask("quit");
    EXPECT_EQ(finish(), 0) << log();
    // The backend is the window's presenter, as the run names it.
    const std::string run = log(), named = "morvathen: window 640x480, renderer ";
    const size_t line = run.find(named);
    ASSERT_NE(line, std::string::npos) << run;
    EXPECT_EQ(field(reply, "backend"), run.substr(line + named.size(), run.find('\n', line) - line - named.size()))
        << reply;
    EXPECT_GE(std::stol(field(reply, "frames")), 120) << reply;  // one per VBlank so far
    for (const char *stat : {"frame_period", "input_to_swap", "swap_block", "input_to_paced"})
      EXPECT_NE(reply.find(std::string("\"") + stat + "\":{\"mean_us\":"), std::string::npos) << stat << reply;
    const size_t list = reply.find("\"frames\":[");
    ASSERT_NE(list, std::string::npos) << reply;
    unsigned entries = 0, swapped = 0;
    for (size_t at = reply.find("{\"f\":", list); at != std::string::npos; at = reply.find("{\"f\":", at + 1)) {
      unsigned long long f = 0;
      double input = 0, paced = 0, begin = 0, end = 0;
      ASSERT_EQ(std::sscanf(reply.c_str() + at, "{\"f\":%llu,\"input\":%lf,\"paced\":%lf,\"swap_begin\":%lf,\"swap_end\":%lf}",
                            &f, &input, &paced, &begin, &end),
                5)
          << reply.substr(at, 120);
      if (entries == 0) {
        EXPECT_EQ(input, 0.0);
      }
      entries++;
      if (begin < 0 || end < 0) continue;
      swapped++;
      EXPECT_GE(begin, input) << f;
      EXPECT_GE(end, begin) << f;
      if (paced >= 0) {
        EXPECT_LE(paced, begin) << f;
      }
    }
    EXPECT_EQ(entries, 30u) << reply;
    EXPECT_GT(swapped, 0u) << reply;
  }
}

// The 15-bit colour of a picture's pixel.
int c15(const Picture &p, int x, int y) {
  const unsigned char *o = &p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3];
  return (o[2] >> 3) << 10 | (o[1] >> 3) << 5 | o[0] >> 3;
}

// Rows `top`.. of `whole` are `part`, column for column.
bool rows_equal(const Picture &part, const Picture &whole, int top) {
  if (part.w != whole.w || top < 0 || top + part.h > whole.h) return false;
  const size_t row = size_t(part.w) * 3;
  return std::equal(part.rgb.begin(), part.rgb.end(), whole.rgb.begin() + std::ptrdiff_t(size_t(top) * row));
}

// At 16:9 the 240 lines are 426 columns wide: 53 more on each side of the
// 320. The markers beside the cube (4:3 columns -32 to -17 and 335 to 350,
// rows 104 to 135) are drawn in those side columns, at wide columns 21 to 36
// and 388 to 403.
TEST_F(DebugWindow, WideShotsOfTheWidescreenModHoldTheDisplayAndItsSideColumns) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  enable_widescreen_mod();
  const fs::path dir = t / "xdg" / "morvathen" / "debug";
  constexpr int kWide = 426, kE = 53;
  const int green = 4 << 10 | 28 << 5 | 4;  // BGR 20E020h
  for (const char *renderer : {"software", "opengl"}) {
    SCOPED_TRACE(renderer);
    start({"--renderer", renderer}, {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_EQ(field(run_to(200), "frame"), "200") << log();
    const std::string flat = ask("screenshot_file", "\"path\":\"flat.png\"");
    const std::string wide = ask("wide_shot", "\"path\":\"wide.png\"");
    const std::string band = ask("screenshot_wide_hires", "\"path\":\"band.png\"");
    const std::string full = ask("wide_full", "\"path\":\"full.png\"");
    const std::string plain = ask("screenshot", "");
    ask("quit");
    EXPECT_EQ(finish(), 0) << log();
    EXPECT_NE(flat.find("\"width\":320,\"height\":240}"), std::string::npos) << flat;
    EXPECT_NE(wide.find("\"width\":426,\"height\":240}"), std::string::npos) << wide;
    // The buffer asked for: 64 Mi pixels when the surface needs less.
    EXPECT_NE(band.find("\"width\":426,\"height\":240,\"scale\":1,\"buffer_bytes\":268435456}"), std::string::npos)
        << band;
    EXPECT_NE(full.find("\"width\":426,\"height\":512}"), std::string::npos) << full;
    // With the side columns drawn, a plain screenshot is the wide one.
    EXPECT_NE(plain.find("/psx_wide.png\",\"dir\":"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\"width\":426,\"height\":240}"), std::string::npos) << plain;

    const Picture f = load_png(dir / "flat.png"), w = load_png(dir / "wide.png"), b = load_png(dir / "band.png"),
                  all = load_png(dir / "full.png"), p = load_png(dir / "psx_wide.png");
    ASSERT_EQ(f.w, 320);
    ASSERT_EQ(w.w, kWide);
    ASSERT_EQ(w.h, 240);
    size_t centre_differ = 0;
    for (int y = 0; y < 240; y++)
      for (int c = 0; c < 320; c++) centre_differ += c15(w, c + kE, y) != c15(f, c, y);
    EXPECT_EQ(centre_differ, 0u);
    for (int y = 100; y < 140; y++)
      for (int c : {20, 21, 36, 37, 387, 388, 403, 404})
        EXPECT_EQ(c15(w, c, y) == green, y >= 104 && y <= 135 && ((c >= 21 && c <= 36) || (c >= 388 && c <= 403)))
            << c << "," << y;
    EXPECT_TRUE(b.rgb == w.rgb);
    EXPECT_TRUE(p.rgb == w.rgb);
    ASSERT_EQ(all.h, 512);
    bool found = false;
    for (int top = 0; top + 240 <= 512 && !found; top++) found = rows_equal(w, all, top);
    EXPECT_TRUE(found) << "the displayed rows are rows of the whole surface";
    fs::remove_all(dir);
  }
}

// With the widescreen package each present latches the backdrop figures of
// the frame drawn: the 426-column surface with 53 per side was drawn into,
// and debug gate mode 7 (every primitive) matches and stretches what each
// renderer draws into it.
TEST_F(DebugWindow, EachPresentLatchesTheBackdropFiguresOfTheWideFrame) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  enable_widescreen_mod();
  const struct Case {
    const char *renderer, *env, *line;
  } cases[] = {{"software", "LIBGL_ALWAYS_SOFTWARE=1", "morvathen: renderer backend requested: software\n"},
               {"opengl", "LIBGL_ALWAYS_SOFTWARE=1", "morvathen: renderer = opengl (opengl)"},
               {"vulkan", "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json",
                "morvathen: renderer = vulkan (vulkan)"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.renderer);
    fs::remove(t / "xdg" / "morvathen" / "debug_token");  // the run before's
    start({"--renderer", c.renderer}, {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", c.env});
    ASSERT_EQ(field(run_to(150), "frame"), "150") << log();
    ask("ws_dbg_stretch", "\"mode\":7");
    ask("step", "\"frames\":2");
    wait_held();
    const std::string gate = ask("ws_dbg_stretch");
    const std::string stretch = ask("ws_backdrop_stretch");
    ask("quit");
    EXPECT_EQ(finish(), 0) << log();
    EXPECT_NE(log().find(c.line), std::string::npos) << log();
    const int matched = std::stoi(field(gate, "matched"));
    EXPECT_GT(matched, 0) << gate;
    EXPECT_GT(std::stoi(field(gate, "applied")), 0) << gate;
    EXPECT_EQ(field(gate, "matched_tagged"), "0") << gate;
    EXPECT_GE(std::stoi(field(stretch, "prims")), matched) << stretch;
    EXPECT_EQ(field(stretch, "applied"), field(gate, "applied")) << stretch;
    EXPECT_EQ(field(stretch, "wide_cur"), "1") << stretch;
    EXPECT_EQ(field(stretch, "wide_w"), "426") << stretch;
    EXPECT_EQ(field(stretch, "off"), "53") << stretch;
    EXPECT_NE(field(stretch, "src_hi"), "00000000") << stretch;
    EXPECT_LE(field(stretch, "src_lo"), field(stretch, "src_hi")) << stretch;
  }
}

// The OpenGL renderer's rings on the demo: each present shows the 320 x 240
// display area of the buffer the GPU displays (rows 0 or 240), and the
// coherence ring holds the upload of the HUD's 16 x 2 VRAM words at
// (960, 256), inclusive bounds (960, 256) to (975, 257); the renderer's VRAM
// surface reads back through the server as through the backend.
TEST_F(DebugWindow, TheOpenGlRingsAndVramRecordWhatTheDemoPresentsAndUploads) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  start({"--renderer", "opengl"}, {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1",
                                    "PSX_RUNTIME_PERF_DIAG=1", "PSX_RUNTIME_PERF_DIAG_MS=250"});
  ASSERT_EQ(field(run_to(150), "frame"), "150") << log();
  const std::string gpu = ask("gpu_state");
  const std::string presents = ask("gl_present_ring", "\"n\":1");
  const uint64_t total = std::stoull(field(presents, "total"));
  ASSERT_GT(total, 0u) << presents;
  // The newest present alone, numbered total - 1.
  EXPECT_NE(presents.find("\"events\":[[" + std::to_string(total - 1) + ","), std::string::npos) << presents;
  EXPECT_EQ(presents.find("]],["), std::string::npos) << presents;
  EXPECT_NE(presents.find(",\"vram\","), std::string::npos) << presents;
  EXPECT_NE(presents.find(",[0," + field(gpu, "display_y") + ",320,240],"), std::string::npos)
      << presents << "\n" << gpu;

  const std::string coherence = ask("gl_coh_ring", "\"n\":8192");
  EXPECT_NE(coherence.find(",960,256,975,257]"), std::string::npos) << coherence.substr(0, 400);
  const std::string recent = ask("gl_coh_ring", "\"n\":8192,\"frame_min\":149");
  for (size_t at = recent.find("[["); at != std::string::npos; at = recent.find("],[", at + 1)) {
    const size_t frame = recent.find(',', at + 2) + 1;
    EXPECT_GE(std::stoul(recent.substr(frame)), 149u) << recent.substr(at, 60);
  }
  const std::string stats = ask("render_pass_stats");
  EXPECT_NE(stats.find("\"passes\":0,"), std::string::npos) << stats;  // no mod plans passes
  EXPECT_EQ(field(ask("render_pass_refuse", "\"on\":1"), "on"), "1");
  EXPECT_EQ(field(ask("render_pass_refuse", "\"on\":0"), "on"), "0");
  EXPECT_EQ(ask("render_pass_dump", "\"path\":\"../passes\""),
            "{\"id\":5,\"ok\":false,\"error\":\"path leaves the debug folder\"}\n");
  EXPECT_EQ(ask("render_pass_dump", "\"count\":2,\"path\":\"passes\""), "{\"id\":5,\"ok\":true,\"count\":2}\n");
  EXPECT_TRUE(fs::is_directory(t / "xdg" / "morvathen" / "debug" / "passes"));
  EXPECT_EQ(ask("starv_ring"), "{\"id\":5,\"ok\":true,\"total\":0,\"returned\":0,\"entries\":[]}\n");
  EXPECT_EQ(ask("latency").find("\"frames\":["), std::string::npos);
  EXPECT_NE(ask("latency", "\"raw\":1").find("\"frames\":["), std::string::npos);

  // The OpenGL VRAM surface reads as the backend's own VRAM read does, and
  // each sampled difference from the CPU copy holds the surface's word.
  const std::string rect = "\"x\":0,\"y\":" + field(gpu, "display_y") + ",\"w\":128,\"h\":2";
  const std::string peek = ask("gl_fbo_peek", rect);
  ASSERT_NE(peek.find("\"ok\":true,\"x\":0,"), std::string::npos) << peek;
  EXPECT_EQ(field(peek, "hex").size(), 1024u);
  EXPECT_EQ(field(peek, "hex"), field(ask("vram_peek", rect), "hex"));
  const std::string diff = ask("gl_vram_diff");
  ASSERT_NE(diff.find("\"ok\":true,\"mismatches\":"), std::string::npos) << diff;
  const size_t sample = diff.find("\"samples_xy_fbo_cpu\":[[");
  if (std::stoul(field(diff, "mismatches")) > 0) {
    ASSERT_NE(sample, std::string::npos) << diff;
    const size_t at = sample + 23;
    const std::string sx = diff.substr(at, diff.find(',', at) - at);
    const size_t y_at = diff.find(',', at) + 1;
    const std::string sy = diff.substr(y_at, diff.find(',', y_at) - y_at);
    const size_t fbo = diff.find('"', y_at) + 1;
    EXPECT_EQ(field(ask("gl_fbo_peek", "\"x\":" + sx + ",\"y\":" + sy + ",\"w\":1"), "hex"), diff.substr(fbo, 4))
        << diff;
  } else {
    EXPECT_NE(diff.find("\"bbox\":[1024,512,-1,-1],"), std::string::npos) << diff;
  }
  EXPECT_EQ(ask("gl_fbo_peek", "\"x\":1020,\"w\":8"),
            "{\"id\":5,\"ok\":false,\"error\":\"GL pipeline inactive or rect out of range\"}\n");
  // Blending is off by default: no rates, no pictures, and the VBlank source
  // with the flip detector at its reset period. Without the widescreen mod
  // the demo's frames are plain 4:3, which suspend blending.
  const std::string interp = ask("gl_interp");
  EXPECT_EQ(interp.find("{\"id\":5,\"ok\":true,\"enabled\":0,\"suspended\":1,"), 0u) << interp;
  const struct {
    const char *key, *value;
  } interp_keys[] = {{"history", "0"},      {"target_hz", "0.000"}, {"swaps", "0"},    {"source", "vblank"},
                     {"flip_period", "1"}, {"captures", "0"},      {"duplicates", "0"}};
  for (const auto &k : interp_keys) EXPECT_EQ(field(interp, k.key), k.value) << k.key << " " << interp;
  EXPECT_NE(field(interp, "host_hz"), "") << interp;
  // The batching and upload counters: the HUD's words went up and the scene
  // was drawn in textured batches; the textured share counts the primitives
  // since the last present (none while the run is held after one).
  const std::string perf = ask("gl_perf");
  ASSERT_EQ(perf.find("{\"id\":5,\"ok\":true,\"batch_flushes\":"), 0u) << perf;
  EXPECT_GT(std::stoull(field(perf, "upload_rects")), 0u) << perf;
  EXPECT_GE(std::stoull(field(perf, "upload_pixels")), 32u) << perf;
  EXPECT_GT(std::stoull(field(perf, "batch_flushes")), 0u) << perf;
  const double textured = std::stod(field(perf, "textured_share"));
  EXPECT_GE(textured, 0.0) << perf;
  EXPECT_LE(textured, 1.0) << perf;
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();
  // The performance report reads the same upload counters: some interval of
  // the run's 150 frames saw uploads.
  const std::string out = log();
  bool uploads = false;
  for (size_t at = out.find("; GL upload="); at != std::string::npos; at = out.find("; GL upload=", at + 1)) {
    const size_t rects = out.find(" calls/s ", at) + 9;
    uploads = uploads || std::stod(out.substr(rects)) > 0.0;
  }
  EXPECT_TRUE(uploads) << out;
}

// The host's present ring on a 640 x 480 window: the newest present shows
// the 320 x 240 display as a 4:3 picture the window's full 640 wide.
TEST_F(DebugWindow, ThePresentRingRecordsTheFramesTheHostShowed) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  start({"--renderer", "software"}, {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1"});
  ASSERT_EQ(field(run_to(150), "frame"), "150") << log();
  const std::string ring = ask("present_ring", "\"n\":1");
  const uint64_t total = std::stoull(field(ring, "total"));
  ASSERT_GT(total, 0u) << ring;
  EXPECT_NE(ring.find("\"events\":[[" + std::to_string(total - 1) + ","), std::string::npos) << ring;
  EXPECT_NE(ring.find(",\"native43\",640,320,240,"), std::string::npos) << ring;
  EXPECT_EQ(ring.find("]],["), std::string::npos) << ring;
  const std::string all = ask("present_ring", "\"n\":0");  // clamped to one
  EXPECT_EQ(all.find("],["), std::string::npos) << all;
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();
}

// The relative sleep the program's main thread is in, in nanoseconds; -1
// when it is in none (or in an absolute one).
long long main_thread_sleep_ns(pid_t pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
  std::ifstream call(task + "/syscall");
  std::string nr, a0, a1, a2;
  if (!(call >> nr >> a0 >> a1 >> a2)) return -1;
  std::string req;
  if (nr == "35") req = a0;                       // nanosleep(req, rem)
  else if (nr == "230" && a1 == "0x0") req = a2;  // clock_nanosleep(clock, 0, req, rem)
  else return -1;
  std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  long long ts[2] = {0, 0};
  mem.seekg(std::streamoff(std::stoull(req, nullptr, 16)));
  if (!mem.read(reinterpret_cast<char *>(ts), sizeof ts)) return -1;
  // Read after the thread left the sleep, the words may be anything its
  // stack holds by then.
  if (ts[0] < 0 || ts[0] > 60 || ts[1] < 0 || ts[1] >= 1000000000LL) return -1;
  return ts[0] * 1000000000LL + ts[1];
}

// A key that reaches the window while a VBlank waits for its pacing deadline
// is on the pad at that VBlank's end with low-latency input, and only at the
// next VBlank's end without it. The machine is held at frame F long enough
// for the held window to restart the pacer, then stepped two frames: F + 1
// begins the pacer afresh and does not wait, so the first pacing sleep (the
// held machine sleeps 1 ms at a time, the pacer longer) is that of F + 2.
// The key (X, player 1's Cross: pad word 0xBFFF) is sent while the main
// thread is seen in that sleep before and after the send. The frame's
// latency record then has its input stamp after its pacing stamp.
TEST_F(DebugWindow, AKeyArrivingDuringThePacingWaitReachesThePadAFrameEarlierWithLowLatencyInput) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  constexpr const char *kTitle = "morvathen latency test";
  const struct {
    const char *env;
    int late;  // frames after F + 2 until the pad holds Cross
  } cases[] = {{"PSX_LOW_LATENCY_INPUT=1", 0}, {"PSX_LOW_LATENCY_INPUT=0", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.env);
    fs::remove(t / "xdg" / "morvathen" / "debug_token");
    start({"--renderer", "software", "--window-title", kTitle},
          {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1", c.env});
    std::string held = run_to(100);
    ASSERT_EQ(field(held, "frame"), "100") << log();
    bool caught = false;
    for (int attempt = 0; attempt < 100 && !caught; attempt++) {
      const uint64_t f = std::stoull(field(held, "frame"));
      ASSERT_EQ(field(ask("sio_state"), "pad_buttons"), "0xFFFF");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_NE(ask("step", "\"frames\":2").find("\"ok\":true"), std::string::npos);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (!caught && std::chrono::steady_clock::now() < until) {
        if (main_thread_sleep_ns(pid) <= 1000000) continue;
        ASSERT_TRUE(set_key_in_window(x.display(), kTitle, "x", true));
        caught = main_thread_sleep_ns(pid) > 1000000;
        if (!caught) break;
      }
      held = wait_held();
      ASSERT_EQ(field(held, "frame"), std::to_string(f + 2)) << held;
      if (!caught) {  // released and sampled again before the next attempt
        ASSERT_TRUE(set_key_in_window(x.display(), kTitle, "x", false));
        ASSERT_NE(ask("step", "\"frames\":2").find("\"ok\":true"), std::string::npos);
        held = wait_held();
        continue;
      }
      // The pads as the held VBlank left them (the held machine samples none).
      if (c.late) {
        EXPECT_EQ(field(ask("sio_state"), "pad_buttons"), "0xFFFF");
        ASSERT_NE(ask("step").find("\"ok\":true"), std::string::npos);
        ASSERT_EQ(field(wait_held(), "frame"), std::to_string(f + 3));
      }
      EXPECT_EQ(field(ask("sio_state"), "pad_buttons"), "0xBFFF");
    }
    ASSERT_TRUE(caught) << "the pacing wait was never seen";
    const std::string reply = ask("latency", "\"raw\":1,\"count\":3");
    ask("quit");
    EXPECT_EQ(finish(), 0) << log();
    // The last frame (paced, presented and held): its input stamp is that of
    // the second sampling, after the wait, or that of its VBlank's start.
    const size_t last = reply.rfind("{\"f\":");
    ASSERT_NE(last, std::string::npos) << reply;
    unsigned long long frame = 0;
    double input = 0, paced = 0;
    ASSERT_EQ(std::sscanf(reply.c_str() + last, "{\"f\":%llu,\"input\":%lf,\"paced\":%lf", &frame, &input, &paced), 3)
        << reply;
    if (c.late)
      EXPECT_LT(input, paced) << reply;
    else
      EXPECT_GT(input, paced) << reply;
  }
}

// A 2 x 2 24-bit BMP of one colour (bytes B, G, R).
std::string solid_bmp(unsigned char b, unsigned char g, unsigned char r) {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string f = "BM" + le32(70) + le32(0) + le32(54);
  f += le32(40) + le32(2) + le32(2) + std::string{1, 0, 24, 0} + le32(0) + le32(16) + le32(2835) + le32(2835) +
       le32(0) + le32(0);
  for (int row = 0; row < 2; row++) f += std::string{char(b), char(g), char(r), char(b), char(g), char(r), 0, 0};
  return f;
}

// The "psx.bezel" built-in: its feature's artwork fills the window around
// the 4:3 picture (black without it) and the picture itself is unchanged.
TEST_F(DebugWindow, TheBezelModFillsTheWindowAroundThePictureWithItsArtwork) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  fs::copy_file(fs::path(MORV_OUTPUT_DIR) / "game.toml", t / "game.toml");
  t.write("mods/bundled/bezel-art/1.0.0/manifest.toml",
          "format_version = 7\nid = \"bezel-art\"\nversion = \"1.0.0\"\nname = \"Bezel art\"\n"
          "[[target]]\ngame_id = \"SLUS_007.43\"\n[[feature]]\nid = \"bezel\"\nname = \"Bezel\"\n"
          "[[resource]]\nfeature = \"bezel\"\nid = \"artwork\"\nlabel = \"Artwork\"\n"
          "[[plugin]]\nfeature = \"bezel\"\nid = \"psx.bezel\"\n");
  t.write("mods/bundled/bezel-art/frame.bmp", solid_bmp(0xFF, 0x00, 0xFF));
  // 800 x 480: the 640 x 480 picture between two 80-column bars.
  constexpr int kW = 800, kH = 480, kBar = 80;
  std::vector<uint32_t> shown[2];
  for (const bool bezel : {false, true}) {
    SCOPED_TRACE(bezel ? "bezel" : "none");
    t.write("mods/state.toml", std::string("format_version = 2\n[[package]]\nid = \"bezel-art\"\nenabled = true\n"
                                           "[[feature]]\npackage_id = \"bezel-art\"\nid = \"bezel\"\nenabled = ") +
                                   (bezel ? "true" : "false") + "\n[feature.resources]\nartwork = \"" +
                                   (t / "mods/bundled/bezel-art/frame.bmp").string() + "\"\n");
    start({"--renderer", "opengl", "--window-title", "bezel"},
          {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1"});
    const std::string first = run_to(2);  // the window is up
    ASSERT_EQ(field(first, "frame"), "2") << first << log();
    ASSERT_TRUE(resize_window_named(x.display(), "bezel", kW, kH));
    ASSERT_EQ(field(run_to(150), "frame"), "150") << log();
    int w = 0, h = 0;
    shown[bezel] = window_pixels_named(x.display(), "bezel", &w, &h);
    ask("quit");
    EXPECT_EQ(finish(), 0) << log();
    EXPECT_EQ(log().find("bezel artwork 2x2 from ") != std::string::npos, bezel) << log();
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    size_t wrong = 0;
    for (int y = 0; y < kH; y++)
      for (int c = 0; c < kBar; c++)
        for (const int col : {c, kW - 1 - c}) wrong += shown[bezel][size_t(y) * kW + col] != (bezel ? 0xFF00FFu : 0u);
    EXPECT_EQ(wrong, 0u);
  }
  size_t differ = 0;
  for (int y = 0; y < kH; y++)
    for (int c = kBar; c < kW - kBar; c++) differ += shown[0][size_t(y) * kW + c] != shown[1][size_t(y) * kW + c];
  EXPECT_EQ(differ, 0u);
}

}  // namespace
