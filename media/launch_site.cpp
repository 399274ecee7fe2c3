#include "media/launch_site.h"

#include <cstdio>

void launch_tell(const LaunchSite &site, const char *title, const std::string &text) {
  if (site.tell)
    site.tell(title, text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", title, text.c_str());
}
