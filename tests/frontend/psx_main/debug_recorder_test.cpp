// The frame recorder of a driven run on the demo disc: a history record of
// every frame (registers, interrupts, display, pad, watched memory), a frame
// fingerprint of every frame, and with PSX_DISPLAY_RING the picture and the
// VRAM of the last 64 frames. The watched memory of each frame agrees with
// what the demo does each frame (its spin angle grows by 24), and the
// newest record with the live machine held at that frame.
#include <cstring>

#include "tests/frontend/psx_main/debug_rows.h"

namespace {

std::string hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// The little-endian word of a hexadecimal byte text.
uint32_t le32(const std::string &hex, size_t byte = 0) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | (uint32_t)std::stoul(hex.substr((byte + (size_t)i) * 2, 2), nullptr, 16);
  return v;
}

// The text of an array after "key":[ up to its closing bracket.
std::string array_text(const std::string &reply, const std::string &key) {
  const size_t at = reply.find("\"" + key + "\":[");
  return at == std::string::npos ? "" : reply.substr(at, reply.find(']', at) - at + 1);
}

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class DebugRecorder : public DebugMachine {
 protected:
  std::string frame_ram(uint64_t frame, uint32_t addr, int len) {
    return ask("read_frame_ram", "\"frame\":" + std::to_string(frame) + ",\"addr\":\"" + hex32(addr) +
                                     "\",\"len\":" + std::to_string(len));
  }
};

