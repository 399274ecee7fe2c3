/*
 * Names a screenshot after the current local time, asks for it to be taken and reports the result
 * on screen.
 */
#include "frontend/screenshot_hotkey.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "frontend/host_osd.h"
#include "frontend/present_shot.h"

extern "C" {

int screenshot_hotkey_name(const struct tm *t, int ms, char *buffer, size_t size) {
  if (!t || !buffer || size == 0) return 0;
  // struct tm counts years from 1900 and months from 0, so 125 and 0 print as 202501. snprintf
  // returns the length it needed, which exposes a name that was cut short.
  const int n = std::snprintf(buffer, size, "morvathen_%04d%02d%02d_%02d%02d%02d_%03d.png", t->tm_year + 1900,
                              t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, ms % 1000);
  return n > 0 && size_t(n) < size;
}

int screenshot_hotkey_take(void) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const time_t secs = system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds.
  const int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  struct tm local {};
  char name[64];
  if (!localtime_r(&secs, &local) || !screenshot_hotkey_name(&local, ms, name, sizeof name) ||
      !present_shot_request(name)) {
    host_osd_push("Screenshot unavailable", 1500);
    return 0;
  }
  host_osd_push(("Screenshot: " + std::string(name)).c_str(), 1500);
  return 1;
}

}  // extern "C"
