#include "tools/stream_check/sample_checks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "tools/stream_check/sample_layout.h"

namespace zamu {
namespace {

std::string SampleName(int number, int32_t id) {
  return "sample " + std::to_string(number) + " (id " + std::to_string(id) + ")";
}

void Add(std::vector<Warning>* out, WarningKind kind, int number, int32_t id, const char* field,
         std::string text) {
  Warning warning;
  warning.kind = kind;
  warning.sample = number;
  warning.id = id;
  warning.field = field;
  warning.text = std::move(text);
  out->push_back(std::move(warning));
}

void CheckValues(const BlobSample& s, int number, std::vector<Warning>* out) {
  const std::pair<const char*, float> fields[] = {
      {"x", s.x}, {"y", s.y}, {"dx", s.dx}, {"dy", s.dy}, {"accel", s.accel}};
  for (const auto& [name, value] : fields) {
    if (!std::isfinite(value)) {
      Add(out, WarningKind::kNotFinite, number, s.id, name,
          SampleName(number, s.id) + ": " + name + " is " + FloatText(value));
    } else if ((name[0] == 'x' || name[0] == 'y') && name[1] == '\0' &&
               (value < 0.0f || value > 1.0f)) {
      Add(out, WarningKind::kOutsideUnit, number, s.id, name,
          SampleName(number, s.id) + ": " + name + " is " + FloatText(value) + ", outside 0 to 1");
    }
  }
}

// "samples 2 and 4", "samples 2, 4 and 7".
std::string SampleList(const std::vector<int>& numbers) {
  std::string text = "samples ";
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i != 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

void WarnRepeatedIds(const uint8_t* samples, int n, std::vector<Warning>* out) {
  std::pair<int32_t, int> ids[255];  // id, sample number
  for (int i = 0; i < n; ++i) {
    ids[i] = {ReadSample(samples + static_cast<size_t>(i) * kSampleBytes).id, i + 1};
  }
  std::sort(ids, ids + n);
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && ids[j].first == ids[i].first) ++j;
    if (j - i > 1) {
      std::vector<int> numbers;
      for (int k = i; k < j; ++k) numbers.push_back(ids[k].second);
      Add(out, WarningKind::kRepeatedId, numbers[1], ids[i].first, "id",
          "id " + std::to_string(ids[i].first) + " on " + SampleList(numbers) +
              ": a script keying blobs by id sees one of them");
    }
    i = j;
  }
}

}  // namespace

namespace {

constexpr int kMaxSamples = 255;  // a count byte allows no more
constexpr size_t kMaxWords = kMaxSamples * kSampleBytes / 4;

// 1 for the words of the sample area that hold an x or a y (words 1 and 2 of each sample).
const uint32_t* CoordinateWords() {
  static const auto* words = [] {
    auto* all = new uint32_t[kMaxWords];
    for (size_t j = 0; j < kMaxWords; ++j) all[j] = (j % 6 == 1 || j % 6 == 2) ? 1 : 0;
    return all;
  }();
  return words;
}

// Whether two samples may share an id: false when the ids increase (as most trackers list
// them), else decided by their low ten bits, consecutive ids in different words of the map.
bool MaybeRepeatedIds(const uint8_t* samples, int n) {
  bool increasing = true;
  int32_t previous = INT32_MIN;
  for (int i = 0; i < n; ++i) {
    int32_t id;
    std::memcpy(&id, samples + static_cast<size_t>(i) * kSampleBytes, sizeof id);
    increasing &= i == 0 || id > previous;
    previous = id;
  }
  if (increasing) return false;
  constexpr int kWords = 16;
  uint64_t seen[kWords] = {};
  for (int i = 0; i < n; ++i) {
    uint32_t id;
    std::memcpy(&id, samples + static_cast<size_t>(i) * kSampleBytes, sizeof id);
    const uint64_t bit = uint64_t{1} << ((id / kWords) % 64);
    if ((seen[id % kWords] & bit) != 0) return true;
    seen[id % kWords] |= bit;
  }
  return false;
}

}  // namespace

void CheckSamples(const uint8_t* samples, int count, std::vector<Warning>* out) {
  const int n = std::min(count, kMaxSamples);
  // Most frames have nothing to report, so first one quick pass that only says whether a value
  // might: a word whose exponent bits are all set (an infinite or NaN float; an id with those
  // bits, too), an x or y whose bits are above those of 1.0f (negative floats have the sign bit
  // set, so they are above too).
  constexpr uint32_t kExponent = 0x7F800000;
  constexpr uint32_t kOne = 0x3F800000;
  const size_t words = static_cast<size_t>(n) * kSampleBytes / 4;
  const uint32_t* coordinate = CoordinateWords();
  uint32_t suspect = 0;
  for (size_t j = 0; j < words; ++j) {
    uint32_t w;
    std::memcpy(&w, samples + 4 * j, sizeof w);
    suspect |= ((w & kExponent) == kExponent) | ((w > kOne) & coordinate[j]);
  }
  if (suspect != 0) {
    for (int i = 0; i < n; ++i) {
      CheckValues(ReadSample(samples + static_cast<size_t>(i) * kSampleBytes), i + 1, out);
    }
  }
  if (MaybeRepeatedIds(samples, n)) WarnRepeatedIds(samples, n, out);
}

}  // namespace zamu
