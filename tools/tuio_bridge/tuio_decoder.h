// Turns the bytes of one OSC packet into a TuioPacket, with oscpack doing the OSC decoding: it
// checks the packet's structure and iterates over it where it lies, copying nothing. A packet
// is taken whole or not at all: a damaged element anywhere rejects all of it. The decoder keeps
// nothing from one packet to the next, so no packet can leave it unusable.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_DECODER_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_DECODER_H_

#include <cstddef>

#include "tools/tuio_bridge/tuio_packet.h"
#include "tools/tuio_bridge/tuio_profile.h"

namespace osc {
class ReceivedBundle;
class ReceivedMessage;
}  // namespace osc

namespace zamu {

// Why a packet was refused. Each has a short text for reports (BadPacketText).
enum class BadPacket {
  kNotOsc,          // neither an OSC message nor an OSC bundle
  kDamagedBundle,   // a bundle whose sizes do not add up, or with an element that is not OSC
  kWrongTypes,      // a TUIO message whose arguments have the wrong type tags
  kShortSet,        // a `set` (or TUIO 2.0 component) message with too few arguments
  kTooManySources,  // a further source name on a listen port that has as many as it may
  kNoFramePort,     // a further source name whose frame port could not be opened
};
inline constexpr int kBadPacketKinds = 6;
const char* BadPacketText(BadPacket kind);

class TuioDecoder {
 public:
  explicit TuioDecoder(TuioProfileSet profiles) : profiles_(profiles) {}

  // Decodes data[0, size) into *out, which is cleared first. TUIO 1.1 messages of the served
  // profiles (source, alive, set, fseq) and TUIO 2.0's frm, alv and served components are
  // taken; messages of the profiles not served are only noted in out->unserved; every other
  // message (other addresses, other TUIO commands and TUIO 2.0 messages) is ignored. A bundle's
  // time tag stamps the frame and holds nothing back. False, with *why, for a refused packet.
  bool Decode(const char* data, size_t size, TuioPacket* out, BadPacket* why) const;

 private:
  // Each returns false, with *why, on what refuses the packet; oscpack throws on what is not
  // OSC.
  bool TakeBundle(const osc::ReceivedBundle& bundle, int depth, TuioPacket* out,
                  BadPacket* why) const;
  bool TakeMessage(const osc::ReceivedMessage& message, size_t size, TuioPacket* out,
                   BadPacket* why) const;
  bool TakeTuio1(TuioProfile profile, const osc::ReceivedMessage& message, TuioPacket* out,
                 BadPacket* why) const;
  bool TakeTuio2(const char* name, const osc::ReceivedMessage& message, TuioPacket* out,
                 BadPacket* why) const;

  const TuioProfileSet profiles_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_DECODER_H_
