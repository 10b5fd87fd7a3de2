// What one TUIO datagram (or TCP packet) said, before it is applied to a source's state: TUIO
// 1.1 profile by profile, and TUIO 2.0's frame. One packet object is reused for every packet,
// so that its buffers keep their capacity.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PACKET_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PACKET_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tuio_bridge/tuio_profile.h"

namespace zamu {

// An entity's state from a `set` (or TUIO 2.0 component) message, reduced to what a blob
// sample carries.
struct TuioEntity {
  int32_t session = 0;
  float x = 0, y = 0, dx = 0, dy = 0, accel = 0;
};

// TUIO 1.1, one profile.
struct TuioProfileUpdate {
  bool present = false;   // any message of this profile came
  bool hasAlive = false;  // an `alive` message came: `alive` holds the last one
  std::vector<int32_t> alive;
  std::vector<TuioEntity> sets;  // every `set`, in order of arrival
  bool hasFseq = false;          // an `fseq` came: `fseq` holds the last one
  int32_t fseq = 0;
};

// TUIO 2.0: `frm` opens a frame, components set entities, `alv` closes it.
struct Tuio2Update {
  bool present = false;  // any frm, alv or served component came
  bool hasFrame = false;
  int32_t frameId = 0;  // of the last `frm`
  bool hasAlive = false;
  std::vector<int32_t> alive;                                   // of the last `alv`
  std::array<std::vector<TuioEntity>, kTuioProfileCount> sets;  // ptr, tok, bnd
};

// What kind of message of a profile that is not served came, one bit each: TUIO 1.1's
// profiles in the low bits, TUIO 2.0's components above them.
inline constexpr int kTuioKindCount = 2 * kTuioProfileCount;
inline unsigned TuioKindBit(TuioProfile p, bool tuio2) {
  return 1u << (static_cast<int>(p) + (tuio2 ? kTuioProfileCount : 0));
}

struct TuioPacket {
  bool hasSource = false;
  std::string source;  // NAME@ADDR of the first `source` message, or the `frm` source
  std::array<TuioProfileUpdate, kTuioProfileCount> profiles;
  Tuio2Update tuio2;
  unsigned unserved = 0;  // TuioKindBit of every kind heard but not served

  // Empties it for the next packet, keeping the buffers' capacity.
  void Clear();
  // Whether it holds anything of what is served.
  bool Served() const;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PACKET_H_
