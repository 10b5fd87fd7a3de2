// The state of one TUIO source: the entities alive in each profile with their latest `set`,
// and the frame sequence. Applying a packet says when a frame is due and which samples it has.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_SOURCE_STATE_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_SOURCE_STATE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tools/tuio_bridge/tuio_packet.h"
#include "tracker/tracker_event.h"

namespace zamu {

// A frame carries at most this many samples.
inline constexpr size_t kMaxFrameSamples = 255;
// Sets of distinct ids a profile holds while it waits for an fseq: more than one packet can
// carry, so only a sender that does not close its frames loses any. The highest ids go first,
// as a frame keeps the lowest.
inline constexpr size_t kMaxPendingSets = 2048;

struct TuioFrameResult {
  bool due = false;          // an fseq closed a frame: send *frame
  bool late = false;         // an fseq came late and its profile's messages were dropped
  bool capped = false;       // more entities were alive than a frame carries
  uint64_t droppedSets = 0;  // sets past kMaxPendingSets, dropped while waiting for an fseq
};

class TuioSourceState {
 public:
  // Messages wait until an fseq of their profile closes the frame, as in TUIO clients: then
  // `alive` replaces the profile's alive list, each `set` the state of its entity, and the
  // frame holds every alive entity that has a state, in profile order and then alive order.
  TuioFrameResult Apply(const TuioPacket& packet, std::vector<BlobSample>* frame);

  // Forgets every entity and the frame sequence, as for a sender that went quiet.
  void Reset() { *this = TuioSourceState(); }

 private:
  struct Profile {
    std::vector<int32_t> alive;
    std::unordered_map<int32_t, TuioEntity> entities;
    std::optional<std::vector<int32_t>> pendingAlive;
    std::vector<TuioEntity> pendingSets;  // in arrival order: a later set of an id wins
  };

  bool IsLate(int32_t fseq) const;
  static uint64_t TrimPendingSets(Profile* profile);
  static void Commit(Profile* profile);
  bool BuildFrame(std::vector<BlobSample>* frame) const;

  std::array<Profile, kTuioProfileCount> profiles_;
  std::optional<int32_t> lastFseq_;  // the last positive fseq taken
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_SOURCE_STATE_H_