TEST_F(DebugRecorder, EveryFrameIsRecordedWithItsWatchedMemory) {
  start({}, {"PSX_DISPLAY_RING=1"});
  const uint32_t spin = symbol("s_spin");
  ASSERT_NE(spin, 0u);
  const uint32_t window = spin - 8;
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  EXPECT_EQ(ask("set_snapshot", "\"slot\":1,\"addr\":\"" + hex32(window) + "\""),
            "{\"id\":5,\"ok\":true,\"slot\":1,\"addr\":\"" + hex32(window) + "\"}\n");
  ASSERT_EQ(field(run_to(190), "frame"), "190");

  // One record per frame boundary since the first: frames 0..189.
  EXPECT_EQ(ask("history"), "{\"id\":5,\"ok\":true,\"count\":190,\"oldest\":0,\"newest\":189}\n");
  check_rows({
      {"get_frame",
       "\"frame\":189",
       {"frame", "verify_pass", "diff_count", "cop0_sr", "cop0_cause", "cop0_epc", "i_stat", "i_mask", "display",
        "pad_buttons", "sio_stat", "sio_ctrl", "dispatch_count", "total_dispatches", "last_func", "gpr"}},
      {"get_snapshots", "", {"snapshots", "slot", "addr", "active"}},
      {"record_frame", "\"frame\":3", {"armed_frame", "cur_frame"}},
      {"record_frame_dump", "\"kind\":4", {"frame", "total", "overflow", "offset", "entries"}},
      {"record_reads_dump", "", {"frame", "total", "offset", "entries"}},
      {"frame_fingerprint", "", {"total", "available", "entries"}},
      {"display_ring_stats", "", {"capacity", "valid", "oldest_frame", "newest_frame"}},
  });

  // The newest record is the machine held now.
  const std::string rec = ask("get_frame", "\"frame\":189"), regs = ask("get_registers"), gpu = ask("gpu_state");
  EXPECT_EQ(array_text(rec, "gpr"), array_text(regs, "gpr"));
  for (const char *k : {"cop0_sr", "cop0_cause", "cop0_epc", "i_stat", "i_mask"})
    EXPECT_EQ(field(rec, k), field(regs, k)) << k;
  EXPECT_EQ(field(rec, "verify_pass"), "-1");
  EXPECT_EQ(field(rec, "total_dispatches"), "189");
  EXPECT_EQ(field(rec, "last_func"), "(no tracking)");
  EXPECT_NE(rec.find("\"display\":{\"x\":" + field(gpu, "display_x") + ",\"y\":" + field(gpu, "display_y") +
                     ",\"w\":" + field(gpu, "width") + ",\"h\":" + field(gpu, "height") + ",\"disabled\":0}"),
            std::string::npos)
      << rec << gpu;
  EXPECT_EQ(field(rec, "sio_stat"), field(ask("sio_state"), "sio_stat"));

  // The resolution in force of a headless software run: the display at
  // scale 1, no OpenGL surface and no window.
  const std::string video = ask("video_info");
  EXPECT_EQ(
      missing_key(video, {"backend",        "preset",    "reference_lines", "requested_scale", "effective_scale",
                          "internal_lines", "gl",        "gl_max_dim",      "fbo_w",           "fbo_h",
                          "hidpi_window",   "window_w",  "drawable_h",      "display_x",       "display_y",
                          "display_w",      "display_h", "hr_scale",        "windowed",        "hires_window_mib"}),
      "");
  EXPECT_EQ(field(video, "backend"), "software");
  EXPECT_EQ(field(video, "effective_scale"), "1");
  EXPECT_EQ(field(video, "internal_lines"), field(gpu, "height"));
  EXPECT_EQ(field(video, "gl"), "0");
  EXPECT_EQ(field(video, "window_w"), "0");
  for (const char *k : {"display_x", "display_y"}) EXPECT_EQ(field(video, k), field(gpu, k)) << k;
  EXPECT_EQ(field(video, "display_w"), field(gpu, "width"));

  // The watched word of each frame: the spin grows by the demo's speed, 24,
  // a frame; the newest equals the guest's word now.
  uint32_t last = 0;
  for (uint64_t f = 150; f < 190; f++) {
    const std::string r = frame_ram(f, spin, 4);
    ASSERT_TRUE(ok_reply(r)) << f << ": " << r;
    const uint32_t v = le32(field(r, "hex"));
    if (f > 150) {
      EXPECT_EQ(v - last, 24u) << f;
    }
    last = v;
  }
  EXPECT_EQ((int32_t)last, ram_word(spin));
  EXPECT_EQ(field(frame_ram(189, window, 200), "len"), "128");  // the window's whole 128 bytes
  EXPECT_EQ(le32(field(frame_ram(189, window, 12), "hex"), 8), last);

  // Fingerprints: one a frame, numbered from 1, oldest first.
  const std::string prints = ask("frame_fingerprint", "\"count\":0");
  EXPECT_EQ(field(prints, "total"), "190");
  EXPECT_EQ(field(prints, "available"), "190");
  EXPECT_NE(
      prints.find("\"entries\":[{\"frame\":1,\"wr\":\"0x14650fb0739d0383\",\"pc\":\"0x14650fb0739d0383\",\"wc\":0,"
                  "\"ws\":\"0x0000000000000000\",\"mmio\":\"0x14650fb0739d0383\",\"mc\":0,"
                  "\"sp\":\"0x14650fb0739d0383\",\"sc\":0,\"qc\":0,\"cyc\":"),
      std::string::npos)
      << prints;
  EXPECT_EQ(count_of(prints, "{\"frame\":"), 1u);
  const std::string span = ask("frame_fingerprint", "\"frame_lo\":5,\"frame_hi\":7");
  EXPECT_EQ(count_of(span, "{\"frame\":"), 3u) << span;
  EXPECT_NE(span.find("[{\"frame\":5,"), std::string::npos) << span;
  EXPECT_NE(span.find("{\"frame\":7,"), std::string::npos) << span;
  const std::string upto = ask("frame_fingerprint", "\"frame_hi\":2");
  EXPECT_EQ(count_of(upto, "{\"frame\":"), 2u) << upto;

  // Lists of frames: at most 200, an empty one when the end comes first,
  // frames not recorded yet marked.
  const std::string range = ask("frame_range", "\"start\":5,\"end\":204");
  EXPECT_EQ(count_of(range, "{\"frame\":"), 200u);
  EXPECT_EQ(count_of(range, "\"available\":false"), 15u);  // 190..204
  EXPECT_NE(range.find("{\"frame\":5,\"verify\":-1,\"sr\":\"0x"), std::string::npos) << range.substr(0, 200);
  const std::string series = ask("frame_timeseries", "\"start\":180,\"end\":191");
  EXPECT_EQ(count_of(series, "{\"f\":"), 10u);
  EXPECT_NE(series.find(",null,null]}"), std::string::npos) << series;
  EXPECT_EQ(ask("frame_range", "\"start\":10,\"end\":5"), "{\"id\":5,\"ok\":true,\"frames\":[]}\n");

  // The one-frame read recording: armed for a frame, nothing feeds it here.
  EXPECT_EQ(field(ask("record_frame", "\"frame\":200"), "armed_frame"), "200");
  EXPECT_EQ(ask("record_frame_dump", "\"kind\":4,\"count\":0"),
            "{\"id\":5,\"ok\":true,\"frame\":200,\"total\":0,\"overflow\":0,\"offset\":0,\"entries\":[]}\n");
  EXPECT_EQ(ask("record_reads_dump", "\"offset\":-3"),
            "{\"id\":5,\"ok\":true,\"frame\":200,\"total\":0,\"offset\":0,\"entries\":[]}\n");
  EXPECT_EQ(field(ask("record_frame"), "armed_frame"), "-1");
  EXPECT_EQ(ask("first_failure"), "{\"id\":5,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}\n");

  const struct {
    std::string cmd, keys, error;
  } refused[] = {
      {"get_frame", "", "missing frame"},
      {"get_frame", "\"frame\":190", "frame not in buffer"},
      {"frame_range", "\"start\":3", "missing start/end"},
      {"frame_range", "\"start\":5,\"end\":205", "max 200 frames per request"},
      {"frame_timeseries", "\"start\":0,\"end\":300", "max 200 frames per request"},
      {"read_frame_ram", "\"addr\":\"0x80010000\"", "missing frame"},
      {"read_frame_ram", "\"frame\":189", "missing addr"},
      {"read_frame_ram", "\"frame\":190,\"addr\":\"" + hex32(spin) + "\"", "frame not in buffer"},
      {"read_frame_ram", "\"frame\":149,\"addr\":\"" + hex32(spin) + "\"",
       "address not in any snapshot region for this frame"},  // before the window was set
      {"read_frame_ram", "\"frame\":189,\"addr\":\"" + hex32(window + 1) + "\",\"len\":128",
       "address not in any snapshot region for this frame"},
      {"set_snapshot", "\"addr\":\"0x80010000\"", "invalid slot (0-3)"},
      {"set_snapshot", "\"slot\":4,\"addr\":\"0x80010000\"", "invalid slot (0-3)"},
      {"set_snapshot", "\"slot\":0", "missing addr"},
      {"display_ring_get", "\"path\":\"a.png\"", "missing frame"},
      {"display_ring_get", "\"frame\":189", "missing path"},
      {"display_ring_get", "\"frame\":125,\"path\":\"a.png\"", "frame not in display ring"},  // 64 frames gone
      {"display_ring_aux", "\"frame\":190,\"path\":\"a.raw\"", "frame not in display ring"},
      {"display_ring_aux", "\"frame\":189,\"path\":\"../a.raw\"", "path leaves the debug folder"},
  };
  for (const auto &r : refused)
    EXPECT_EQ(ask(r.cmd, r.keys), "{\"id\":5,\"ok\":false,\"error\":\"" + r.error + "\"}\n") << r.cmd << " " << r.keys;
  EXPECT_EQ(ask("set_snapshot", "\"slot\":1,\"addr\":\"0\""),
            "{\"id\":5,\"ok\":true,\"slot\":1,\"addr\":\"0x00000000\"}\n");
  EXPECT_NE(ask("get_snapshots").find("{\"slot\":1,\"addr\":\"0x00000000\",\"active\":0}"), std::string::npos);

  // The display ring holds the last 64 frames: the picture as shown and the
  // whole VRAM, which at the newest frame is the VRAM now. A slot is 640 x
  // 256 plus 1024 x 512 16-bit pixels, 1,376,256 bytes: 84 MiB for 64.
  EXPECT_NE(log().find("morvathen: display ring armed: 64 frames, 84.0 MiB\n"), std::string::npos) << log();
  EXPECT_EQ(ask("display_ring_stats"),
            "{\"id\":5,\"ok\":true,\"capacity\":64,\"valid\":64,\"oldest_frame\":126,\"newest_frame\":189}\n");
  const std::string shot = ask("display_ring_get", "\"frame\":189,\"path\":\"ring/189.png\"");
  EXPECT_EQ(field(shot, "width"), field(gpu, "width")) << shot;
  EXPECT_EQ(field(shot, "height"), field(gpu, "height")) << shot;
  const std::string png = read_file(t / "xdg" / "morvathen" / "debug" / "ring" / "189.png");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
  EXPECT_EQ(std::to_string((uint8_t)png[18] << 8 | (uint8_t)png[19]), field(gpu, "width"));  // IHDR width
  const std::string aux = ask("display_ring_aux", "\"frame\":189,\"path\":\"ring/189.raw\"");
  EXPECT_EQ(field(aux, "vram_words"), "524288") << aux;
  const std::string raw = read_file(t / "xdg" / "morvathen" / "debug" / "ring" / "189.raw");
  ASSERT_EQ(raw.size(), 1048576u);
  const int row = std::stoi(field(gpu, "display_y")) + 100;
  const std::string peek = field(ask("vram_peek", "\"x\":0,\"y\":" + std::to_string(row) + ",\"w\":128"), "hex");
  ASSERT_EQ(peek.size(), 512u);
  for (int x = 0; x < 128; x++) {
    char word[8];
    const size_t at = ((size_t)row * 1024 + (size_t)x) * 2;
    std::snprintf(word, sizeof word, "%02x%02x", (uint8_t)raw[at + 1], (uint8_t)raw[at]);
    ASSERT_EQ(peek.substr((size_t)x * 4, 4), word) << x;
  }
}

