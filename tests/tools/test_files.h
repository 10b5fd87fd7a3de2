// Files for the tools' tests: temporary paths that are removed at the end of a test, whole-file
// reads and writes, and recordings built by their documented layout.
#ifndef ZAMU_TESTS_TOOLS_TEST_FILES_H_
#define ZAMU_TESTS_TOOLS_TEST_FILES_H_

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zamu {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A path in the test's temporary directory, unique to the test and the process.
inline std::string TempPath(const std::string& name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string file =
      std::string("zamu_tracker_") + test->name() + "_" + std::to_string(::getpid()) + "_" + name;
  for (char& c : file) {
    if (c == '/') c = '_';  // parameterised test names
  }
  return ::testing::TempDir() + file;
}

// A temporary file, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(const std::string& name) : path_(TempPath(name)) {}
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RecordEntry {
  uint64_t atMicros;
  std::string bytes;
};

// A recording file's bytes: "ZAMUTREC", version 1, a reserved word, then per record a 64-bit
// arrival time in microseconds, a 32-bit length and the bytes, all little-endian.
inline std::string RecordingBytes(const std::vector<RecordEntry>& records) {
  auto le = [](std::string* out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string file = "ZAMUTREC";
  le(&file, 1, 4);
  le(&file, 0, 4);
  for (const RecordEntry& r : records) {
    le(&file, r.atMicros, 8);
    le(&file, r.bytes.size(), 4);
    file += r.bytes;
  }
  return file;
}

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_TEST_FILES_H_
