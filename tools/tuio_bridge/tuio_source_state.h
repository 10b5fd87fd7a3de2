// The state of one TUIO source: the entities alive in each TUIO 1.1 profile and in its TUIO
// 2.0 frames, with their latest state, and the frame sequences. Applying a packet says when a
// frame is due and which samples it has.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_SOURCE_STATE_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_SOURCE_STATE_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/tuio_bridge/tuio_packet.h"
#include "tracker/tracker_event.h"

namespace zamu {

// A frame carries at most this many samples.
inline constexpr size_t kMaxFrameSamples = 255;
// Sets (and TUIO 2.0 components) of distinct ids a kind holds while it waits for its frame to
// close: more than one packet can carry, so only a sender that does not close its frames
// loses any. The highest ids go first, as a frame keeps the lowest.
inline constexpr size_t kMaxPendingSets = 2048;

struct TuioFrameResult {
  bool due = false;          // an fseq or alv closed a frame: send *frame
  bool late = false;         // a frame came late and its messages were dropped
  bool capped = false;       // more entities were alive than a frame carries
  uint64_t droppedSets = 0;  // sets past kMaxPendingSets, dropped while waiting for a frame
};

class TuioSourceState {
 public:
  using Clock = std::chrono::steady_clock;

  // TUIO 1.1: messages wait until an fseq of their profile closes the frame, as in TUIO
  // clients: then `alive` replaces the profile's alive list, each `set` the state of its
  // entity. TUIO 2.0: `frm` opens a frame, `alv` closes it and is the alive list of every
  // kind. A frame holds every alive entity that has a state: the 1.1 profiles in profile
  // order, each in alive order, then the 2.0 entities in alv order, each once, as its first
  // served kind (ptr, tok, bnd). `now` dates 2.0 frames for the late-frame rule. The packet's
  // buffers may be taken (swapped with the state's).
  TuioFrameResult Apply(TuioPacket* packet, Clock::time_point now, std::vector<BlobSample>* frame);

  // Forgets every entity and the frame sequences, as for a sender that went quiet.
  void Reset() { *this = TuioSourceState(); }

 private:
  // Ids in the order an alive message gave them, each once, and the same ids sorted.
  class AliveList {
   public:
    // Takes *ids (swapped in); an id listed twice keeps its first place.
    void Replace(std::vector<int32_t>* ids);
    // *hint: where to look first; lookups in ascending id order then take one step each.
    bool Has(int32_t id, size_t* hint) const;
    const std::vector<int32_t>& inOrder() const { return order_; }
    const std::vector<int32_t>& sorted() const { return sorted_; }

   private:
    std::vector<int32_t> order_, sorted_;
  };

  // The states of entities of one kind, sorted by session id.
  class EntityTable {
   public:
    // Sets every entity of `sets` that is alive (a later set of an id wins), then forgets
    // every entity that is not.
    void Update(const std::vector<TuioEntity>& sets, const AliveList& alive);
    // *hint as for AliveList::Has.
    const TuioEntity* Find(int32_t session, size_t* hint) const;

   private:
    TuioEntity* Locate(int32_t session, size_t* hint);
    std::vector<TuioEntity> bySession_;
    std::vector<TuioEntity> added_;  // scratch
  };

  // What waits for a frame to close.
  struct Pending {
    bool hasAlive = false;
    std::vector<int32_t> alive;
    void Take(bool hasAlive, std::vector<int32_t>* alive);
    void Clear() {
      hasAlive = false;
      alive.clear();
    }
  };
  // Moves *from to the end of *pending, trimmed to kMaxPendingSets ids when twice that many
  // wait, or more than that before the frame closes (`closing`). Answers the sets dropped.
  static uint64_t TakeSets(std::vector<TuioEntity>* from, bool closing,
                           std::vector<TuioEntity>* pending);
  static uint64_t TrimPendingSets(std::vector<TuioEntity>* sets);

  struct Profile {  // TUIO 1.1
    AliveList alive;
    EntityTable entities;
    Pending pending;
    std::vector<TuioEntity> pendingSets;  // in arrival order
  };
  struct Tuio2 {
    AliveList alive;
    std::array<EntityTable, kTuioProfileCount> entities;
    Pending pending;
    std::array<std::vector<TuioEntity>, kTuioProfileCount> pendingSets;
    std::optional<int32_t> lastFrameId;  // the last frame id taken, other than 0
    Clock::time_point lastFrameTime;     // when the last frame was taken
    bool dropping = false;               // the frame open is late: its messages are dropped
  };

  bool IsLate(int32_t fseq) const;
  bool IsLate2(int32_t frameId, Clock::time_point now) const;
  bool ApplyTuio2(Tuio2Update* update, Clock::time_point now, TuioFrameResult* result);
  bool BuildFrame(std::vector<BlobSample>* frame);

  std::array<Profile, kTuioProfileCount> profiles_;
  std::optional<int32_t> lastFseq_;  // the last positive fseq taken
  Tuio2 tuio2_;
  std::vector<int32_t> keptIds_;  // scratch for a frame with too many entities
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_SOURCE_STATE_H_
