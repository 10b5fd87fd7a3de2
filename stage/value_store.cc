#include "stage/value_store.h"

#include <new>
#include <utility>

namespace zamu {
namespace stage {
namespace {

bool IsEmpty(HostValue value) { return value.word[0] == 0 && value.word[1] == 0; }

}  // namespace

ValueStore::ValueStore(FaultLog* faults) : faults_(faults) {}

uint32_t ValueStore::NewSlot() {
  if (slotCount_ % kChunkSlots == 0) chunks_.push_back(std::make_unique<Slot[]>(kChunkSlots));
  return slotCount_++;
}

uint32_t ValueStore::TakeSlot() {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = NewSlot();
  }
  At(index).refs = 1;
  return index;
}

HostValue ValueStore::Add(ValueEntry entry) {
  if (throwAt_ > 0 && --throwAt_ == 0) {
    // Not made: what the entry held goes back the way a freed value's does.
    Release(Add(std::move(entry)), "a value that could not be made");
    throw std::bad_alloc();
  }
  const uint32_t index = TakeSlot();
  Slot& slot = At(index);
  slot.entry = std::move(entry);
  ++live_;
  return HostValue{{index + 1, slot.generation}};
}

ValueEntry* ValueStore::Emplace(ValueKind kind, HostValue* handle) {
  if (throwAt_ > 0 && --throwAt_ == 0) throw std::bad_alloc();  // nothing held yet
  const uint32_t index = TakeSlot();
  Slot& slot = At(index);
  slot.entry.kind = kind;
  ++live_;
  *handle = HostValue{{index + 1, slot.generation}};
  return &slot.entry;
}

ValueEntry* ValueStore::Find(HostValue value) {
  const Slot* slot = SlotOf(value);
  return slot != nullptr ? &const_cast<Slot*>(slot)->entry : nullptr;
}

const ValueEntry* ValueStore::Find(HostValue value) const {
  const Slot* slot = SlotOf(value);
  return slot != nullptr ? &slot->entry : nullptr;
}

int32_t ValueStore::Refs(HostValue value) const {
  const Slot* slot = SlotOf(value);
  return slot != nullptr ? slot->refs : 0;
}

std::string ValueStore::Describe(HostValue value) const {
  return "value {" + std::to_string(value.word[0]) + ", " + std::to_string(value.word[1]) + "}";
}

bool ValueStore::NotLive(HostValue value, const char* who) {
  faults_->Record(std::string(who) + ": " + Describe(value) + " is not live");
  return false;
}

bool ValueStore::Check(HostValue value, const char* who) {
  if (IsEmpty(value) || SlotOf(value) != nullptr) return true;
  return NotLive(value, who);
}

bool ValueStore::AddRef(HostValue value, const char* who) {
  if (IsEmpty(value)) return true;
  Slot* slot = SlotOf(value);
  if (slot == nullptr) return NotLive(value, who);
  ++slot->refs;
  return true;
}

bool ValueStore::AddRefBoth(HostValue first, const char* firstWho, HostValue second,
                            const char* secondWho) {
  Slot* a = IsEmpty(first) ? nullptr : SlotOf(first);
  if (a == nullptr && !IsEmpty(first)) return NotLive(first, firstWho);
  Slot* b = IsEmpty(second) ? nullptr : SlotOf(second);
  if (b == nullptr && !IsEmpty(second)) return NotLive(second, secondWho);
  if (a != nullptr) ++a->refs;
  if (b != nullptr) ++b->refs;
  return true;
}

bool ValueStore::Release(HostValue value, const char* who) {
  if (IsEmpty(value)) return true;
  Slot* slot = SlotOf(value);
  if (slot == nullptr) return NotLive(value, who);
  if (--slot->refs > 0) return true;
  const uint32_t index = value.word[0] - 1;
  Free(index, who);
  // What freed values held is released from a work list, not by recursion, so a list nested
  // however deep is released in constant stack. A release that runs inside this loop (a module
  // object that frees values) only adds to the list; the outermost call drains it.
  if (draining_) return true;
  struct Draining {
    bool* flag;
    ~Draining() { *flag = false; }
  } draining{&draining_};
  draining_ = true;
  while (!heldReleases_.empty()) {
    const HeldRelease held = heldReleases_.back();
    heldReleases_.pop_back();
    if (held.object != nullptr) {
      held.object->Release();
    } else {
      Release(held.value, held.who);
    }
  }
  return true;
}

bool ValueStore::ReleaseHeldAtOnce(HostValue value, const char* who) {
  if (IsEmpty(value)) return true;
  Slot* slot = SlotOf(value);
  if (slot == nullptr) return false;  // the queued release records the fault
  if (slot->refs > 1) {
    --slot->refs;
    return true;
  }
  const ValueEntry& entry = slot->entry;
  if (!entry.elements.empty() || !entry.entries.empty() || entry.object != nullptr) return false;
  slot->refs = 0;
  Free(value.word[0] - 1, who);  // queues nothing: the value holds nothing
  return true;
}

void ValueStore::Free(uint32_t index, const char* who) {
  // Free the slot before releasing what the value held: those releases may run module code
  // that makes or frees other values.
  Slot& slot = At(index);
  const HostValue value{{index + 1, slot.generation}};
  ValueEntry& dead = slot.entry;
  slot.refs = 0;
  if (++slot.generation == 0) slot.generation = 1;
  free_.push_back(index);
  --live_;
  if (dead.borrows > 0) {
    faults_->Record(std::string(who) + ": string " + Describe(value) +
                    " freed while its text is borrowed");
    borrows_ -= static_cast<size_t>(dead.borrows);
  }
  // Pushed in reverse so the list releases them in their own order: elements first to last,
  // each key before its value, the module object last.
  if (dead.object != nullptr) heldReleases_.push_back({kEmptyValue, dead.object, nullptr});
  for (auto it = dead.entries.rbegin(); it != dead.entries.rend(); ++it) {
    QueueHeld(it->second, "property list value release");
    QueueHeld(it->first, "property list key release");
  }
  for (auto it = dead.elements.rbegin(); it != dead.elements.rend(); ++it) {
    QueueHeld(*it, "list element release");
  }
  // Emptied in place: most values hold nothing, and a slot is soon taken again.
  dead.kind = ValueKind::kInvalid;
  dead.integer = 0;
  dead.number = 0;
  dead.symbol = 0;
  dead.borrows = 0;
  dead.object = nullptr;
  // Checked first: most values hold none of these, and clearing would touch their lines.
  if (!dead.elements.empty()) dead.elements.clear();
  if (!dead.entries.empty()) dead.entries.clear();
  if (!dead.text.empty()) dead.text.clear();
  if (dead.script) dead.script.reset();
}

}  // namespace stage
}  // namespace zamu
