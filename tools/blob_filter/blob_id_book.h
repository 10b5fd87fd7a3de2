// Ids made unique across the sources of one output stream. Every blob of a source, while it is
// in each of its source's frames, keeps the output id it got in its first frame: the next one
// of a counter shared by all sources (1, 2, 3 ..., after 2^31 - 1 back at 1, skipping ids in
// use). A blob whose id leaves its source's frames gives its output id up; an id a source uses
// again later is a new blob and gets a new output id.
#ifndef ZAMU_TOOLS_BLOB_FILTER_BLOB_ID_BOOK_H_
#define ZAMU_TOOLS_BLOB_FILTER_BLOB_ID_BOOK_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {

class BlobIdBook {
 public:
  explicit BlobIdBook(size_t sources) : sources_(sources) {}

  // Gives the samples of this frame of `source` their output ids. Repeated source ids in one
  // frame share one output id, as they shared one id at the source.
  void Rename(size_t source, std::vector<BlobSample>* frame);
  // The source has gone: its blobs give their ids up.
  void Forget(size_t source);

  size_t inUse() const { return inUse_.size(); }

 private:
  struct Entry {
    int32_t out;
    uint64_t frame;
  };
  struct Source {
    std::unordered_map<int32_t, Entry> ids;
    uint64_t frame = 0;
  };

  int32_t NextFree();

  std::vector<Source> sources_;
  std::unordered_set<int32_t> inUse_;
  int32_t next_ = 1;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_FILTER_BLOB_ID_BOOK_H_
