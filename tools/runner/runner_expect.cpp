#include "tools/runner/runner_expect.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <regex>
#include <sstream>

namespace runner {

namespace {

bool read_file(const std::filesystem::path &path, std::string &out, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool whole_number(const std::string &s, uint64_t &out) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoull(s);
  return true;
}

}  // namespace

bool parse_expectations(const std::string &text, const std::string &file, Expectations &out, std::string &error) {
  static const std::regex kDirective(R"(^([a-z0-9_]+)(?: (.*))?$)");
  static const std::regex kReport(R"(^([a-z0-9_]+) (.+)$)");
  static const std::regex kDigest(R"(^(ram|vram|spu_ram) ([0-9a-f]{64})$)");
  int number = 0;
  for (const std::string &line : split_lines(text)) {
    ++number;
    auto fail = [&](const std::string &what) {
      error = file + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    if (!std::regex_match(line, m, kDirective)) return fail("not a directive: " + line);
    const std::string key = m[1], value = m[2];
    if (key != "modes" && value.empty()) return fail(key + " needs a value");
    uint64_t n = 0;
    if (key == "status") {
      if (!whole_number(value, n) || n > 255) return fail("status takes 0..255, not \"" + value + "\"");
      out.status = int(n);
    } else if (key == "pass") {
      out.passes.push_back(value);
    } else if (key == "line") {
      out.lines.push_back(value);
    } else if (key == "output") {
      out.outputs.push_back(value);
    } else if (key == "crash") {
      out.crashes.push_back(value);
    } else if (key == "report") {
      std::smatch r;
      if (!std::regex_match(value, r, kReport)) return fail("report takes KEY VALUE");
      out.reports.emplace_back(r[1], r[2]);
    } else if (key == "modes") {
      std::istringstream words(value);
      out.modes.clear();
      for (std::string w; words >> w;) {
        if (w != "hle" && w != "fiber" && w != "interp") return fail("unknown mode \"" + w + "\" (hle, fiber, interp)");
        out.modes.push_back(w);
      }
      if (out.modes.empty()) return fail("modes names no mode");
    } else if (key == "frames") {
      if (!whole_number(value, n) || n == 0) return fail("frames takes a positive whole number");
      out.frames = n;
    } else if (key == "time") {
      if (!whole_number(value, n) || n == 0) return fail("time takes a positive whole number of seconds");
      out.time_limit = double(n);
    } else if (key == "boot") {
      if (value != "disc" && value != "embedded") return fail("boot takes disc or embedded");
      out.boot = value;
    } else if (key == "sha256") {
      std::smatch d;
      if (!std::regex_match(value, d, kDigest))
        return fail("sha256 takes ram|vram|spu_ram and 64 lower-case hex digits");
      out.digests[d[1]] = d[2];
    } else {
      return fail("unknown directive: " + line);
    }
  }
  return true;
}

bool load_test_folder(const std::filesystem::path &dir, const std::filesystem::path &expect_file, Expectations &out,
                      std::string &error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = dir.string() + ": not a folder";
    return false;
  }
  std::string text;
  const fs::path expect = expect_file.empty() ? dir / "expect.txt" : expect_file;
  if (!expect_file.empty() || fs::exists(expect, ec)) {
    if (!read_file(expect, text, error) || !parse_expectations(text, expect.string(), out, error)) return false;
  }
  const fs::path tty = dir / "tty.txt";
  if (fs::exists(tty, ec)) {
    if (!read_file(tty, text, error)) return false;
    out.tty = split_lines(text);
  }
  static const std::regex kFrame(R"(^display_([0-9]{6})\.png$)");
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->path().extension() != ".png" || name.find(".actual.") != std::string::npos) continue;
    std::smatch m;
    if (std::regex_match(name, m, kFrame)) {
      const uint64_t f = std::stoull(m[1].str());
      if (f == 0) {
        error = it->path().string() + ": frame 0 is never shown";
        return false;
      }
      out.picture_frames.push_back(f);
    } else if (name != "display.png" && name != "vram.png") {
      error = it->path().string() + ": not a reference picture name (display.png, vram.png, display_NNNNNN.png)";
      return false;
    }
    out.pictures.push_back(name);
  }
  std::sort(out.pictures.begin(), out.pictures.end());
  return true;
}

uint64_t dump_interval_for(const std::vector<uint64_t> &frames) {
  uint64_t g = 0;
  for (uint64_t f : frames) g = std::gcd(g, f);
  return g;
}

bool resolve_symbols(std::string &text, const std::map<std::string, uint32_t> &symbols, std::string &error) {
  static const std::regex kSym(R"(\{([A-Za-z0-9_]+)\})");
  std::smatch m;
  while (std::regex_search(text, m, kSym)) {
    const auto it = symbols.find(m[1]);
    if (it == symbols.end()) {
      error = "symbol " + m[1].str() + " is not in the program";
      return false;
    }
    char addr[9];
    std::snprintf(addr, sizeof addr, "%08X", it->second);
    text.replace(size_t(m.position(0)), size_t(m.length(0)), addr);
  }
  return true;
}

}  // namespace runner
