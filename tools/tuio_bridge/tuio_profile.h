// The kinds of TUIO entity the bridge understands, as TUIO 1.1 profiles and as the TUIO 2.0
// components that carry the same things, and where their messages keep the fields that become
// a blob sample.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PROFILE_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PROFILE_H_

#include <cstdint>
#include <string>

namespace zamu {

// 2Dcur and TUIO 2.0's ptr (pointers), 2Dobj and tok (tokens), 2Dblb and bnd (bounds).
enum class TuioProfile { k2Dcur, k2Dobj, k2Dblb };
inline constexpr int kTuioProfileCount = 3;

struct TuioProfileLayout {
  const char* name;     // "2Dcur"
  const char* address;  // "/tuio/2Dcur"
  // Type tags of a `set` message after its "set" string: the session id, then the rest.
  const char* setTypes;
  // Argument positions (0 is the session id) of position, velocity and motion acceleration.
  int x, y, dx, dy, accel;
  // TUIO 2.0: the component's address and the type tags it must start with (the session id
  // first); the velocity arguments, when there, follow these ("X Y . m ." : five floats).
  const char* address2;  // "/tuio2/ptr"
  const char* types2;
  int x2, y2;
};
// The velocity arguments of a TUIO 2.0 component, after its required ones.
inline constexpr int kTuio2VelocityCount = 5;
inline constexpr int kTuio2Dx = 0, kTuio2Dy = 1, kTuio2Accel = 3;

const TuioProfileLayout& LayoutOf(TuioProfile profile);

// A set of profiles, one bit per profile.
class TuioProfileSet {
 public:
  static TuioProfileSet All() { return TuioProfileSet((1u << kTuioProfileCount) - 1); }
  static TuioProfileSet Only(TuioProfile p) { return TuioProfileSet(Bit(p)); }
  static TuioProfileSet None() { return TuioProfileSet(0); }
  bool Has(TuioProfile p) const { return (bits_ & Bit(p)) != 0; }
  void Add(TuioProfile p) { bits_ |= Bit(p); }
  bool operator==(TuioProfileSet other) const { return bits_ == other.bits_; }

 private:
  static unsigned Bit(TuioProfile p) { return 1u << static_cast<int>(p); }
  explicit TuioProfileSet(unsigned bits) : bits_(bits) {}
  unsigned bits_;
};

// "all", or names separated by commas: 2Dcur, 2Dobj, 2Dblb (or TUIO 2.0's ptr, tok, bnd).
bool ParseTuioProfiles(const std::string& text, TuioProfileSet* out);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PROFILE_H_
