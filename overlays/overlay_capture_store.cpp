// The capture store: commits of capture files into the latest file and the
// history directory, the addendum lines, the preserve writer that saves code
// a CD-ROM transfer is about to overwrite, and the DMA log.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/dirty_ram.h"
#include "core/fntrace.h"
#include "core/memory.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_capture_internal.h"
#include "util/crc32.h"
#include "util/psx_log.h"

namespace {

// The log keeps one entry per start address, holding the newest data sent there.
struct CaptureDmaEntry {
  u32 addr, len;
  std::vector<u8> data;
};

// The written flag tells "no line recorded yet" apart from a real last_sig, so the first commit is
// not taken for a repeat.
struct History {
  bool enabled = false;
  std::string persist_dir, addendum, game_id, session;
  u32 sequence = 0;
  u64 last_sig = 0;
  bool written = false;
};

struct Store {
  std::string path;
  bool enabled = false, active = false;
  // Held through a whole commit, because the preserve writer and a direct caller may commit at the
  // same time. It also covers the history fields while a commit records its addendum line.
  std::mutex commit_mutex;
  u64 latest_commit_seq = 0;
  History history;
  // Guards the queue, the stop flag and the starting of the thread. It is not held during file
  // work.
  std::mutex preserve_mutex;
  std::condition_variable preserve_cond;
  std::thread preserve_thread;
  // A list linked through the snapshots' own next field. The tail is null whenever the head is,
  // and enqueueing relies on that.
  CaptureSnapshot *preserve_head = nullptr, *preserve_tail = nullptr;
  bool preserve_stop = false;
  std::vector<CaptureDmaEntry> entries;
};

Store &S() {
  static Store *s = new Store;  // lives past static destruction: writer threads may still commit
  return *s;
}

// On Linux a thread id given to setpriority affects that thread alone, so the game's threads keep
// their priority.
void lower_thread_priority() {
  setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 10);
}

