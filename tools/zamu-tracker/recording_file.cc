/*
 * Writes and reads a recording as a 16-byte header followed by records, each a 12-byte head
 * (arrival time, byte count) and then the frame's bytes. Numbers are little-endian whatever the
 * host's byte order. A writer goes through Open, Append for each frame and Close; a reader through
 * Open, then Next until it returns false. Append and Next use file_ unchecked, so Open must have
 * succeeded first.
 */
#include "tools/zamu-tracker/recording_file.h"

#include <cerrno>
#include <cstring>

namespace zamu {
namespace {

constexpr char kMagic[8] = {'Z', 'A', 'M', 'U', 'T', 'R', 'E', 'C'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;                // magic, version, reserved
constexpr size_t kRecordHeadSize = 12;            // arrival time, length
constexpr uint32_t kMaxRecordLength = 16u << 20;  // guards against a corrupt length
// The latest arrival a recording can hold (record stops within 10^9 seconds); later times are
// damage, and a replay would overflow its clock on them.
constexpr uint64_t kMaxArrivalMicros = 1000000000ull * 1000000ull;

// Lowest byte first: 258 in 4 bytes becomes 02 01 00 00. Bits above the given width are dropped.
void PutLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t GetLe(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads errno, so call it straight after the failing call, before anything else can change it.
std::string FileError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool RecordingWriter::Open(const std::string& path, std::string* error) {
  path_ = path;
  file_.reset(std::fopen(path.c_str(), "wb"));
  if (!file_) {
    *error = FileError("cannot create", path);
    return false;
  }
  std::string header(kMagic, sizeof kMagic);
  PutLe(header, kVersion, 4);
  PutLe(header, 0, 4);
  if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
    *error = FileError("cannot write", path_);
    return false;
  }
  return true;
}

bool RecordingWriter::Append(const RecordedFrame& frame, std::string* error) {
  std::string record;
  record.reserve(kRecordHeadSize + frame.bytes.size());
  PutLe(record, frame.atMicros, 8);
  PutLe(record, frame.bytes.size(), 4);
  record += frame.bytes;
  if (std::fwrite(record.data(), 1, record.size(), file_.get()) != record.size()) {
    *error = FileError("cannot write", path_);
    return false;
  }
  return true;
}

bool RecordingWriter::Close(std::string* error) {
  // Released before fclose, so the destructor can't close the file a second time; calling Close
  // again finds null and succeeds.
  std::FILE* f = file_.release();
  if (f != nullptr && std::fclose(f) != 0) {
    *error = FileError("cannot write", path_);
    return false;
  }
  return true;
}

bool RecordingReader::Open(const std::string& path, std::string* error) {
  path_ = path;
  records_ = 0;
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) {
    *error = FileError("cannot open", path);
    return false;
  }
  unsigned char header[kHeaderSize];
  // A file shorter than the header gets the same message as one with the wrong magic.
  if (std::fread(header, 1, kHeaderSize, file_.get()) != kHeaderSize ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    *error = path + " is not a tracker recording";
    return false;
  }
  uint64_t version = GetLe(header + 8, 4);
  if (version != kVersion) {
    *error = path + " is a recording of version " + std::to_string(version) +
             ", this program reads version " + std::to_string(kVersion);
    return false;
  }
  return true;
}

bool RecordingReader::Next(RecordedFrame* frame, std::string* error) {
  error->clear();
  unsigned char head[kRecordHeadSize];
  size_t got = std::fread(head, 1, kRecordHeadSize, file_.get());
  // Nothing read and no read error is the regular end, told from failure by the empty *error. A
  // head of 1 to 11 bytes falls through and counts as damage.
  if (got == 0 && !std::ferror(file_.get())) return false;
  const uint64_t length = GetLe(head + 8, 4);
  // The length is checked before the resize below, so a corrupt one can't demand up to 4 GiB of
  // memory.
  if (got != kRecordHeadSize || length > kMaxRecordLength) {
    *error = path_ + ": damaged record " + std::to_string(records_ + 1);
    return false;
  }
  frame->atMicros = GetLe(head, 8);
  if (frame->atMicros > kMaxArrivalMicros) {
    *error = path_ + ": record " + std::to_string(records_ + 1) +
             " arrives later than 1000000000 seconds after the connection";
    return false;
  }
  frame->bytes.resize(length);
  if (std::fread(&frame->bytes[0], 1, length, file_.get()) != length) {
    *error = path_ + ": record " + std::to_string(records_ + 1) + " is cut off";
    return false;
  }
  // Counted only once a record is complete, so the messages above name the failing one as records_
  // + 1, counting from 1.
  ++records_;
  return true;
}

}  // namespace zamu
