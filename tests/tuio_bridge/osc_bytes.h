// OSC 1.0 packets written byte by byte for the tests, independent of the library the bridge
// decodes with: strings NUL-ended and padded to 4 bytes, big-endian int32 and float32, bundles
// as "#bundle", a time tag and size-prefixed elements.
#ifndef ZAMU_TESTS_TUIO_BRIDGE_OSC_BYTES_H_
#define ZAMU_TESTS_TUIO_BRIDGE_OSC_BYTES_H_

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zamu {

using OscArg = std::variant<int32_t, float, std::string>;

std::string OscMessage(const std::string& address, const std::vector<OscArg>& args);
// time tag 1 means "immediately".
std::string OscBundle(const std::vector<std::string>& elements, uint64_t timeTag = 1);

// A TUIO 1.1 cursor for the tests' bundles.
struct Cursor {
  int32_t id;
  float x, y, dx = 0, dy = 0, accel = 0;
};

// A 2Dcur bundle: optional source, alive (the cursors' ids), one set per cursor, fseq.
std::string CursorBundle(int32_t fseq, const std::vector<Cursor>& cursors,
                         const std::string& source = "");

}  // namespace zamu

#endif  // ZAMU_TESTS_TUIO_BRIDGE_OSC_BYTES_H_