// An empty file counts as success with an empty string; false means it could not be opened or
// read.
bool read_whole(const char *path, std::string &out) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The data is on disk before this returns true, so callers can rename the file into place without
// exposing a half-written one.
bool write_synced(const char *path, const std::string &data) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool exists(const char *path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

/* The capture file without white space outside string literals; false when
   it ends inside a string. */
bool minify_json(const std::string &in, std::string &out) {
  out.clear();
  // esc marks the character after a backslash, so an escaped quote does not end the string and
  // blanks behind it are kept.
  bool in_str = false, esc = false;
  for (char c : in) {
    if (in_str) {
      out += c;
      if (esc) esc = false;
      else if (c == '\\') esc = true;
      else if (c == '"') in_str = false;
    } else if (c == '"') {
      in_str = true;
      out += c;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') {
      out += c;
    }
  }
  return !in_str;
}

std::string json_string(const std::string &s) {
  std::string out = "\"";
  char u[8];
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20) {
      std::snprintf(u, sizeof u, "\\u%04X", c);
      out += u;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

bool append_addendum_line(const std::string &line) {
  History &h = S().history;
  std::string existing;
  std::string text = line;
  // If the file does not end in a newline, as after an append cut short, one is put first so the
  // new record gets its own line. A missing file fails the read and is created by the append.
  if (read_whole(h.addendum.c_str(), existing) && !existing.empty() && existing.back() != '\n') text = "\n" + text;
  FILE *f = std::fopen(h.addendum.c_str(), "ab");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

/* One addendum line per distinct commit; failures only log. */
void record_addendum(const char *history_file, const char *reason, u64 sig) {
  History &h = S().history;
  // Only the last recorded signature is compared: commits A, A, B, A give three lines.
  if (!h.enabled || (h.written && h.last_sig == sig)) return;
  // Counted before the work is tried, so a failed attempt leaves a gap in the sequence.
  h.sequence++;
  char head[512];
  std::string line;
  bool update_sig = true;
  // With a persist directory the capture is copied there and the line holds only its path (v2).
  // Without one, or when the copy fails, the line carries the whole capture (v1).
  if (!h.persist_dir.empty()) {
    char name[160];
    std::snprintf(name, sizeof name, "_%04u_%016llX.json", h.sequence, (unsigned long long)sig);
    const std::string target = h.persist_dir + "/" + h.game_id + "_" + h.session + name;
    const std::string tmp = target + ".tmp-p" + std::to_string(getpid());
    std::string data;
    bool ok = read_whole(history_file, data) && write_synced(tmp.c_str(), data) &&
              std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
      std::remove(tmp.c_str());
      std::printf("morvathen: failed to persist overlay capture snapshot %s\n", target.c_str());
      // The line is still written in the embedded form, but the signature is not remembered, so
      // the same capture coming again tries the copy once more.
      update_sig = false;
    } else {
      std::snprintf(head, sizeof head,
                    "{\"schema\":\"morvathen overlay capture addendum v2\",\"game\":\"%s\",\"session\":\"%s\","
                    "\"sequence\":%u,\"reason\":\"%s\",\"fnv64\":\"%016llX\",\"snapshot\":",
                    h.game_id.c_str(), h.session.c_str(), h.sequence, reason, (unsigned long long)sig);
      line = std::string(head) + json_string(target) + "}\n";
    }
  }
  // A record must fit on one line, so the file's line breaks are stripped before it is embedded.
  if (line.empty()) {
    std::string data, flat;
    if (!read_whole(history_file, data) || !minify_json(data, flat)) {
      std::printf("morvathen: failed to append overlay capture history %s\n", h.addendum.c_str());
      return;
    }
    std::snprintf(head, sizeof head,
                  "{\"schema\":\"morvathen overlay capture addendum v1\",\"game\":\"%s\",\"session\":\"%s\","
                  "\"sequence\":%u,\"reason\":\"%s\",\"fnv64\":\"%016llX\",\"captures\":",
                  h.game_id.c_str(), h.session.c_str(), h.sequence, reason, (unsigned long long)sig);
    line = std::string(head) + flat + "}\n";
  }
  if (!append_addendum_line(line)) {
    std::printf("morvathen: failed to append overlay capture history %s\n", h.addendum.c_str());
    return;
  }
  if (update_sig) {
    h.last_sig = sig;
    h.written = true;
  }
}

// Takes snapshots from the head of the queue, commits them and frees them. A failed one goes back
// to the tail, so it does not hold up the others.
void preserve_thread_main() {
  lower_thread_priority();
  Store &s = S();
  for (;;) {
    CaptureSnapshot *snap;
    bool stopping;
    {
      std::unique_lock<std::mutex> lk(s.preserve_mutex);
      s.preserve_cond.wait(lk, [&] { return s.preserve_head || s.preserve_stop; });
      // Reached with an empty queue only when stopping, so a stop first drains everything queued.
      if (!s.preserve_head) return;
      snap = s.preserve_head;
      // Unlinked under the lock and written after it is released, so a thread that enqueues never
      // waits for the disk.
      s.preserve_head = snap->next;
      if (!s.preserve_head) s.preserve_tail = nullptr;
      snap->next = nullptr;
      stopping = s.preserve_stop;
    }
    if (write_and_commit_snapshot(capture_snapshot_view(*snap), "preserve-outgoing", snap->seq) != 0) {
      delete snap;
      continue;
    }
    snap->commit_failures++;
    // While the game runs, a failing snapshot is retried without limit. Once a stop is seen it is
    // dropped at its fifth failure or later, so shut-down comes to an end.
    if (stopping && snap->commit_failures >= 5) {
      std::printf("morvathen: ERROR: outgoing overlay snapshot could not be retained after shutdown retries\n");
      delete snap;
      continue;
    }
    // Copied before the snapshot goes back on the queue, so the delay below does not read it from
    // there.
    const u32 n = snap->commit_failures;
    {
      std::lock_guard<std::mutex> lk(s.preserve_mutex);
      if (s.preserve_tail) s.preserve_tail->next = snap;
      else s.preserve_head = snap;
      s.preserve_tail = snap;
    }
    // Waits 100, 200 and 300 ms after the first three failures, then 1000 ms each time. A stop
    // does not cut the wait short.
    std::this_thread::sleep_for(std::chrono::milliseconds(n >= 4 ? 1000 : 100 * n));
  }
}

// May be called repeatedly: a running thread is left alone, and after a stop and join a new one
// starts with the flag cleared.
bool preserve_start() {
  Store &s = S();
  std::lock_guard<std::mutex> lk(s.preserve_mutex);
  if (s.preserve_thread.joinable()) return true;
  s.preserve_stop = false;
  try {
    s.preserve_thread = std::thread(preserve_thread_main);
    // Linux allows 15 characters plus the NUL for a thread name, and this one uses all 15.
    pthread_setname_np(s.preserve_thread.native_handle(), "overlay-preserv");
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}

void preserve_stop_and_join() {
  Store &s = S();
  {
    std::lock_guard<std::mutex> lk(s.preserve_mutex);
    if (!s.preserve_thread.joinable()) return;
    // Set under the mutex so the writer cannot miss it between testing its condition and going to
    // sleep. The lock is released before the join, since the writer needs it to drain the queue.
    s.preserve_stop = true;
  }
  s.preserve_cond.notify_all();
  s.preserve_thread.join();
}

void set_store_dir(const char *dir) {
  S().path = std::string(dir ? dir : ".") + "/overlay_captures.json";
  preserve_start();
}

}  // namespace

// On 1 the writer thread owns the snapshot and may delete it at once, so the caller must not touch
// it again.
int preserve_snapshot_enqueue_owned(CaptureSnapshot *snap) {
  if (!snap || !preserve_start()) return 0;
  Store &s = S();
  {
    std::lock_guard<std::mutex> lk(s.preserve_mutex);
    snap->next = nullptr;
    if (s.preserve_tail) s.preserve_tail->next = snap;
    else s.preserve_head = snap;
    s.preserve_tail = snap;
  }
  s.preserve_cond.notify_one();
  return 1;
}

u64 write_and_commit_snapshot(const CaptureView &v, const char *reason, u64 seq) {
  // Process id and sequence keep concurrent writers apart. The file lies beside the latest file,
  // so the later rename stays in one directory.
  const std::string temp = S().path + "." + std::to_string(getpid()) + "." + std::to_string(seq) + ".tmp";
  if (!write_json_snapshot(temp.c_str(), v)) {
    std::remove(temp.c_str());
    return 0;
  }
  return capture_commit_temp(temp.c_str(), reason, seq);
}

/* History first (it only grows), then the latest file unless a newer
   snapshot already is; a failed history copy fails the commit. */
u64 capture_commit_temp(const char *temp, const char *reason, u64 seq) {
  // Computed from the file as read back, so an unreadable temporary file ends the commit before
  // anything is changed.
  const u64 sig = capture_file_sig(temp);
  if (sig == 0) {
    std::remove(temp);
    return 0;
  }
  Store &s = S();
  std::lock_guard<std::mutex> lk(s.commit_mutex);
  const std::string dir = s.path + ".d";
  ::mkdir(dir.c_str(), 0755);
  std::string candidate;
  char name[64];
  std::string mine, theirs;
  const bool have_mine = read_whole(temp, mine);
  bool history_failed = !have_mine;
  // The history name is the signature, then the signature with "-1", "-2" and so on. A file with
  // the same bytes is reused without writing; one with other bytes under the same signature moves
  // on to the next suffix.
  for (u32 i = 0; have_mine; i++) {
    if (i == 0) std::snprintf(name, sizeof name, "/%016llX.json", (unsigned long long)sig);
    else std::snprintf(name, sizeof name, "/%016llX-%u.json", (unsigned long long)sig, i);
    candidate = dir + name;
    if (!exists(candidate.c_str())) {
      const std::string copy = candidate + "." + std::to_string(getpid()) + "." + std::to_string(seq) + ".tmp";
      if (!write_synced(copy.c_str(), mine) || std::rename(copy.c_str(), candidate.c_str()) != 0) {
        std::remove(copy.c_str());
        std::printf("morvathen: ERROR: additive capture history write failed: %s\n", candidate.c_str());
        history_failed = true;
      }
      break;
    }
    if (read_whole(candidate.c_str(), theirs) && theirs == mine) break;
  }
  // Commits can finish out of order: if snapshot 8 is already the latest, snapshot 7 goes into the
  // history only. An equal number passes, so a retried snapshot can still become the latest.
  if (seq < s.latest_commit_seq) {
    std::remove(temp);
  } else if (std::rename(temp, s.path.c_str()) != 0) {
    std::remove(temp);
    // Only logged: the commit still counts as done when the history holds the capture.
    std::printf("morvathen: ERROR: latest capture write failed: %s\n", s.path.c_str());
  } else {
    s.latest_commit_seq = seq;
  }
  // The latest file may already be replaced here; returning 0 makes the preserve writer try again
  // for the sake of the history copy.
  if (history_failed) return 0;
  record_addendum(candidate.c_str(), reason, sig);
  return sig;
}

extern "C" {

int overlay_capture_set_path(const char *path) {
  if (!path || !*path) path = "overlay_captures.json";
  const size_t n = std::strlen(path);
  // A refused path leaves the previous one in force.
  if (n > 767) {
    psx_log(PSX_LOG_ERROR, "morvathen: overlay capture path is too long (%zu bytes)\n", n);
    return 0;
  }
  S().path = path;
  preserve_start();
  return 1;
}

// The pointer is into the stored string and holds only until the path is next changed.
const char *overlay_capture_path(void) {
  return S().path.c_str();
}

void overlay_capture_set_enabled(int flag) {
  S().enabled = flag != 0;
}

int overlay_capture_active(void) {
  return S().active ? 1 : 0;
}

void overlay_capture_init(const char *dir) {
  set_store_dir(dir);
}

void overlay_capture_set_out_dir(const char *dir) {
  set_store_dir(dir);
}

void overlay_capture_configure_history(int enabled, const char *persist_dir, const char *game_id) {
  History &h = S().history;
  // Starts afresh, so the sequence and the remembered signature begin again with each
  // configuration.
  h = History{};
  h.enabled = enabled != 0;
  std::string id = game_id && *game_id ? game_id : "UNKNOWN";
  // The id goes into file names and, unescaped, into the JSON records, so other characters become
  // underscores: "AB 12.3" turns into "AB_12_3".
  for (char &c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) c = '_';
  h.game_id = id.substr(0, 63);
  if (persist_dir && *persist_dir) h.persist_dir = std::string(persist_dir).substr(0, 599);
  // The addendum lies beside the latest capture file, so the path has to be set before this call.
  // "caps/a.json" gives "caps"; a path without a slash gives ".".
  const std::string &store = S().path;
  const size_t slash = store.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : store.substr(0, slash).substr(0, 511);
  h.addendum = (dir + "/overlay_captures.addendum.jsonl").substr(0, 599);
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  // UTC time plus process id tells the records and files of separate runs apart.
  h.session = (std::string(stamp) + "-p" + std::to_string(getpid())).substr(0, 63);
  if (h.enabled)
    std::printf("morvathen: durable overlay capture history enabled (%s%s%s)\n", h.addendum.c_str(),
                h.persist_dir.empty() ? "" : "; immutable dir=", h.persist_dir.c_str());
}

void overlay_capture_on_dma(u32 addr, u32 len, const u8 *data) {
  Store &s = S();
  if (!s.enabled || len == 0 || !data || !fntrace_is_game_started()) return;
  // Set even when the data turns out to be a repeat. The preserving of outgoing code and the
  // manual snapshot do nothing until then.
  s.active = true;
  for (CaptureDmaEntry &e : s.entries) {
    if (e.addr != addr) continue;
    // A repeated load of the same bytes costs a comparison and no copy.
    if (e.len == len && std::memcmp(e.data.data(), data, len) == 0) return;
    try {
      e.data.assign(data, data + len);
    } catch (const std::bad_alloc &) {
      return;
    }
    e.len = len;
    return;
  }
  // Caps the log at 4096 start addresses. Those already in it are still updated by the loop above.
  if (s.entries.size() >= 4096) return;
  try {
    s.entries.push_back(CaptureDmaEntry{addr, len, std::vector<u8>(data, data + len)});
  } catch (const std::bad_alloc &) {
  }
}

void overlay_capture_before_dma(u32 addr, u32 len) {
  Store &s = S();
  if (!s.enabled || !s.active || len == 0) return;
  // Reduces the address to a RAM offset, so the segments share one set of evidence: 0x80012800
  // becomes 0x12800.
  const u32 offset = addr & g_psx_mem.ram_mask & 0x7FFFFFu, ram = memory_get_ram_bytes();
  if (offset >= ram) return;
  u32 end = offset + len;
  // The second test catches a sum that wrapped past 32 bits.
  if (end > ram || end < offset) end = ram;
  // Evidence is judged by whole pages: offset 0x12800 with length 0x1000 touches pages 18 and 19,
  // so lo is 0x12000 and hi 0x14000.
  const u32 first = offset >> 12, last = (end - 1) >> 12;
  bool executed = false;
  for (u32 p = first; p <= last && !executed; p++)
    for (u32 i = 0; i < 32 && !executed; i++) executed = g_dirty_ram_marks.exec_pc_bitmap[p * 32u + i] != 0;
  if (!executed) return;
  const u32 lo = first * 4096u, hi = (last + 1) * 4096u;
  CaptureSnapshot *snap = capture_snapshot_create(lo, hi);
  if (!snap || !preserve_snapshot_enqueue_owned(snap)) {
    // A refused snapshot is still owned here, and deleting null does nothing. The capture is then
    // written on the calling thread from live RAM, which still holds the old code because the
    // transfer has not happened yet.
    delete snap;
    const u32 words = capture_page_words();
    std::vector<u32> pages;
    u64 ok = 0;
    try {
      pages.resize(words);
      capture_executed_pages(pages.data(), words, g_dirty_ram_marks.exec_pc_bitmap, ram, lo, hi, 1);
      ok = write_and_commit_snapshot(capture_live_view(pages.data(), words), "preserve-sync-fallback",
                                     capture_next_seq());
    } catch (const std::bad_alloc &) {
    }
    if (!ok) std::printf("morvathen: ERROR: could not preserve outgoing overlay evidence; discarding stale epoch\n");
  }
  // Done whether or not the capture succeeded: the bits describe the outgoing code and would
  // otherwise mark the new bytes as executed. Neighbour pages added by the widening keep theirs.
  capture_clear_evidence_pages(first, last);
}

void overlay_capture_write_json(void) {
  Store &s = S();
  if (!s.active || s.path.empty()) return;
  const u32 words = capture_page_words();
  std::vector<u32> pages(words);
  const u32 ram = memory_get_ram_bytes();
  // The range is already the whole of RAM, so there is nothing to widen.
  capture_executed_pages(pages.data(), words, g_dirty_ram_marks.exec_pc_bitmap, ram, 0, ram, 0);
  write_and_commit_snapshot(capture_live_view(pages.data(), words), "shutdown-or-manual", capture_next_seq());
}

void overlay_capture_wait_pending(void) {
  if (CaptureSnapshot *job = overlay_autocapture_take_job()) {
    // A non-zero result means the job was already committed, so only its memory is left to free.
    if (job->result != 0) {
      delete job;
    } else if (!preserve_snapshot_enqueue_owned(job)) {
      std::printf("morvathen: ERROR: periodic overlay snapshot could not be queued for shutdown retry\n");
      delete job;
    }
  }
  // The queue is drained before the last snapshot, which then takes a higher sequence number and
  // becomes the latest file.
  preserve_stop_and_join();
  overlay_capture_write_json();
}

int overlay_capture_count(void) {
  return (int)S().entries.size();
}

// The checksum is over an image built from the DMA log, not over RAM; bytes without a logged
// transfer count as zero. Where entries overlap, the one later in the log wins.
u32 overlay_capture_get_region_crc(u32 addr, u32 size) {
  std::vector<u8> buf;
  try {
    buf.assign(size, 0);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  for (const CaptureDmaEntry &e : S().entries) {
    // An entry that starts below addr is left out even if it reaches into the region.
    if (e.addr < addr || e.addr >= addr + size) continue;
    // Cuts an entry at the region's end: with size 0x1000, one at 0xF00 of length 0x200 gives
    // 0x100 bytes.
    const u32 at = e.addr - addr, n = e.len < size - at ? e.len : size - at;
    std::memcpy(buf.data() + at, e.data.data(), n);
  }
  return crc32_compute(buf.data(), buf.size());
}

void overlay_capture_reset(void) {
  // The writer is joined first because its commits use the path and history cleared below.
  preserve_stop_and_join();
  Store &s = S();
  s.path.clear();
  s.enabled = s.active = false;
  s.latest_commit_seq = 0;
  s.history = History{};
  s.entries.clear();
}

}  // extern "C"
