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

// An OSC time tag argument (type tag 't').
struct OscTime {
  uint64_t value;
};
using OscArg = std::variant<int32_t, float, std::string, OscTime>;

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

// A TUIO 2.0 bundle of pointers: frm (frame id, time tag, dim, source), one ptr per cursor
// (with the velocity arguments X Y P m p), alv (the cursors' ids).
std::string PointerBundle(int32_t frameId, const std::vector<Cursor>& cursors,
                          const std::string& source = "test:0@127.0.0.1");
// Its messages, for bundles made of other pieces.
std::string FrameMessage(int32_t frameId, const std::string& source = "test:0@127.0.0.1");
std::string PointerMessage(const Cursor& c);
std::string AliveMessage(const std::vector<int32_t>& ids);

}  // namespace zamu

#endif  // ZAMU_TESTS_TUIO_BRIDGE_OSC_BYTES_H_
