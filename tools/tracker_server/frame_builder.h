// Encodes blob samples into the tracker wire format: a count byte, three unexamined bytes, the
// samples (24 bytes each, little-endian) and the end marker.
#ifndef ZAMU_TOOLS_TRACKER_SERVER_FRAME_BUILDER_H_
#define ZAMU_TOOLS_TRACKER_SERVER_FRAME_BUILDER_H_

#include <string>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {

// The four bytes that end every frame.
inline constexpr char kFrameMarker[4] = {0x43, 0x43, 0x56, 0x00};

// A well-formed frame of at most 255 samples: 8 + 24 * count bytes.
std::string EncodeFrame(const std::vector<BlobSample>& samples);
// The same into *out, whose capacity is reused: for relays that encode a frame per packet.
void EncodeFrameInto(const std::vector<BlobSample>& samples, std::string* out);

// The bytes of one sample as they go on the wire.
std::string EncodeSample(const BlobSample& sample);

// A frame whose count byte says `count` but which carries `sampleBytes` as its body.
std::string EncodeRawFrame(unsigned char count, const std::string& sampleBytes);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TRACKER_SERVER_FRAME_BUILDER_H_
