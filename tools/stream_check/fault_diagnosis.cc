/*
 * Explains a broken frame from its bytes, as sentences for the report and, where a sample holds
 * the marker, a warning. The three explainers share one layout: a 4-byte head whose first byte is
 * the count, 24 bytes a sample, then the 4-byte end marker. Positions are worked out within the
 * frame, and offset is added only to print a place in the stream. Bytes are read only after a
 * check against known or size, so a detail that needs more than was read is left out.
 */
#include "tools/stream_check/fault_diagnosis.h"

#include <cstring>

#include "tools/stream_check/sample_layout.h"

namespace zamu {
namespace {

const std::string kMarkerText = "43 43 56 00";

std::string Bytes(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// "5 whole samples", "5 whole samples and 10 bytes", "10 bytes".
std::string AsSamples(int64_t bytes) {
  const int64_t whole = bytes / kSampleBytes, rest = bytes % kSampleBytes;
  std::string text;
  if (whole > 0) text = std::to_string(whole) + (whole == 1 ? " whole sample" : " whole samples");
  if (rest > 0) text += (text.empty() ? "" : " and ") + Bytes(rest);
  return text.empty() ? "no sample" : text;
}

// Count 2 gives 4 + 2 * 24 = 52, the index in the frame of the marker's first byte; count 255
// gives 6124.
int64_t ExpectedMarkerAt(int count) {
  return kFrameHeadBytes + static_cast<int64_t>(kSampleBytes) * count;
}

// What sits where the count byte says the end marker belongs, when those bytes are known.
void TellExpectedPlace(const uint8_t* bytes, size_t known, uint64_t offset, int count,
                       Diagnosis* d) {
  const int64_t at = ExpectedMarkerAt(count);
  if (static_cast<int64_t>(known) < at + kMarkerBytes) return;
  if (IsEndMarker(bytes + at)) return;
  d->details.push_back("where count " + std::to_string(count) + " puts the end marker (byte " +
                       std::to_string(offset + at) + ") are the bytes " +
                       HexBytes(bytes + at, kMarkerBytes) + ", not " + kMarkerText);
}

// Bytes 1 to 3 are not examined: a count written as a 32-bit number only reads right when it
// is little-endian.
void TellCountField(const uint8_t* bytes, size_t known, int64_t sampleBytes, Diagnosis* d) {
  // Zero in all three bytes is what a little-endian count of up to 255 leaves there, and needs no
  // remark.
  if (known < static_cast<size_t>(kFrameHeadBytes) || (bytes[1] | bytes[2] | bytes[3]) == 0) return;
  std::string text = "bytes 1 to 3 of the frame are " + HexBytes(bytes + 1, 3) +
                     "; the receiver skips them and reads the count from byte 0 alone";
  const uint32_t bigEndian = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                             (uint32_t{bytes[2]} << 8) | bytes[3];
  // Take bytes 00 00 00 02 before 48 sample bytes: the receiver reads count 0, but big-endian they
  // make 2, and 48 / 24 is 2, so the advice on byte order is added. The sign is tested first
  // because a marker inside the head gives a negative sampleBytes.
  if (sampleBytes >= 0 && sampleBytes % kSampleBytes == 0 &&
      bigEndian == static_cast<uint64_t>(sampleBytes / kSampleBytes)) {
    text += " (the first four bytes are a big-endian " + std::to_string(bigEndian) +
            "; write the count little-endian)";
  }
  d->details.push_back(text);
}

// A value whose bytes hold the marker: the warning names the sample and the field(s).
void WarnMarkerInSample(const uint8_t* bytes, size_t known, int64_t markerAt, Diagnosis* d) {
  const int64_t inSamples = markerAt - kFrameHeadBytes;
  // Needs markerAt at or past the head. With markerAt 38, inSamples is 34, so the marker starts in
  // sample 2 (counted from 1), 10 bytes into it, and that sample starts at byte 28.
  const int number = static_cast<int>(inSamples / kSampleBytes) + 1;
  const int within = static_cast<int>(inSamples % kSampleBytes);
  const int64_t sampleStart = kFrameHeadBytes + static_cast<int64_t>(number - 1) * kSampleBytes;
  Warning w;
  w.kind = WarningKind::kMarkerInSample;
  w.sample = number;
  w.field = SampleFieldsSpanned(within, kMarkerBytes);
  std::string who = "sample " + std::to_string(number);
  std::string value;
  if (static_cast<int64_t>(known) >= sampleStart + kSampleBytes) {
    BlobSample s = ReadSample(bytes + sampleStart);
    w.id = s.id;
    who += " (id " + std::to_string(s.id) + ")";
    // Only a marker that starts on a 4-byte boundary is exactly one field's bytes, so only then
    // can one value be quoted. Offset 8 gives index 2, y; index 0 is a filler, as the id is an
    // integer and is printed from s.id.
    if (within % 4 == 0) {
      const float fields[] = {0, s.x, s.y, s.dx, s.dy, s.accel};
      value = within == 0 ? " (the id " + std::to_string(s.id) + ")"
                          : " (" + w.field + " = " + FloatText(fields[within / 4]) + ")";
    }
  }
  // A marker starting 22 bytes into a sample ends at 26, two bytes into the next sample's id, so
  // the sentence names both and takes the plural verb.
  const bool crossesSample = within + kMarkerBytes > kSampleBytes;
  const bool oneField = !crossesSample && w.field.find(',') == std::string::npos;
  w.text = who + ": its " + w.field + (crossesSample ? " and the next sample's id" : "") +
           (oneField ? " holds" : " hold") + " the end marker's bytes " + kMarkerText + value +
           "; the receiver ends the frame there, drops it and closes the connection. Send a "
           "value whose bytes differ (for a float, the next one up or down)";
  d->warnings.push_back(std::move(w));
}

}  // namespace

Diagnosis ExplainCountMismatch(const uint8_t* bytes, size_t known, uint64_t offset, int count,
                               int64_t sampleBytes) {
  Diagnosis d;
  const int64_t need = static_cast<int64_t>(kSampleBytes) * count;
  const int64_t markerAt = kFrameHeadBytes + sampleBytes;  // in the frame
  const int64_t expectedAt = ExpectedMarkerAt(count);
  const std::string counted = "count " + std::to_string(count) + " needs " + Bytes(need);
  // Count 3 puts the marker at 76. If one was found at 38 and another stands at 76, the count is
  // right and the first is sample data, so this case has to come before the one that calls the
  // samples short.
  if (sampleBytes < need && static_cast<int64_t>(known) >= expectedAt + kMarkerBytes &&
      IsEndMarker(bytes + expectedAt)) {
    // The frame's own marker is where the count puts it: the early one is part of its contents.
    std::string where = "inside the frame's 4-byte head";
    if (markerAt >= kFrameHeadBytes) {
      const int64_t inSamples = markerAt - kFrameHeadBytes;
      where = "inside sample " + std::to_string(inSamples / kSampleBytes + 1) + " (" +
              SampleFieldsSpanned(static_cast<int>(inSamples % kSampleBytes), kMarkerBytes) + ")";
    }
    d.details.push_back("the bytes " + kMarkerText + " came at byte " +
                        std::to_string(offset + markerAt) + ", " + where +
                        "; the frame's own end marker follows at byte " +
                        std::to_string(offset + expectedAt) + ", where count " +
                        std::to_string(count) + " puts it");
    if (markerAt >= kFrameHeadBytes) {
      WarnMarkerInSample(bytes, known, markerAt, &d);
    } else {
      // A marker starting at byte 1 takes bytes 1 to 3 and the first byte after the head, so
      // unexamined bytes can still end a frame.
      d.details.push_back(
          "bytes 1 to 3 are not examined, but with their neighbours they must "
          "not make the end marker");
    }
    return d;
  }
  if (sampleBytes < 0) {
    d.details.push_back("the frame has " + Bytes(markerAt) +
                        " before its end marker, fewer than its 4-byte head (count byte and "
                        "three unexamined bytes)");
  } else if (sampleBytes < need) {
    d.details.push_back("the samples run short: " + Bytes(sampleBytes) + " are " +
                        AsSamples(sampleBytes) + ", " + counted + ", " + Bytes(need - sampleBytes) +
                        " more");
  } else {
    d.details.push_back("the samples run long: " + Bytes(sampleBytes) + " are " +
                        AsSamples(sampleBytes) + ", " + counted + ", " + Bytes(sampleBytes - need) +
                        " fewer");
    TellExpectedPlace(bytes, known, offset, count, &d);
  }
  // A part of a sample points at the layout; 256 whole samples or more do not fit the one count
  // byte; other whole numbers, zero included, need only another count. A negative sampleBytes gets
  // none of the three.
  if (sampleBytes > 0 && sampleBytes % kSampleBytes != 0) {
    d.details.push_back(
        "a sample is 24 bytes: id (signed 32-bit) and x, y, dx, dy, accel "
        "(32-bit floats), little-endian");
  } else if (sampleBytes > 0 && sampleBytes / kSampleBytes > 255) {
    d.details.push_back("a frame holds at most 255 samples: send more in further frames");
  } else if (sampleBytes >= 0) {
    d.details.push_back("set the count byte to the number of samples in the frame");
  }
  TellCountField(bytes, known, sampleBytes, &d);
  return d;
}

Diagnosis ExplainNoMarker(const uint8_t* bytes, size_t known, uint64_t offset, size_t limit) {
  Diagnosis d;
  const size_t taken = known < limit + 1 ? known : limit + 1;
  d.details.push_back("the receiver holds at most " + std::to_string(limit) +
                      " bytes of a frame (a frame of 255 samples is 6128) and closes the "
                      "connection at the next byte without an end marker " +
                      kMarkerText);
  if (taken > 0) {
    // One byte repeated throughout is reported as that. The expected place is then left out, since
    // the bytes there could only repeat the same value.
    size_t same = 1;
    while (same < taken && bytes[same] == bytes[0]) ++same;
    if (same == taken) {
      d.details.push_back("all " + Bytes(static_cast<int64_t>(taken)) + " from byte " +
                          std::to_string(offset) + " are " + HexBytes(bytes, 1));
    } else {
      TellExpectedPlace(bytes, known, offset, bytes[0], &d);
    }
  }
  // The marker the stream uses after all, if it came in what was read.
  const size_t from = limit + 1 > kMarkerBytes ? limit + 1 - kMarkerBytes + 1 : 0;
  // Starts at the first position whose marker ends past the bytes taken: limit 6128 takes indexes
  // 0 to 6128, and a marker at 6126 ends at 6129. One that straddles the edge is thus found too.
  for (size_t i = from; i + kMarkerBytes <= known; ++i) {
    if (IsEndMarker(bytes + i)) {
      d.details.push_back("the next end marker is at byte " + std::to_string(offset + i) + ", " +
                          Bytes(static_cast<int64_t>(i + kMarkerBytes)) + " after the frame began");
      return d;
    }
  }
  if (known > taken) {
    d.details.push_back("no end marker in the " + Bytes(static_cast<int64_t>(known)) +
                        " seen from byte " + std::to_string(offset));
  }
  return d;
}

Diagnosis ExplainCutOff(const uint8_t* bytes, size_t size, uint64_t offset) {
  Diagnosis d;
  if (size == 0) return d;
  const int count = bytes[0];
  // Count 2 makes 4 + 48 + 4 = 56 bytes. With 30 the frame was cut short; with 60 it is long
  // enough, so the bytes in the marker's place are shown instead.
  const int64_t need = ExpectedMarkerAt(count) + kMarkerBytes;
  if (static_cast<int64_t>(size) < need) {
    d.details.push_back(Bytes(static_cast<int64_t>(size)) + " of the frame came; count " +
                        std::to_string(count) + " makes it " + Bytes(need) +
                        ". The tracker closed before the rest: the receiver drops the part");
  } else {
    d.details.push_back(Bytes(static_cast<int64_t>(size)) + " came without an end marker; count " +
                        std::to_string(count) + " makes the frame " + Bytes(need));
    TellExpectedPlace(bytes, size, offset, count, &d);
  }
  return d;
}

}  // namespace zamu
