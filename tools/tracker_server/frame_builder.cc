#include "tools/tracker_server/frame_builder.h"

#include <cstdint>
#include <cstring>

namespace zamu {
namespace {

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

std::string EncodeSample(const BlobSample& s) {
  std::string out;
  out.reserve(sizeof(BlobSample));
  PutLe32(out, static_cast<uint32_t>(s.id));
  for (float f : {s.x, s.y, s.dx, s.dy, s.accel}) PutLe32(out, FloatBits(f));
  return out;
}

std::string EncodeRawFrame(unsigned char count, const std::string& sampleBytes) {
  std::string out;
  out.reserve(8 + sampleBytes.size());
  out.push_back(static_cast<char>(count));
  out.append(3, '\0');
  out += sampleBytes;
  out.append(kFrameMarker, sizeof kFrameMarker);
  return out;
}

std::string EncodeFrame(const std::vector<BlobSample>& samples) {
  std::string body;
  body.reserve(samples.size() * sizeof(BlobSample));
  for (const BlobSample& s : samples) body += EncodeSample(s);
  return EncodeRawFrame(static_cast<unsigned char>(samples.size()), body);
}

}  // namespace zamu
