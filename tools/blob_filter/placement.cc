/*
 * Parses a rectangle from text and applies it to samples as an offset and a signed scale per axis.
 */
#include "tools/blob_filter/placement.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zamu {

bool ParsePlacement(const std::string& text, Placement* out, std::string* error) {
  double v[4];
  std::istringstream in(text);
  std::string part;
  int n = 0;
  bool ok = true;
  while (ok && std::getline(in, part, ',')) {
    char* end = nullptr;
    // An empty part leaves end null; the check below tests for it before reading *end. NaN fails
    // the range test.
    double value = part.empty() ? -1 : std::strtod(part.c_str(), &end);
    ok = n < 4 && !part.empty() && *end == '\0' && value >= 0 && value <= 1;
    if (ok) v[n++] = value;
  }
  if (!ok || n != 4 || v[0] == v[2] || v[1] == v[3]) {
    *error = "--place needs X0,Y0,X1,Y1 in 0..1 with X0 != X1 and Y0 != Y1, not '" + text + "'";
    return false;
  }
  *out = {v[0], v[1], v[2], v[3]};
  return true;
}

void Place(const Placement& place, BlobSample* s) {
  const double sx = place.x1 - place.x0, sy = place.y1 - place.y0;
  const double speed = std::sqrt(s->dx * s->dx + s->dy * s->dy);
  s->x = static_cast<float>(place.x0 + sx * s->x);
  s->y = static_cast<float>(place.y0 + sy * s->y);
  const double dx = sx * s->dx, dy = sy * s->dy;
  // With sides 0.5 and 1, motion along x alone halves accel and motion along y leaves it; at rest
  // the factor is 0.75.
  const double scale =
      speed > 0 ? std::sqrt(dx * dx + dy * dy) / speed : (std::fabs(sx) + std::fabs(sy)) / 2;
  s->dx = static_cast<float>(dx);
  s->dy = static_cast<float>(dy);
  s->accel = static_cast<float>(s->accel * scale);
}

}  // namespace zamu
