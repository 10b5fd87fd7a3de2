// The stage a source's frames go through: bad positions dropped, placement, smoothing per id,
// prediction and the clamp to the square.
#include "tools/blob_filter/blob_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zamu {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<int32_t> Ids(const std::vector<BlobSample>& frame) {
  std::vector<int32_t> ids;
  for (const BlobSample& s : frame) ids.push_back(s.id);
  return ids;
}

BlobStageOptions Smoothed() {
  BlobStageOptions options;
  options.smooth = kDefaultOneEuro;
  return options;
}

TEST(BlobStage, DropsPositionsThatAreNotFiniteAndCountsThem) {
  for (bool smooth : {false, true}) {
    BlobStage stage(smooth ? Smoothed() : BlobStageOptions());
    std::vector<BlobSample> frame = {{1, 0.5f, 0.5f, 0, 0, 0},
                                     {2, kNaN, 0.5f, 0, 0, 0},
                                     {3, 0.5f, -kInf, 0, 0, 0},
                                     {4, kInf, kNaN, 0, 0, 0},
                                     {5, 0.25f, 0.5f, kNaN, 0, 0}};
    stage.Apply(&frame, 0);
    EXPECT_EQ(Ids(frame), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(stage.droppedNonFinite(), 3u);
  }
}

TEST(BlobStage, WithoutOptionsEveryFieldPassesUnchanged) {
  BlobStage stage{BlobStageOptions()};
  const BlobSample sample{7, 1.5f, -0.25f, 3, -4, 5};
  std::vector<BlobSample> frame = {sample};
  stage.Apply(&frame, 0);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(0, std::memcmp(&frame[0], &sample, sizeof sample));
}

TEST(BlobStage, PlacesPositionVelocityAndAccel) {
  BlobStageOptions options;
  options.place = Placement{0.5, 0, 1, 0.5};  // the right half of the top half
  BlobStage stage(options);
  std::vector<BlobSample> frame = {{1, 0.5f, 1, 3, 4, 10}, {2, 0, 0, 0, 0, 2}};
  stage.Apply(&frame, 0);
  EXPECT_FLOAT_EQ(frame[0].x, 0.75f);
  EXPECT_FLOAT_EQ(frame[0].y, 0.5f);
  EXPECT_FLOAT_EQ(frame[0].dx, 1.5f);
  EXPECT_FLOAT_EQ(frame[0].dy, 2);
  EXPECT_FLOAT_EQ(frame[0].accel, 5);  // the speed halved, so its rate of change too
  EXPECT_FLOAT_EQ(frame[1].x, 0.5f);
  EXPECT_FLOAT_EQ(frame[1].y, 0);
  EXPECT_FLOAT_EQ(frame[1].accel, 1);

  options.place = Placement{1, 0, 0, 0.25};  // mirrored, stretched unevenly
  BlobStage mirror(options);
  frame = {{1, 0.25f, 0.5f, 0, 2, 8}};
  mirror.Apply(&frame, 0);
  EXPECT_FLOAT_EQ(frame[0].x, 0.75f);
  EXPECT_FLOAT_EQ(frame[0].y, 0.125f);
  EXPECT_FLOAT_EQ(frame[0].dx, 0);
  EXPECT_FLOAT_EQ(frame[0].dy, 0.5f);
  EXPECT_FLOAT_EQ(frame[0].accel, 2);
}

TEST(BlobStage, PredictionMovesAheadAndClampsToTheSquare) {
  BlobStageOptions options;
  options.predictSeconds = 0.1;
  BlobStage stage(options);
  // Along the tracker's own velocity and accel (taken along the velocity): x + v h + a h² / 2.
  std::vector<BlobSample> frame = {{1, 0.5f, 0.5f, 1, 0, 2},
                                   {2, 0.5f, 0.5f, 0, -1, 0},
                                   {3, 0.95f, 0.02f, 1, -1, 0},
                                   {4, 0.3f, 0.3f, 0, 0, 5}};
  stage.Apply(&frame, 0);
  EXPECT_FLOAT_EQ(frame[0].x, 0.61f);
  EXPECT_FLOAT_EQ(frame[0].y, 0.5f);
  EXPECT_FLOAT_EQ(frame[1].x, 0.5f);
  EXPECT_FLOAT_EQ(frame[1].y, 0.4f);
  EXPECT_EQ(frame[2].x, 1.0f);
  EXPECT_EQ(frame[2].y, 0.0f);
  EXPECT_FLOAT_EQ(frame[3].x, 0.3f);  // at rest: nowhere to go
  EXPECT_FLOAT_EQ(frame[3].y, 0.3f);
  EXPECT_EQ(frame[0].dx, 1);  // the motion itself is left as it was
}

// A blob moving steadily: the smoothed velocity settles on its own, in units per second, and
// prediction moves the filtered position ahead along it.
TEST(BlobStage, SmoothingGivesVelocityInUnitsPerSecond) {
  BlobStage plain(Smoothed());
  BlobStageOptions options = Smoothed();
  options.predictSeconds = 0.05;
  BlobStage ahead(options);
  std::vector<BlobSample> frame, predicted;
  for (int i = 0; i <= 120; ++i) {
    const double t = i / 60.0;
    frame = {{3, static_cast<float>(0.1 + 0.3 * t), 0.5f, 99, 99, 99}};
    predicted = frame;
    plain.Apply(&frame, t);
    ahead.Apply(&predicted, t);
  }
  EXPECT_NEAR(frame[0].dx, 0.3, 0.01);
  EXPECT_NEAR(frame[0].dy, 0, 1e-6);
  EXPECT_NEAR(frame[0].accel, 0, 0.05);
  EXPECT_LT(frame[0].x, 0.7f);  // behind the blob, a little
  EXPECT_GT(frame[0].x, 0.68f);
  EXPECT_NEAR(predicted[0].x - frame[0].x, 0.3 * 0.05, 1e-4);
  EXPECT_EQ(predicted[0].dx, frame[0].dx);
}

TEST(BlobStage, AnIdThatLeftStartsAfresh) {
  BlobStage stage(Smoothed());
  std::vector<BlobSample> frame = {{1, 0.2f, 0.2f, 0, 0, 0}, {2, 0.8f, 0.8f, 0, 0, 0}};
  stage.Apply(&frame, 0);
  frame = {{1, 0.3f, 0.2f, 0, 0, 0}};
  stage.Apply(&frame, 0.02);
  EXPECT_GT(frame[0].x, 0.2f);
  EXPECT_LT(frame[0].x, 0.3f);  // filtered: held back towards where it was

  // 2 was gone for a frame: its old place is forgotten, it starts where it is now.
  frame = {{1, 0.3f, 0.2f, 0, 0, 0}, {2, 0.1f, 0.1f, 5, 5, 5}};
  stage.Apply(&frame, 0.04);
  EXPECT_EQ(frame[1].x, 0.1f);
  EXPECT_EQ(frame[1].y, 0.1f);
  EXPECT_EQ(frame[1].dx, 0);
  EXPECT_EQ(frame[1].accel, 0);

  stage.Reset();
  frame = {{1, 0.9f, 0.9f, 0, 0, 0}};
  stage.Apply(&frame, 0.06);
  EXPECT_EQ(frame[0].x, 0.9f);
}

TEST(BlobStage, ARepeatedIdIsDroppedWhenSmoothing) {
  BlobStage stage(Smoothed());
  std::vector<BlobSample> frame = {{1, 0.2f, 0.2f, 0, 0, 0}, {1, 0.8f, 0.8f, 0, 0, 0}};
  stage.Apply(&frame, 0);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].x, 0.2f);
  EXPECT_EQ(stage.droppedRepeated(), 1u);
}

TEST(Placement, ParsesRectangles) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"0,0,0.5,1", true},  {"1,1,0,0", true},    {"0,0,0,1", false},   {"0,0.5,1,0.5", false},
      {"0,0,1", false},     {"0,0,1,1,1", false}, {"0,0,1.5,1", false}, {"-0.1,0,1,1", false},
      {"0,0,1,nan", false}, {"0,,1,1", false},    {"", false}};
  for (const Case& c : cases) {
    Placement place;
    std::string error;
    EXPECT_EQ(ParsePlacement(c.text, &place, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find("--place"), std::string::npos) << c.text;
    }
  }
  Placement place;
  std::string error;
  ASSERT_TRUE(ParsePlacement("0.5,0.25,1,0.75", &place, &error));
  EXPECT_EQ(place.x0, 0.5);
  EXPECT_EQ(place.y0, 0.25);
  EXPECT_EQ(place.x1, 1);
  EXPECT_EQ(place.y1, 0.75);
}

}  // namespace
}  // namespace zamu
