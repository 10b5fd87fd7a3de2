/*
 * Builds OSC bundles in memory and returns each as a string of raw bytes, with no socket involved.
 * MakeTuioBundles has AddTuio1 or AddTuio2 fill a fresh lo_bundle per frame, then copies the
 * serialised bytes out before freeing it. Both layouts take positions from Coordinate, so a given
 * session and frame land on the same point in either.
 */
#include "bench/tuio_bundles.h"

#include <lo/lo.h>

#include <cstdlib>

namespace zamu {
namespace bench {
namespace {

// Stays in [0, 1) for the positive arguments used here and wraps: session 3, step 7, frame 990
// gives 1011 % 1000 = 11, so 0.011.
float Coordinate(int session, int step, int frame) {
  return static_cast<float>((session * step + frame) % 1000) / 1000;
}

void AddTuio1(lo_bundle bundle, int entities, int frame) {
  lo_message alive = lo_message_new();
  lo_message_add_string(alive, "alive");
  for (int s = 1; s <= entities; ++s) lo_message_add_int32(alive, s);
  lo_bundle_add_message(bundle, "/tuio/2Dcur", alive);
  for (int s = 1; s <= entities; ++s) {
    lo_message set = lo_message_new();
    lo_message_add_string(set, "set");
    lo_message_add_int32(set, s);
    lo_message_add_float(set, Coordinate(s, 7, frame));
    lo_message_add_float(set, Coordinate(s, 13, frame));
    lo_message_add_float(set, 0.1f);
    lo_message_add_float(set, -0.1f);
    lo_message_add_float(set, 0.5f);
    lo_bundle_add_message(bundle, "/tuio/2Dcur", set);
  }
  lo_message fseq = lo_message_new();
  lo_message_add_string(fseq, "fseq");
  lo_message_add_int32(fseq, frame);
  lo_bundle_add_message(bundle, "/tuio/2Dcur", fseq);
}

void AddTuio2(lo_bundle bundle, int entities, int frame) {
  lo_message frm = lo_message_new();
  lo_message_add_int32(frm, frame);
  // OSC's "immediately" time tag, so the bytes don't depend on the clock.
  lo_timetag now = {0, 1};
  lo_message_add_timetag(frm, now);
  // 640 goes in the upper 16 bits, 480 in the lower: 0x028001E0.
  lo_message_add_int32(frm, (640 << 16) | 480);
  lo_message_add_string(frm, "bench:0@127.0.0.1");
  lo_bundle_add_message(bundle, "/tuio2/frm", frm);
  for (int s = 1; s <= entities; ++s) {
    lo_message ptr = lo_message_new();
    lo_message_add_int32(ptr, s);  // s_id
    lo_message_add_int32(ptr, 0);  // tu_id
    lo_message_add_int32(ptr, 0);  // c_id
    lo_message_add_float(ptr, Coordinate(s, 7, frame));
    lo_message_add_float(ptr, Coordinate(s, 13, frame));
    for (float v : {0.f, 0.f, 0.01f, 1.f}) lo_message_add_float(ptr, v);         // angle .. press
    for (float v : {0.1f, -0.1f, 0.f, 0.5f, 0.f}) lo_message_add_float(ptr, v);  // X Y P m p
    lo_bundle_add_message(bundle, "/tuio2/ptr", ptr);
  }
  lo_message alv = lo_message_new();
  for (int s = 1; s <= entities; ++s) lo_message_add_int32(alv, s);
  lo_bundle_add_message(bundle, "/tuio2/alv", alv);
}

}  // namespace

std::vector<std::string> MakeTuioBundles(int entities, int count, bool tuio2) {
  std::vector<std::string> bundles;
  for (int frame = 1; frame <= count; ++frame) {
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    if (tuio2) {
      AddTuio2(bundle, entities, frame);
    } else {
      AddTuio1(bundle, entities, frame);
    }
    size_t size = 0;
    // Given a null target, liblo allocates the buffer itself and the caller must free it.
    void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
    // The explicit size matters, since OSC data contains zero bytes.
    bundles.emplace_back(static_cast<char*>(bytes), size);
    std::free(bytes);
    // Frees the added messages too; the Add functions leave them to the bundle.
    lo_bundle_free_recursive(bundle);
  }
  return bundles;
}

}  // namespace bench
}  // namespace zamu
