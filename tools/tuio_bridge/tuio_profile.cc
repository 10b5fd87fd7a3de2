#include "tools/tuio_bridge/tuio_profile.h"

namespace zamu {

const TuioProfileLayout& LayoutOf(TuioProfile profile) {
  // 1.1 set: 2Dcur s x y X Y m; 2Dobj s i x y a X Y A m r; 2Dblb s x y a w h f X Y A m r.
  // 2.0: ptr s_id tu_id c_id x y angle shear radius press; tok s_id tu_id c_id x y angle;
  // bnd s_id x y angle w h area.
  static const TuioProfileLayout kLayouts[kTuioProfileCount] = {
      {"2Dcur", "/tuio/2Dcur", "ifffff", 1, 2, 3, 4, 5, "/tuio2/ptr", "iiiffffff", 3, 4},
      {"2Dobj", "/tuio/2Dobj", "iiffffffff", 2, 3, 5, 6, 8, "/tuio2/tok", "iiifff", 3, 4},
      {"2Dblb", "/tuio/2Dblb", "ifffffffffff", 1, 2, 7, 8, 10, "/tuio2/bnd", "iffffff", 1, 2},
  };
  return kLayouts[static_cast<int>(profile)];
}

namespace {

bool ParseOne(const std::string& name, TuioProfileSet* out) {
  for (int i = 0; i < kTuioProfileCount; ++i) {
    auto profile = static_cast<TuioProfile>(i);
    const TuioProfileLayout& layout = LayoutOf(profile);
    if (name == layout.name || name == layout.address2 + 7) {  // "ptr" after "/tuio2/"
      out->Add(profile);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseTuioProfiles(const std::string& text, TuioProfileSet* out) {
  if (text == "all") {
    *out = TuioProfileSet::All();
    return true;
  }
  TuioProfileSet set = TuioProfileSet::None();
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    if (!ParseOne(text.substr(at, comma - at), &set)) return false;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  *out = set;
  return true;
}

}  // namespace zamu