// Without PSX_DISPLAY_RING the display ring takes no memory until a client
// first asks for it; from then on it keeps the frames; the history is kept
// all the same.
TEST_F(DebugRecorder, TheDisplayRingStartsWhenFirstAsked) {
  start({});
  ASSERT_EQ(field(run_to(20), "frame"), "20");
  EXPECT_EQ(log().find("display ring"), std::string::npos) << log();
  EXPECT_EQ(ask("display_ring_get", "\"frame\":19,\"path\":\"a.png\""),
            "{\"id\":5,\"ok\":false,\"error\":\"display ring started now; it keeps the frames from the next one on\"}\n");
  EXPECT_NE(log().find("morvathen: display ring armed: 64 frames,"), std::string::npos) << log();
  ASSERT_EQ(field(run_to(25), "frame"), "25");
  const std::string stats = ask("display_ring_stats");
  EXPECT_EQ(field(stats, "newest_frame"), "24") << stats;
  EXPECT_GE(std::stoi(field(stats, "valid")), 4) << stats;
  EXPECT_EQ(ask("display_ring_get", "\"frame\":19,\"path\":\"a.png\""),
            "{\"id\":5,\"ok\":false,\"error\":\"frame not in display ring\"}\n");
  EXPECT_NE(ask("display_ring_get", "\"frame\":24,\"path\":\"b.png\"").find("\"ok\":true"), std::string::npos);
  EXPECT_TRUE(fs::exists(t / "xdg" / "morvathen" / "debug" / "b.png"));
  EXPECT_EQ(field(ask("history"), "count"), "25");
}

}  // namespace
