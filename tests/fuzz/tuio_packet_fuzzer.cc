// Fuzz target: the TUIO bridge's decoding of one packet (TUIO 1.1 or 2.0) and its source's state.
// Whatever the bytes, the decoder either refuses the packet or gives one that the state takes, and
// every frame it makes holds at most 255 samples, each of an entity the packets set.
//
// Input: a profile byte (the low two bits: 2Dcur, 2Dobj, 2Dblb, all), then packets, each after
// a 2-byte little-endian length; the same state sees them all, in order.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/tracker_server/frame_builder.h"
#include "tools/tuio_bridge/tuio_decoder.h"
#include "tools/tuio_bridge/tuio_source_state.h"

namespace {

zamu::TuioDecoder* DecoderFor(unsigned profile) {
  static std::unique_ptr<zamu::TuioDecoder> decoders[4];
  if (!decoders[profile]) {
    zamu::TuioProfileSet set =
        profile == 3 ? zamu::TuioProfileSet::All()
                     : zamu::TuioProfileSet::Only(static_cast<zamu::TuioProfile>(profile));
    decoders[profile] = std::make_unique<zamu::TuioDecoder>(set);
  }
  return decoders[profile].get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  zamu::TuioDecoder* decoder = DecoderFor(data[0] & 3u);
  zamu::TuioSourceState state;
  std::set<int32_t> everSet;
  std::vector<zamu::BlobSample> frame;
  zamu::TuioPacket decoded;  // one for all, as the bridge reuses it
  // TUIO 2.0's late-frame rule looks at the time between frames: a fixed step keeps a run
  // deterministic.
  auto now = zamu::TuioSourceState::Clock::time_point();
  size_t at = 1;
  while (at + 2 <= size) {
    size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    length = std::min(length, size - at);
    std::vector<char> packet(data + at, data + at + length);  // exactly its bytes, for ASan
    at += length;
    zamu::BadPacket why;
    if (!decoder->Decode(packet.data(), packet.size(), &decoded, &why)) continue;
    for (const zamu::TuioProfileUpdate& update : decoded.profiles) {
      for (const zamu::TuioEntity& e : update.sets) everSet.insert(e.session);
    }
    for (const auto& sets : decoded.tuio2.sets) {
      for (const zamu::TuioEntity& e : sets) everSet.insert(e.session);
    }
    now += std::chrono::milliseconds(300);
    zamu::TuioFrameResult result = state.Apply(&decoded, now, &frame);
    if (!result.due) continue;
    if (frame.size() > zamu::kMaxFrameSamples) std::abort();
    for (const zamu::BlobSample& s : frame) {
      if (everSet.count(s.id) == 0) std::abort();
    }
    if (zamu::EncodeFrame(frame).size() != 8 + 24 * frame.size()) std::abort();
  }
  return 0;
}
