/*
 * Gives the blobs of several sources ids that do not clash: Rename maps each source's ids to free
 * ones frame by frame, and Forget releases them all.
 */
#include "tools/blob_filter/blob_id_book.h"

#include <limits>

namespace zamu {

int32_t BlobIdBook::NextFree() {
  // At most 255 blobs a source are alive, so a free id is always near.
  for (;;) {
    const int32_t id = next_;
    // Wraps to 1, since adding to the largest int32_t would overflow.
    next_ = next_ == std::numeric_limits<int32_t>::max() ? 1 : next_ + 1;
    if (inUse_.insert(id).second) return id;
  }
}

void BlobIdBook::Rename(size_t source, std::vector<BlobSample>* frame) {
  Source& s = sources_[source];
  ++s.frame;
  for (BlobSample& sample : *frame) {
    auto [it, fresh] = s.ids.try_emplace(sample.id, Entry{0, s.frame});
    if (fresh) it->second.out = NextFree();
    it->second.frame = s.frame;
    sample.id = it->second.out;
  }
  // Each id in the frame has an entry by now, so with distinct ids equal sizes mean that no blob
  // has ended.
  if (s.ids.size() <= frame->size()) return;
  for (auto it = s.ids.begin(); it != s.ids.end();) {
    if (it->second.frame == s.frame) {
      ++it;
    } else {
      inUse_.erase(it->second.out);
      it = s.ids.erase(it);
    }
  }
}

void BlobIdBook::Forget(size_t source) {
  for (const auto& [id, entry] : sources_[source].ids) inUse_.erase(entry.out);
  sources_[source].ids.clear();
}

}  // namespace zamu
