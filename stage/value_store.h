// The host's values: reference-counted entries behind 8-byte handles. A handle carries its
// entry's slot and generation, so a handle whose value was freed (even when the slot holds a new
// value by now) is told apart from a live one and counted as a fault instead of being followed.
#ifndef ZAMU_STAGE_VALUE_STORE_H_
#define ZAMU_STAGE_VALUE_STORE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "stage/fault_log.h"
#include "stage/host_records.h"

namespace zamu {
namespace stage {

struct ScriptData {
  std::string name;
  std::map<HostSymbol, ScriptHandler> handlers;
};

// One value. Which fields mean something depends on the kind. What every release looks at
// comes first, so that a slot's first cache line holds all a plain number needs.
struct ValueEntry {
  ValueKind kind = ValueKind::kInvalid;
  int32_t integer = 0;
  double number = 0;
  HostSymbol symbol = 0;
  int32_t borrows = 0;                                   // open ValueStringPtr borrows of `text`
  IMoaMmXValue* object = nullptr;                        // one reference
  std::vector<HostValue> elements;                       // linear list: one reference each
  std::vector<std::pair<HostValue, HostValue>> entries;  // property list: one reference each
  std::string text;
  std::shared_ptr<ScriptData> script;
};

class ValueStore {
 public:
  explicit ValueStore(FaultLog* faults);
  ValueStore(const ValueStore&) = delete;
  ValueStore& operator=(const ValueStore&) = delete;

  // Stores `entry` as a new value with one reference. The entry's own references (elements,
  // object) must already be taken.
  HostValue Add(ValueEntry entry);
  // A new value of `kind` with one reference and an empty entry for the caller to fill in now
  // (valid as Find's answer is). Cheaper than Add: the slot keeps the room its lists and text
  // had before.
  ValueEntry* Emplace(ValueKind kind, HostValue* handle);
  // The `n`th Add or Emplace from now throws std::bad_alloc instead (after giving back what
  // its entry held), as a host out of memory might; 0 disarms.
  void ThrowAtAdd(int n) { throwAt_ = n > 0 ? n : 0; }
  bool ThrowPending() const { return throwAt_ > 0; }

  // Null for the empty value and for a handle that is not live. Valid until the next Add or
  // Release (either may run module code that makes or frees values).
  ValueEntry* Find(HostValue value);
  const ValueEntry* Find(HostValue value) const;
  int32_t Refs(HostValue value) const;

  // Both do nothing for the empty value and answer true. For a handle that is not live they
  // record a fault naming `who` and answer false. The last release frees the value and then
  // releases what it held (elements, keys, the module object), without recursion: a nested
  // release (from a module object's own Release) is finished by the outermost one.
  bool AddRef(HostValue value, const char* who);
  bool Release(HostValue value, const char* who);

  // Records a fault unless `value` is empty or live; answers whether it is usable.
  bool Check(HostValue value, const char* who);
  // Both references at once, or neither: false (with the fault of the first that is not live)
  // when either is not live. Empty values take no reference and count as live.
  bool AddRefBoth(HostValue first, const char* firstWho, HostValue second, const char* secondWho);

  size_t live() const { return live_; }
  size_t borrows() const { return borrows_; }
  void AdjustBorrows(int delta) { borrows_ += delta; }

 private:
  struct alignas(64) Slot {  // a slot's hot fields share its first cache line
    uint32_t generation = 1;
    int32_t refs = 0;  // 0: free
    ValueEntry entry;
  };

  // A reference that a freed value held, waiting to be released: a value, or a module object.
  struct HeldRelease {
    HostValue value;
    IMoaMmXValue* object;
    const char* who;
  };

  // Releases a value held by a freed one at once when that runs no module code (a reference
  // that is not the last, or the last of a value that holds nothing); false: queue it.
  bool ReleaseHeldAtOnce(HostValue value, const char* who);
  void QueueHeld(HostValue value, const char* who) {
    if (!ReleaseHeldAtOnce(value, who)) heldReleases_.push_back({value, nullptr, who});
  }

  // Frees the slot and queues the release of what its value held.
  void Free(uint32_t index, const char* who);
  const Slot* SlotOf(HostValue value) const {
    if (value.word[0] == 0 || value.word[0] > slotCount_) return nullptr;
    const Slot& slot = At(value.word[0] - 1);
    if (slot.refs <= 0 || slot.generation != value.word[1]) return nullptr;
    return &slot;
  }
  Slot* SlotOf(HostValue value) {
    return const_cast<Slot*>(static_cast<const ValueStore*>(this)->SlotOf(value));
  }
  bool NotLive(HostValue value, const char* who);  // records the fault; answers false
  std::string Describe(HostValue value) const;

  FaultLog* faults_;
  // Slots live in chunks that never move, so a slot stays in place while the store grows.
  static constexpr uint32_t kChunkBits = 8;
  static constexpr uint32_t kChunkSlots = 1u << kChunkBits;
  Slot& At(uint32_t index) { return chunks_[index >> kChunkBits][index & (kChunkSlots - 1)]; }
  const Slot& At(uint32_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunkSlots - 1)];
  }
  uint32_t NewSlot();
  // A free slot (reused first, else new) holding one reference; its entry is the caller's to set.
  uint32_t TakeSlot();

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  uint32_t slotCount_ = 0;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
  size_t borrows_ = 0;
  std::vector<HeldRelease> heldReleases_;
  bool draining_ = false;
  int throwAt_ = 0;  // Adds left until the one that throws; 0: none throws
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_VALUE_STORE_H_
