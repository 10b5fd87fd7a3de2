// What one TUIO datagram (or TCP packet) said, profile by profile, before it is applied to a
// source's state.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PACKET_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PACKET_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tuio_bridge/tuio_profile.h"

namespace zamu {

// An entity's state from a `set` message, reduced to what a blob sample carries.
struct TuioEntity {
  int32_t session = 0;
  float x = 0, y = 0, dx = 0, dy = 0, accel = 0;
};

struct TuioProfileUpdate {
  bool present = false;                       // any message of this profile came
  std::optional<std::vector<int32_t>> alive;  // the last `alive` message
  std::vector<TuioEntity> sets;               // every `set`, in order of arrival
  std::optional<int32_t> fseq;                // the last `fseq` message
};

struct TuioPacket {
  std::optional<std::string> source;  // NAME@ADDR of the first `source` message
  std::array<TuioProfileUpdate, kTuioProfileCount> profiles;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PACKET_H_
