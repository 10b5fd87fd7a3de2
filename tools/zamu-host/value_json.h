// Host values as JSON, for --json: a property list becomes an object (symbol keys by name), a
// linear list an array, a symbol its name as a string, void null.
#ifndef ZAMU_TOOLS_ZAMU_HOST_VALUE_JSON_H_
#define ZAMU_TOOLS_ZAMU_HOST_VALUE_JSON_H_

#include <string>

#include "host/moa_types.h"
#include "stage/host.h"

namespace zamu {

// One line of JSON, no spaces: {"CMD":3,"CID":1,"VEV":[{"id":7,"x":0.5,...}]}.
std::string ValueToJson(stage::Host& host, HostValue value);

// The shortest text that reads back as the same number. A number that is a single-precision
// value widened (as the blob fields are) is written as short as that single-precision value
// allows: 0.1f gives 0.1, not 0.10000000149011612. Not finite: null.
std::string JsonNumber(double number);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_VALUE_JSON_H_
