/*
 * Hands back the caller's own pointer, so nothing is ever freed.
 */
#include "launcher/launcher_i18n.h"

extern "C" {

const char *launcher_i18n_language(void) {
  return "en";
}

const char *launcher_i18n_text(const char *text) {
  return text ? text : "";
}

}  // extern "C"
