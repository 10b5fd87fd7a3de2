// Recordings of a tracker stream: the frames a client received, each with its arrival time.
// The file layout is described in the README ("The recording format").
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_RECORDING_FILE_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_RECORDING_FILE_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace zamu {

struct RecordedFrame {
  uint64_t atMicros = 0;  // arrival, counted from the moment the connection was made
  std::string bytes;      // as received, end marker included
};

// Writes a recording record by record. Every call says what went wrong in *error.
class RecordingWriter {
 public:
  bool Open(const std::string& path, std::string* error);
  bool Append(const RecordedFrame& frame, std::string* error);
  // Flushes and closes; a write error that showed only now is reported here.
  bool Close(std::string* error);

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// Reads a recording record by record, for files too long to hold at once.
class RecordingReader {
 public:
  // False, with the reason in *error, for a file that can't be read or isn't a recording of a
  // known version.
  bool Open(const std::string& path, std::string* error);
  // The next record into *frame (its storage reused); false at the end of the file, with
  // *error empty, or when the file ends inside a record, with the reason in *error.
  bool Next(RecordedFrame* frame, std::string* error);

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  uint64_t records_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_RECORDING_FILE_H_
