// Output ids across sources: unique, kept for a blob's life, given up when it leaves.
#include "tools/blob_filter/blob_id_book.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zamu {
namespace {

std::vector<BlobSample> Frame(const std::vector<int32_t>& ids) {
  std::vector<BlobSample> frame;
  for (int32_t id : ids) frame.push_back({id, 0.5f, 0.5f, 0, 0, 0});
  return frame;
}

std::vector<int32_t> Renamed(BlobIdBook* book, size_t source, const std::vector<int32_t>& ids) {
  std::vector<BlobSample> frame = Frame(ids);
  book->Rename(source, &frame);
  std::vector<int32_t> out;
  for (const BlobSample& s : frame) out.push_back(s.id);
  return out;
}

TEST(BlobIdBook, SameIdsOfTwoSourcesBecomeDifferentAndStay) {
  BlobIdBook book(2);
  const auto a = Renamed(&book, 0, {1, 2});
  const auto b = Renamed(&book, 1, {1, 2});
  std::set<int32_t> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), 4u);
  // Later frames, in another order: each blob keeps its id.
  EXPECT_EQ(Renamed(&book, 0, {2, 1}), (std::vector<int32_t>{a[1], a[0]}));
  EXPECT_EQ(Renamed(&book, 1, {2}), (std::vector<int32_t>{b[1]}));
  // Source 1's blob 1 left; when it comes back it is a new blob with a new id.
  const auto back = Renamed(&book, 1, {1, 2});
  EXPECT_EQ(back[1], b[1]);
  EXPECT_EQ(all.count(back[0]), 0u);
  EXPECT_EQ(book.inUse(), 4u);

  book.Forget(0);
  EXPECT_EQ(book.inUse(), 2u);
  const auto again = Renamed(&book, 0, {1});
  EXPECT_NE(again[0], a[0]);
}

TEST(BlobIdBook, RepeatedIdsInAFrameShareOneId) {
  BlobIdBook book(1);
  const auto ids = Renamed(&book, 0, {9, 9});
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(book.inUse(), 1u);
}

TEST(BlobIdBook, IdsGoOnPastTheLargestAndSkipThoseInUse) {
  BlobIdBook book(1);
  // Ids are handed out 1, 2, 3 ...; keep one blob for good while many others come and go.
  const int32_t kept = Renamed(&book, 0, {0})[0];
  EXPECT_EQ(kept, 1);
  std::set<int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto ids = Renamed(&book, 0, {0, i + 1});
    EXPECT_EQ(ids[0], kept);
    EXPECT_NE(ids[1], kept);
    EXPECT_TRUE(seen.insert(ids[1]).second);
  }
  EXPECT_EQ(book.inUse(), 2u);
}

}  // namespace
}  // namespace zamu
