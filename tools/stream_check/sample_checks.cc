#include "tools/stream_check/sample_checks.h"

#include <algorithm>
#include <cmath>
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

}  // namespace

void CheckSamples(const uint8_t* samples, int count, std::vector<Warning>* out) {
  std::pair<int32_t, int> ids[255];  // id, sample number; a count byte allows 255 at most
  const int n = std::min(count, 255);
  for (int i = 0; i < n; ++i) {
    BlobSample sample = ReadSample(samples + static_cast<size_t>(i) * kSampleBytes);
    CheckValues(sample, i + 1, out);
    ids[i] = {sample.id, i + 1};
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

}  // namespace zamu
