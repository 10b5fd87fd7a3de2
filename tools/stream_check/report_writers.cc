/*
 * Renders frame reports and a closing summary, as text for people or as JSON with one object a
 * line. Both writers take a Frame call for each report and then Finish for the totals. The text
 * writer folds adjoining good frames into one range held in run_, which EndRun has to write before
 * any other line, and its counters limit repeated warnings and lone markers. The JSON writer keeps
 * every report but gathers the lines in pending_, so that the stream is written in large pieces.
 */
#include "tools/stream_check/report_writers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/common/json_text.h"

namespace zamu {
namespace {

void AppendNumber(std::string* out, uint64_t n) {
  char text[24];
  *out += std::string_view(
      text, static_cast<size_t>(std::to_chars(text, text + sizeof text, n).ptr - text));
}

// Seconds to the microsecond, "1.000250", without the cost of printf.
void AppendSeconds(std::string* out, double seconds) {
  // Rounding to whole microseconds before the split lets a carry reach the seconds: 1.9999996
  // becomes 2000000 and prints as 2.000000. Zero, negative and NaN times come out as 0.000000.
  const uint64_t micros = seconds > 0 ? static_cast<uint64_t>(std::llround(seconds * 1e6)) : 0;
  AppendNumber(out, micros / 1000000);
  char fraction[8] = {'.', '0', '0', '0', '0', '0', '0', '\0'};
  uint64_t rest = micros % 1000000;
  // Filled from the right over zeroes, so 250 microseconds keep their leading zeroes: .000250.
  for (int i = 6; i >= 1; --i, rest /= 10) fraction[i] = static_cast<char>('0' + rest % 10);
  *out += fraction;
}

void AppendDouble(std::string* out, const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  *out += text;
}

std::string Milliseconds(double seconds) {
  std::string text;
  AppendDouble(&text, "%.3g ms", seconds * 1000);
  return text;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Blobs(int lo, int hi) {
  if (hi == 0) return "no blobs";
  if (lo == hi) return std::to_string(hi) + (hi == 1 ? " blob" : " blobs");
  return std::to_string(lo) + " to " + std::to_string(hi) + " blobs";
}

std::string Where(const FrameReport& r) {
  if (r.verdict == Verdict::kMarkerAlone) return "at byte " + std::to_string(r.offset);
  return "frame " + std::to_string(r.frame) + " at byte " + std::to_string(r.offset);
}

}  // namespace

const char* VerdictWord(const StreamSummary& summary) {
  return summary.fault ? "fault" : "no fault";
}

void TextReportWriter::EndRun() {
  // Does nothing without an open run, so it can be called ahead of any other output, which keeps
  // the lines in stream order.
  if (!inRun_) return;
  inRun_ = false;
  line_.clear();
  if (run_.first == run_.last) {
    line_ = "frame " + std::to_string(run_.first) + " at byte " + std::to_string(run_.offset);
  } else {
    // run_.end is one past the last byte: two frames of 32 bytes from offset 0 have end 64 and
    // print as bytes 0-63.
    line_ = "frames " + std::to_string(run_.first) + "-" + std::to_string(run_.last) +
            " at bytes " + std::to_string(run_.offset) + "-" + std::to_string(run_.end - 1);
  }
  line_ += ": good, " + Blobs(run_.minBlobs, run_.maxBlobs) + '\n';
  out_ << line_;
}

void TextReportWriter::WriteWarnings(const FrameReport& report) {
  for (const Warning& w : report.warnings) {
    uint64_t& shown = shown_[static_cast<int>(w.kind)];
    // Warnings of a faulty frame are all written and use up none of the limit. Elsewhere the note
    // on further warnings appears once per kind, as the count reaches kShownPerKind and this test
    // fails from then on.
    if (IsFault(report.verdict) || shown < kShownPerKind) {
      out_ << "  warning: " << w.text << '\n';
      if (!IsFault(report.verdict) && ++shown == kShownPerKind) {
        out_ << "  (further " << WarningName(w.kind)
             << " warnings are counted in the summary only)\n";
      }
    }
  }
}

void TextReportWriter::Frame(const FrameReport& report) {
  if (report.verdict == Verdict::kGood) {
    bool anyShown = false;
    for (const Warning& w : report.warnings) {
      // A good frame whose warnings are all of kinds already at the limit would print nothing new,
      // so it joins a run like one without warnings.
      anyShown = anyShown || shown_[static_cast<int>(w.kind)] < kShownPerKind;
    }
    if (!anyShown) {
      // The frame has to be next in number and start at the byte where the run ends; otherwise the
      // run is written and a new one begins.
      if (inRun_ && run_.last + 1 == report.frame && run_.end == report.offset) {
        run_.last = report.frame;
        run_.end = report.offset + report.bytes;
        if (report.count < run_.minBlobs) run_.minBlobs = report.count;
        if (report.count > run_.maxBlobs) run_.maxBlobs = report.count;
        return;
      }
      EndRun();
      inRun_ = true;
      run_ = {report.frame, report.frame, report.offset, report.offset + report.bytes,
              report.count, report.count};
      return;
    }
  }
  if (report.verdict == Verdict::kMarkerAlone) {
    // The counter stops at kShownPerKind + 1, the value the increment below reaches when it prints
    // the note. From then on a marker's bytes are added to the run's end, so the next good frame
    // still starts where the run stops.
    if (markersShown_ > kShownPerKind) {
      // Only counted now: a run of good frames goes on across it.
      if (inRun_ && run_.end == report.offset) run_.end += report.bytes;
      return;
    }
    EndRun();
    if (++markersShown_ > kShownPerKind) {
      out_ << "(further markers alone are counted in the summary only)\n";
      return;
    }
  }
  EndRun();
  out_ << Where(report) << ": " << report.text << '\n';
  for (const std::string& detail : report.details) out_ << "  " << detail << '\n';
  WriteWarnings(report);
}

void TextReportWriter::Finish(const StreamSummary& s) {
  EndRun();
  std::string text = "summary: " + Plural(s.frames, "good frame", "good frames");
  if (s.frames > 0) {
    text += " (" + Plural(s.blobs, "blob", "blobs") + ", per frame mean ";
    AppendDouble(&text, "%.1f", static_cast<double>(s.blobs) / static_cast<double>(s.frames));
    text += " and max " + std::to_string(s.maxBlobs) + ")";
  }
  if (s.markersAlone > 0) text += ", " + Plural(s.markersAlone, "marker alone", "markers alone");
  text += ", " + Plural(s.bytes, "byte", "bytes") + '\n';
  if (!s.timed) {
    text += "rate: not measured (the input has no arrival times)\n";
  } else if (!s.gaps) {
    text += "rate: not measured (fewer than two good frames)\n";
  } else {
    text += "rate: ";
    // Only framesPerSecond is tested, so the summary has to set both rates together.
    if (s.framesPerSecond) {
      AppendDouble(&text, "%.1f frames/s, ", *s.framesPerSecond);
      AppendDouble(&text, "%.0f bytes/s; ", *s.bytesPerSecond);
    }
    text += "gaps between frames: median " + Milliseconds(s.gaps->median) + ", p99 " +
            Milliseconds(s.gaps->p99) + ", max " + Milliseconds(s.gaps->max) + '\n';
  }
  if (WarningTotal(s) > 0) {
    text += "warnings:";
    const char* separator = " ";
    for (int k = 0; k < kWarningKinds; ++k) {
      if (s.warnings[k] == 0) continue;
      text += separator + std::to_string(s.warnings[k]) + " " +
              WarningName(static_cast<WarningKind>(k));
      separator = ", ";
    }
    text += '\n';
  }
  text += "end: " + s.end + '\n';
  text += "verdict: ";
  if (s.fault) {
    text += "fault: " + Where(*s.fault) + ": " + s.fault->text + '\n';
  } else if (WarningTotal(s) > 0) {
    text += "no fault, " + Plural(WarningTotal(s), "warning", "warnings") + '\n';
  } else {
    text += "no fault\n";
  }
  out_ << text;
  out_.flush();
}

namespace {

// Writes the object without a line break, because Finish also nests it in the summary as the
// fault; Frame adds the break for a line of its own. Keys that do not apply are left out.
void AppendFrameJson(std::string* out, const FrameReport& r) {
  *out += '{';
  if (r.verdict != Verdict::kMarkerAlone) {
    *out += "\"frame\":";
    AppendNumber(out, r.frame);
    *out += ',';
  }
  *out += "\"offset\":";
  AppendNumber(out, r.offset);
  *out += ",\"bytes\":";
  AppendNumber(out, r.bytes);
  *out += ",\"verdict\":\"";
  *out += VerdictName(r.verdict);
  *out += '"';
  if (r.verdict != Verdict::kMarkerAlone) {
    *out += ",\"count\":";
    AppendNumber(out, static_cast<uint64_t>(r.count));
  }
  if (r.verdict == Verdict::kCountMismatch) {
    *out += ",\"sampleBytes\":" + std::to_string(r.sampleBytes);
  }
  if (r.seconds) {
    *out += ",\"time\":";
    AppendSeconds(out, *r.seconds);
  }
  if (r.verdict != Verdict::kGood) {
    *out += ",\"text\":";
    AppendJsonString(out, r.text);
  }
  if (!r.details.empty()) {
    *out += ",\"details\":[";
    for (size_t i = 0; i < r.details.size(); ++i) {
      if (i != 0) *out += ',';
      AppendJsonString(out, r.details[i]);
    }
    *out += ']';
  }
  if (!r.warnings.empty()) {
    *out += ",\"warnings\":[";
    for (size_t i = 0; i < r.warnings.size(); ++i) {
      const Warning& w = r.warnings[i];
      if (i != 0) *out += ',';
      *out += "{\"kind\":\"";
      *out += WarningName(w.kind);
      *out += "\",\"sample\":" + std::to_string(w.sample) + ",\"id\":" + std::to_string(w.id);
      if (!w.field.empty()) {
        *out += ",\"field\":";
        AppendJsonString(out, w.field);
      }
      *out += ",\"text\":";
      AppendJsonString(out, w.text);
      *out += '}';
    }
    *out += ']';
  }
  *out += '}';
}

// The line of a good frame without warnings, the bulk of every report, written in one piece.
void AppendGoodFrameJson(std::string* out, const FrameReport& r) {
  // Neither put nor number checks the space left. The literals and the fraction come to 71
  // characters and five numbers to 100, 171 of the 192, so a new key has to be counted in here.
  char line[192];  // the literals and five numbers of at most 20 digits each
  char* p = line;
  auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  // A 64-bit number has at most 20 digits, so the conversion always fits.
  auto number = [&p](uint64_t n) { p = std::to_chars(p, p + 20, n).ptr; };
  put("{\"frame\":");
  number(r.frame);
  put(",\"offset\":");
  number(r.offset);
  put(",\"bytes\":");
  number(r.bytes);
  put(",\"verdict\":\"good\",\"count\":");
  number(static_cast<uint64_t>(r.count) & 0xFF);
  if (r.seconds) {
    // Adding 0.5 before the cast rounds these positive values to the nearest microsecond; the
    // parts are then split as in AppendSeconds.
    const uint64_t micros = *r.seconds > 0 ? static_cast<uint64_t>(*r.seconds * 1e6 + 0.5) : 0;
    put(",\"time\":");
    number(micros / 1000000);
    uint64_t rest = micros % 1000000;
    *p = '.';
    for (int i = 6; i >= 1; --i, rest /= 10) p[i] = static_cast<char>('0' + rest % 10);
    p += 7;
  }
  put("}\n");
  out->append(line, static_cast<size_t>(p - line));
}

constexpr size_t kPendingBytes = 64 * 1024;

}  // namespace

void JsonReportWriter::Frame(const FrameReport& report) {
  // The short path writes frame, offset, bytes, verdict, count and time in the order of
  // AppendFrameJson. A change of keys or order belongs in both, or good frames with and without
  // warnings will differ in form.
  if (report.verdict == Verdict::kGood && report.warnings.empty()) {
    AppendGoodFrameJson(&pending_, report);
  } else {
    AppendFrameJson(&pending_, report);
    pending_ += '\n';
  }
  if (pending_.size() >= kPendingBytes) Flush();
}

void JsonReportWriter::Flush() {
  out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  pending_.clear();
}

void JsonReportWriter::Finish(const StreamSummary& s) {
  std::string t = "{\"summary\":{\"frames\":" + std::to_string(s.frames) +
                  ",\"markersAlone\":" + std::to_string(s.markersAlone) +
                  ",\"bytes\":" + std::to_string(s.bytes) + ",\"blobs\":" + std::to_string(s.blobs);
  // Without frames the mean would divide by zero, so its key is left out; rates and gaps without a
  // value are left out too, not written as null.
  if (s.frames > 0) {
    AppendDouble(&t, ",\"meanBlobs\":%.6g",
                 static_cast<double>(s.blobs) / static_cast<double>(s.frames));
  }
  t += ",\"maxBlobs\":" + std::to_string(s.maxBlobs);
  if (s.framesPerSecond) AppendDouble(&t, ",\"framesPerSecond\":%.6g", *s.framesPerSecond);
  if (s.bytesPerSecond) AppendDouble(&t, ",\"bytesPerSecond\":%.6g", *s.bytesPerSecond);
  if (s.gaps) {
    // The three calls build one object: the first opens its brace and the last closes it. Values
    // stay in seconds here, while the text report gives milliseconds.
    AppendDouble(&t, ",\"gaps\":{\"median\":%.6f", s.gaps->median);
    AppendDouble(&t, ",\"p99\":%.6f", s.gaps->p99);
    AppendDouble(&t, ",\"max\":%.6f}", s.gaps->max);
  }
  t += ",\"warnings\":{";
  for (int k = 0; k < kWarningKinds; ++k) {
    if (k != 0) t += ',';
    t += std::string("\"") + WarningName(static_cast<WarningKind>(k)) +
         "\":" + std::to_string(s.warnings[k]);
  }
  t += "},\"end\":";
  AppendJsonString(&t, s.end);
  t += ",\"fault\":";
  if (s.fault) {
    AppendFrameJson(&t, *s.fault);
  } else {
    t += "null";
  }
  // The first brace closes the summary, so verdict and exit stand beside it in the line's outer
  // object.
  t += "},\"verdict\":\"";
  t += VerdictWord(s);
  t += "\",\"exit\":" + std::to_string(ExitStatusOf(s)) + "}\n";
  // Frame lines still pending have to go out before the summary, or the stream would end without
  // them.
  Flush();
  out_ << t;
  out_.flush();
}

}  // namespace zamu
