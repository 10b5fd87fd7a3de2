/*
 * Resets a packet's flags and lists between decodes, and answers from its present flags
 * afterwards.
 */
#include "tools/tuio_bridge/tuio_packet.h"

namespace zamu {

void TuioPacket::Clear() {
  hasSource = false;
  source.clear();
  for (TuioProfileUpdate& u : profiles) {
    // The old fseq stays, as frameId does below; each counts only while its flag is set.
    u.present = u.hasAlive = u.hasFseq = false;
    u.alive.clear();
    u.sets.clear();
  }
  tuio2.present = tuio2.hasFrame = tuio2.hasAlive = false;
  tuio2.alive.clear();
  for (auto& sets : tuio2.sets) sets.clear();
  unserved = 0;
}

// Kinds noted only in unserved set no present flag, so alone they give false.
bool TuioPacket::Served() const {
  if (tuio2.present) return true;
  for (const TuioProfileUpdate& u : profiles) {
    if (u.present) return true;
  }
  return false;
}

}  // namespace zamu
