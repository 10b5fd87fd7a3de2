#include "tools/tracker_server/frame_builder.h"

#include <cstdint>
#include <cstring>

namespace zamu {
namespace {

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// One append per sample: relays encode a whole frame for every packet they take.
void AppendSample(std::string& out, const BlobSample& s) {
  const uint32_t words[6] = {
      static_cast<uint32_t>(s.id), FloatBits(s.x), FloatBits(s.y), FloatBits(s.dx), FloatBits(s.dy),
      FloatBits(s.accel)};
  char bytes[sizeof words];
  for (size_t i = 0; i < sizeof bytes; ++i) {
    bytes[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
  }
  out.append(bytes, sizeof bytes);
}

}  // namespace

std::string EncodeSample(const BlobSample& s) {
  std::string out;
  out.reserve(sizeof(BlobSample));
  AppendSample(out, s);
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
  std::string out;
  EncodeFrameInto(samples, &out);
  return out;
}

void EncodeFrameInto(const std::vector<BlobSample>& samples, std::string* out) {
  // A sample in memory is its wire bytes on a little-endian machine: one copy for them all.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are copied as they lie");
  const size_t body = samples.size() * sizeof(BlobSample);
  out->resize(8 + body);
  char* at = out->data();
  at[0] = static_cast<char>(samples.size());
  at[1] = at[2] = at[3] = 0;
  if (body != 0) std::memcpy(at + 4, samples.data(), body);
  std::memcpy(at + 4 + body, kFrameMarker, sizeof kFrameMarker);
}

}  // namespace zamu
