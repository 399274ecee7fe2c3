/*
 * Passes a user-facing message to the site's callback, or to the log without one.
 */
#include "media/launch_site.h"

#include <cstdio>

#include "util/psx_log.h"

void launch_tell(const LaunchSite &site, const char *title, const std::string &text) {
  if (site.tell)
    site.tell(title, text.c_str());
  else
    psx_log(PSX_LOG_INFO, "%s: %s\n", title, text.c_str());
}
