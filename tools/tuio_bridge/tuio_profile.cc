#include "tools/tuio_bridge/tuio_profile.h"

namespace zamu {

const TuioProfileLayout& LayoutOf(TuioProfile profile) {
  // 2Dcur: s x y X Y m; 2Dobj: s i x y a X Y A m r; 2Dblb: s x y a w h f X Y A m r.
  static const TuioProfileLayout kLayouts[kTuioProfileCount] = {
      {"2Dcur", "/tuio/2Dcur", "ifffff", 1, 2, 3, 4, 5},
      {"2Dobj", "/tuio/2Dobj", "iiffffffff", 2, 3, 5, 6, 8},
      {"2Dblb", "/tuio/2Dblb", "ifffffffffff", 1, 2, 7, 8, 10},
  };
  return kLayouts[static_cast<int>(profile)];
}

bool ParseTuioProfiles(const std::string& text, TuioProfileSet* out) {
  if (text == "all") {
    *out = TuioProfileSet::All();
    return true;
  }
  for (int i = 0; i < kTuioProfileCount; ++i) {
    auto profile = static_cast<TuioProfile>(i);
    if (text == LayoutOf(profile).name) {
      *out = TuioProfileSet::Only(profile);
      return true;
    }
  }
  return false;
}

}  // namespace zamu
