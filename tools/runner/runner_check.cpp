/*
 * Turns the files a run left in its output folder into a RunOutput and tests it against the
 * expectations, collecting one readable line per finding instead of stopping at the first. The
 * caller must set status, signal and output between loading and checking, as these don't come from
 * the folder. The line and picture comparisons return something empty on a match, and the checker
 * treats that as agreement.
 */
#include "tools/runner/runner_check.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace runner {

namespace fs = std::filesystem;

namespace {

// Leaves `out` untouched when the file can't be opened, so callers must look at the return value
// before using a reused string.
bool read_text(const fs::path &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines. A carriage return
// stays part of its line.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool contains(const std::vector<std::string> &v, const std::string &s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The deleter is stb's own free function, since stb allocated the pixels. Both are named in the
// initializer because a function pointer deleter has no usable default.
struct Picture {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, void (*)(void *)> rgb{nullptr, stbi_image_free};
};

bool load_picture(const fs::path &path, Picture &p, std::string &error) {
  int channels = 0;
  // Asking for 3 channels makes each pixel three bytes whatever the file holds; an alpha channel
  // is therefore not compared.
  p.rgb.reset(stbi_load(path.c_str(), &p.w, &p.h, &channels, 3));
  if (!p.rgb) {
    // Tells a picture the run never wrote from one that exists but can't be decoded.
    error = path.string() + ": " + (fs::exists(path) ? stbi_failure_reason() : "not produced");
    return false;
  }
  return true;
}

std::string hex_rgb(const unsigned char *px) {
  // Room for "#", six hex digits and the terminator.
  char s[8];
  std::snprintf(s, sizeof s, "#%02X%02X%02X", px[0], px[1], px[2]);
  return s;
}

}  // namespace

// Each result.txt line splits at its first space, so values may contain spaces: "reason a b" gives
// key "reason" and value "a b". Lines without a space are dropped, and a repeated key keeps its
// last value.
RunOutput load_run_output(const fs::path &dir) {
  RunOutput r;
  std::string text;
  if (read_text(dir / "result.txt", text))
    for (const std::string &l : lines_of(text))
      if (const size_t sp = l.find(' '); sp != std::string::npos) r.result[l.substr(0, sp)] = l.substr(sp + 1);
  if (read_text(dir / "tty.txt", text)) r.tty = lines_of(text);
  r.has_crash_note = read_text(dir / "psx_crash.txt", r.crash_note);
  r.has_report = read_text(dir / "psx_last_run_report.json", r.report);
  return r;
}

std::vector<std::string> verdict_lines(const std::vector<std::string> &tty) {
  std::vector<std::string> v;
  for (const std::string &l : tty)
    if (l.rfind("PASS ", 0) == 0 || l.rfind("FAIL ", 0) == 0) v.push_back(l);
  return v;
}

std::vector<std::string> line_diff(const std::vector<std::string> &want, const std::vector<std::string> &got) {
  if (want == got) return {};
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) i++;
  std::vector<std::string> d;
  d.push_back("first difference at line " + std::to_string(i + 1) + " (expected " + std::to_string(want.size()) +
              " lines, got " + std::to_string(got.size()) + "):");
  // Guards the unsigned subtraction when the difference is in the first two lines.
  const size_t from = i >= 2 ? i - 2 : 0;
  for (size_t k = from; k < i; k++) d.push_back("    " + want[k]);
  for (size_t k = i; k < want.size() && k < i + 3; k++) d.push_back("  - " + want[k]);
  for (size_t k = i; k < got.size() && k < i + 3; k++) d.push_back("  + " + got[k]);
  return d;
}

std::string compare_pictures(const fs::path &want, const fs::path &got) {
  Picture a, b;
  std::string error;
  if (!load_picture(want, a, error) || !load_picture(got, b, error)) return error;
  if (a.w != b.w || a.h != b.h)
    return got.filename().string() + ": " + std::to_string(b.w) + "x" + std::to_string(b.h) + ", expected " +
           std::to_string(a.w) + "x" + std::to_string(a.h);
  size_t differ = 0;
  // The box starts inside out, so the first differing pixel sets all four edges.
  int fx = -1, fy = -1, x0 = a.w, y0 = a.h, x1 = -1, y1 = -1;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++) {
      // Widening to size_t first keeps the product out of int. In a 320 wide picture, pixel (2,1)
      // starts at byte (320 + 2) * 3 = 966.
      const size_t at = (size_t(y) * a.w + x) * 3;
      if (std::equal(a.rgb.get() + at, a.rgb.get() + at + 3, b.rgb.get() + at)) continue;
      // The old count is zero only once, so fx and fy keep the first difference in row order.
      if (!differ++) fx = x, fy = y;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (!differ) return {};
  const size_t first = (size_t(fy) * a.w + fx) * 3;
  char box[96];
  std::snprintf(box, sizeof box, " within (%d,%d)-(%d,%d)", x0, y0, x1, y1);
  return got.filename().string() + ": " + std::to_string(differ) + " of " + std::to_string(size_t(a.w) * a.h) +
         " pixels differ" + box + "; first at (" + std::to_string(fx) + "," + std::to_string(fy) + "): got " +
         hex_rgb(b.rgb.get() + first) + ", expected " + hex_rgb(a.rgb.get() + first);
}

