/*
 * Pins down how BUFFER_BASIC manages its storage and its read and write positions. Bytes are
 * stored at the write pointer and then committed by AdvanceWrite, or both at once by Append. When
 * the capacity is at most the write position plus n, storage grows to 2 * (capacity + n), keeping
 * the committed bytes and zeroing the rest. Growth can move the storage, so pointers into it must
 * be fetched again. CommitBytes and HoldsCommitted share one byte pattern and must change
 * together.
 */
#include "tracker/buffer_basic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zamu {
namespace {

bool AllZero(BUFFER_BASIC& buffer) {
  return std::all_of(buffer.GetData(), buffer.GetData() + buffer.GetCapacity(),
                     [](uint8_t b) { return b == 0; });
}

// Commits `count` bytes 1, 2, 3 ... through the same steps the receive path uses.
void CommitBytes(BUFFER_BASIC& buffer, int count) {
  for (int i = 0; i < count; ++i) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(1, buffer.EnsureRoom(1));
    *buffer.GetWritePtr() = static_cast<uint8_t>(i + 1);
    buffer.AdvanceWrite(1);
  }
}

bool HoldsCommitted(BUFFER_BASIC& buffer, int count) {
  for (int i = 0; i < count; ++i) {
    // The pattern starts at 1 so that the first bytes differ from zeroed storage; the cast wraps
    // it after 255, just as in CommitBytes.
    if (buffer.GetData()[i] != static_cast<uint8_t>(i + 1)) return false;
  }
  return true;
}

TEST(BufferBasic, NewBufferHasNoStorage) {
  BUFFER_BASIC buffer;
  EXPECT_EQ(nullptr, buffer.GetData());
  EXPECT_EQ(0, buffer.GetCapacity());
  EXPECT_EQ(0, buffer.GetReadPos());
  EXPECT_EQ(0, buffer.GetWritePos());
}

TEST(BufferBasic, ReserveGivesZeroedStorageAndNeverShrinks) {
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(8192));
  EXPECT_EQ(8192, buffer.GetCapacity());
  EXPECT_EQ(0, buffer.GetReadPos());
  EXPECT_EQ(0, buffer.GetWritePos());
  EXPECT_TRUE(AllZero(buffer));

  uint8_t* storage = buffer.GetData();
  // A request below the capacity succeeds without touching the storage, so the old pointer stays
  // valid.
  EXPECT_TRUE(buffer.Reserve(100));
  EXPECT_EQ(8192, buffer.GetCapacity());
  EXPECT_EQ(storage, buffer.GetData());
}

TEST(BufferBasic, ReserveAtLeastCapacityCopiesOnlyCommittedBytes) {
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(16));
  CommitBytes(buffer, 5);
  buffer.GetData()[7] = 0xEE;  // written but never committed
  buffer.AdvanceRead(2);

  // A size equal to the capacity is not skipped as a smaller one is. Only the five bytes below the
  // write position are carried over, so the 0xEE at index 7 is lost, while both positions survive.
  ASSERT_TRUE(buffer.Reserve(16));  // same size: a fresh copy
  EXPECT_EQ(16, buffer.GetCapacity());
  EXPECT_TRUE(HoldsCommitted(buffer, 5));
  EXPECT_EQ(0, buffer.GetData()[7]);
  EXPECT_EQ(2, buffer.GetReadPos());
  EXPECT_EQ(5, buffer.GetWritePos());
}

struct GrowthCase {
  const char* name;
  int committed;
  int expectedCapacity;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const GrowthCase& c, std::ostream* out) { *out << c.name; }

class BufferGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(BufferGrowth, EnsureRoomFollowsTheGrowthRuleAndKeepsBytes) {
  const GrowthCase& c = GetParam();
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(8192));
  CommitBytes(buffer, c.committed);
  ASSERT_EQ(8192, buffer.GetCapacity()) << "committing alone must not grow here";

  // With 8190 committed, 8192 <= 8191 is false and nothing grows. With 8191, 8192 <= 8192 holds,
  // so the capacity becomes 2 * (8192 + 1) = 16386 although one byte was still free.
  EXPECT_EQ(1, buffer.EnsureRoom(1));
  EXPECT_EQ(c.expectedCapacity, buffer.GetCapacity());
  EXPECT_EQ(c.committed, buffer.GetWritePos());
  EXPECT_TRUE(HoldsCommitted(buffer, c.committed));
  EXPECT_TRUE(std::all_of(buffer.GetData() + c.committed, buffer.GetData() + buffer.GetCapacity(),
                          [](uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Rule, BufferGrowth,
                         ::testing::Values(GrowthCase{"RoomLeft", 8190, 8192},
                                           GrowthCase{"LastByteFree", 8191, 16386}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BufferBasic, AdvanceWriteGrowsOnDemandAndMovesBackWithoutGrowing) {
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(16));
  CommitBytes(buffer, 10);
  EXPECT_EQ(buffer.GetData() + 6, buffer.AdvanceWrite(-4));
  EXPECT_EQ(6, buffer.GetWritePos());
  EXPECT_EQ(16, buffer.GetCapacity());

  EXPECT_EQ(buffer.GetData() + 16, buffer.AdvanceWrite(10));  // 16 <= 6 + 10: grow to 52
  // The step is added before doubling: 2 * (16 + 10) = 52.
  EXPECT_EQ(52, buffer.GetCapacity());
  EXPECT_TRUE(HoldsCommitted(buffer, 6));
}

TEST(BufferBasic, AppendCopiesAtTheWritePosition) {
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(8));
  const uint8_t bytes[] = {7, 8, 9};
  ASSERT_TRUE(buffer.Append(bytes, 3));
  EXPECT_EQ(3, buffer.GetWritePos());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3),
            std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + 3));

  ASSERT_TRUE(buffer.Append(bytes, 3));  // 8 > 3 + 3: fits
  EXPECT_EQ(8, buffer.GetCapacity());
  ASSERT_TRUE(buffer.Append(bytes, 2));  // 8 <= 6 + 2: grow to 20
  EXPECT_EQ(20, buffer.GetCapacity());
  EXPECT_EQ(8, buffer.GetWritePos());
  // Index 5 is the last byte of the second append, so it shows that growing kept the earlier data.
  EXPECT_EQ(9, buffer.GetData()[5]);
}

TEST(BufferBasic, AppendToABufferWithoutStorageGrowsFromZero) {
  BUFFER_BASIC buffer;
  const uint8_t bytes[] = {1, 2};
  ASSERT_TRUE(buffer.Append(bytes, 2));
  // 0 <= 0 + 2 holds, so the first append allocates 2 * (0 + 2) = 4 bytes without a Reserve.
  EXPECT_EQ(4, buffer.GetCapacity());
  EXPECT_EQ(2, buffer.GetWritePos());
}

TEST(BufferBasic, ReadPositionMovesUncheckedSoUnreadMayGoNegative) {
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(16));
  CommitBytes(buffer, 2);
  EXPECT_EQ(buffer.GetData() + 4, buffer.AdvanceRead(4));
  // Unread is the write position minus the read position, here 2 - 4, so callers must test for
  // more than zero, not for non-zero.
  EXPECT_EQ(-2, buffer.GetUnread());
  EXPECT_EQ(buffer.GetData() + 4, buffer.GetReadPtr());
}

TEST(BufferBasic, ResetZeroesAndKeepsStorage) {
  BUFFER_BASIC buffer;
  buffer.Reset();  // without storage: nothing happens
  EXPECT_EQ(nullptr, buffer.GetData());

  ASSERT_TRUE(buffer.Reserve(16));
  CommitBytes(buffer, 9);
  buffer.AdvanceRead(3);
  uint8_t* storage = buffer.GetData();
  buffer.Reset();
  EXPECT_EQ(storage, buffer.GetData());
  EXPECT_EQ(16, buffer.GetCapacity());
  EXPECT_EQ(0, buffer.GetReadPos());
  EXPECT_EQ(0, buffer.GetWritePos());
  EXPECT_TRUE(AllZero(buffer));
}

TEST(BufferBasic, FreeStorageEmptiesAndIsHarmlessTwice) {
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(16));
  CommitBytes(buffer, 4);
  buffer.FreeStorage();
  buffer.FreeStorage();
  EXPECT_EQ(nullptr, buffer.GetData());
  EXPECT_EQ(0, buffer.GetCapacity());
  EXPECT_EQ(0, buffer.GetWritePos());
  EXPECT_EQ(0, buffer.GetReadPos());
}

TEST(BufferBasic, ImpossibleSizesFailWithoutChange) {
  BUFFER_BASIC buffer;
  ASSERT_TRUE(buffer.Reserve(16));
  EXPECT_FALSE(buffer.Reserve(-1));
  // 16 + 0x7FFFFFF0 is already one past the largest 32-bit int, before any doubling. EnsureRoom
  // reports the failure as 0.
  EXPECT_EQ(0, buffer.EnsureRoom(0x7FFFFFF0));  // 2 * (capacity + n) does not fit 32 bits
  EXPECT_EQ(16, buffer.GetCapacity());
}

}  // namespace
}  // namespace zamu
