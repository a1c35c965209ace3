// Hit-page markup: anchor names.
#include "render/htmlmodel.h"

#include <cstdio>

std::string AnchorName(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}