// Checks are independent, so one cause can give several lines. An empty result means the run
// passed.
std::vector<std::string> check_run(const Expectations &e, const RunOutput &run, const fs::path &test_dir,
                                   const fs::path &out_dir) {
  std::vector<std::string> f;
  if (run.status < 0)
    f.push_back("the runner was killed by signal " + std::to_string(run.signal));
  else if (run.status != e.status)
    f.push_back("exit status " + std::to_string(run.status) + ", expected " + std::to_string(e.status));
  const auto exit = run.result.find("exit");
  if (exit == run.result.end()) {
    // How the run ended matters only when status 0 is expected; a folder expecting another status
    // may end in a halt or crash.
    f.push_back("no result.txt");
  } else if (e.status == 0 && exit->second != "ended" && exit->second != "frames" && exit->second != "guest_exit" &&
             exit->second != "tty_pattern") {
    const auto reason = run.result.find("reason");
    f.push_back("the run did not end normally: " + exit->second +
                (reason != run.result.end() ? " (" + reason->second + ")" : ""));
  }
  // A FAIL line counts against the run even if the folder never mentions that test.
  for (const std::string &l : run.tty)
    if (l.rfind("FAIL ", 0) == 0) f.push_back("guest reports " + l);
  const std::vector<std::string> verdicts = verdict_lines(run.tty);
  for (const std::string &p : e.passes)
    if (!contains(verdicts, "PASS " + p)) f.push_back("missing PASS " + p);
  // A folder that names none of these must at least see one PASS line, so a program that prints
  // nothing can't pass. Crash and report expectations don't count here.
  const bool any_expectation =
      !e.passes.empty() || !e.lines.empty() || !e.outputs.empty() || e.tty || !e.pictures.empty() || !e.digests.empty();
  if (!any_expectation &&
      std::none_of(verdicts.begin(), verdicts.end(), [](const std::string &l) { return l.rfind("PASS ", 0) == 0; }))
    f.push_back("no PASS line");
  for (const std::string &l : e.lines)
    if (!contains(run.tty, l)) f.push_back("missing TTY line \"" + l + "\"");
  for (const std::string &o : e.outputs)
    if (run.output.find(o) == std::string::npos) f.push_back("the output lacks \"" + o + "\"");
  if (e.tty)
    for (const std::string &l : line_diff(*e.tty, run.tty)) f.push_back("tty.txt: " + l);
  if (!e.crashes.empty() && !run.has_crash_note) f.push_back("no psx_crash.txt");
  for (const std::string &c : e.crashes)
    if (run.has_crash_note && run.crash_note.find(c) == std::string::npos)
      f.push_back("psx_crash.txt lacks \"" + c + "\": " + run.crash_note);
  // Expecting a crash also requires the run report, even with no cpu values listed.
  if (!e.crashes.empty() || !e.reports.empty()) {
    if (!run.has_report) {
      f.push_back("no psx_last_run_report.json");
    } else {
      if (run.report.find("\"reason\"") == std::string::npos) f.push_back("the run report has no reason");
      const size_t at = run.report.find("\"cpu\": {");
      // The cpu object is cut at the first "}", which relies on it holding no nested object.
      // Searching only this piece keeps an equal key elsewhere in the report from matching.
      const size_t end = at == std::string::npos ? at : run.report.find('}', at);
      const std::string cpu = end == std::string::npos ? std::string() : run.report.substr(at, end + 1 - at);
      for (const auto &[key, value] : e.reports)
        if (cpu.find("\"" + key + "\": \"" + value + "\"") == std::string::npos)
          f.push_back("the run report's cpu lacks \"" + key + "\": \"" + value + "\": " + cpu);
    }
  }
  for (const auto &[what, want] : e.digests) {
    const auto got = run.result.find("sha256_" + what);
    if (got == run.result.end())
      f.push_back("no sha256 of " + what + " in result.txt");
    else if (got->second != want)
      f.push_back("sha256 " + what + ": got " + got->second + ", expected " + want);
  }
  for (const std::string &name : e.pictures) {
    const fs::path ref = test_dir / name, produced = out_dir / name;
    const std::string d = compare_pictures(ref, produced);
    if (d.empty()) continue;
    std::string line = d;
    std::error_code ec;
    // For "a.png" this gives "a.actual.png" in the test folder.
    const fs::path actual = test_dir / (fs::path(name).stem().string() + ".actual.png");
    if (fs::exists(produced, ec)) {
      fs::copy_file(produced, actual, fs::copy_options::overwrite_existing, ec);
      // If the copy fails, the message points to the picture in the output folder instead.
      line += ec ? "; produced picture kept as " + produced.string() : "; produced picture left as " + actual.string();
    }
    f.push_back(line);
  }
  return f;
}

}  // namespace runner
