// The TUIO 1.1 profiles the bridge understands, and where a profile's `set` message keeps the
// fields that become a blob sample.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PROFILE_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PROFILE_H_

#include <cstdint>
#include <string>

namespace zamu {

enum class TuioProfile { k2Dcur, k2Dobj, k2Dblb };
inline constexpr int kTuioProfileCount = 3;

struct TuioProfileLayout {
  const char* name;     // "2Dcur"
  const char* address;  // "/tuio/2Dcur"
  // Type tags of a `set` message after its "set" string: the session id, then the rest.
  const char* setTypes;
  // Argument positions (0 is the session id) of position, velocity and motion acceleration.
  int x, y, dx, dy, accel;
};

const TuioProfileLayout& LayoutOf(TuioProfile profile);

// A set of profiles, one bit per profile.
class TuioProfileSet {
 public:
  static TuioProfileSet All() { return TuioProfileSet((1u << kTuioProfileCount) - 1); }
  static TuioProfileSet Only(TuioProfile p) { return TuioProfileSet(1u << static_cast<int>(p)); }
  bool Has(TuioProfile p) const { return (bits_ >> static_cast<int>(p)) & 1u; }

 private:
  explicit TuioProfileSet(unsigned bits) : bits_(bits) {}
  unsigned bits_;
};

// "2Dcur", "2Dobj", "2Dblb" or "all".
bool ParseTuioProfiles(const std::string& text, TuioProfileSet* out);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_PROFILE_H_
