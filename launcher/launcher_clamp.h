// Clamp for settings read from files and records: when hi < lo (an empty
// list gives hi = -1), a value at or above lo comes back as hi.
#pragma once

inline int clampi(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}
