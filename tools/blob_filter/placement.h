// Where a source's unit square lies in the output square: x from X0 to X1, y from Y0 to Y1.
#ifndef ZAMU_TOOLS_BLOB_FILTER_PLACEMENT_H_
#define ZAMU_TOOLS_BLOB_FILTER_PLACEMENT_H_

#include <string>

#include "tracker/tracker_event.h"

namespace zamu {

struct Placement {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

// "X0,Y0,X1,Y1", each in 0..1, X0 != X1 and Y0 != Y1 (X1 < X0 mirrors x). False, with the
// reason in *error, otherwise.
bool ParsePlacement(const std::string& text, Placement* out, std::string* error);

// Maps the sample's position into the rectangle, and its velocity and speed's rate of change
// with it. The rate of change is taken along the velocity, which the mapping may lengthen or
// shorten; a sample at rest keeps its rate, scaled by the rectangle's mean side.
void Place(const Placement& place, BlobSample* sample);

}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_FILTER_PLACEMENT_H_
