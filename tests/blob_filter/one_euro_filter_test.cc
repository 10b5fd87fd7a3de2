// The 1€ filter: beside a line-for-line transcription of the paper's pseudocode, and the
// defaults against the goals on the synthetic circle track.
#include "tools/blob_filter/one_euro_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tools/blob_filter/circle_track.h"

namespace zamu {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The paper's pseudocode, in one dimension, as it stands.
class PaperLowPassFilter {
 public:
  double hatxprev() const { return hatxprev_; }
  double filter(double x, double alpha) {
    if (firsttime_) {
      firsttime_ = false;
      hatxprev_ = x;
    }
    double hatx = alpha * x + (1 - alpha) * hatxprev_;
    hatxprev_ = hatx;
    return hatx;
  }

 private:
  bool firsttime_ = true;
  double hatxprev_ = 0;
};

class PaperOneEuroFilter {
 public:
  PaperOneEuroFilter(double mincutoff, double beta, double dcutoff)
      : mincutoff_(mincutoff), beta_(beta), dcutoff_(dcutoff) {}

  double filter(double x, double rate) {
    double dx;
    if (firsttime_) {
      firsttime_ = false;
      dx = 0;
    } else {
      dx = (x - xfilt_.hatxprev()) * rate;
    }
    double edx = dxfilt_.filter(dx, alpha(rate, dcutoff_));
    double cutoff = mincutoff_ + beta_ * std::fabs(edx);
    return xfilt_.filter(x, alpha(rate, cutoff));
  }

 private:
  static double alpha(double rate, double cutoff) {
    double tau = 1.0 / (2 * kPi * cutoff);
    double te = 1.0 / rate;
    return 1.0 / (1.0 + tau / te);
  }

  const double mincutoff_, beta_, dcutoff_;
  bool firsttime_ = true;
  PaperLowPassFilter xfilt_, dxfilt_;
};

// On a straight line the blob's speed is the speed along the line, so the 2-D filter must give
// the paper's filter of the distance along it: a fixed track of starts, stops and turns back,
// noise, and frames at uneven times.
TEST(OneEuroFilter, FollowsThePapersPseudocodeOnALine) {
  const double angle = 0.6, cx = std::cos(angle), cy = std::sin(angle);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.003);
  std::uniform_real_distribution<double> gap(0.008, 0.03);
  for (const OneEuroParams& params :
       {kDefaultOneEuro, OneEuroParams{1.0, 0.007, 1.0}, OneEuroParams{0.3, 40, 3}}) {
    OneEuroFilter2D filter(params);
    PaperOneEuroFilter paper(params.minCutoff, params.beta, params.dCutoff);
    double t = 0;
    for (int i = 0; i < 600; ++i) {
      const double along = 0.3 * std::sin(t * 1.7) * std::sin(t * 0.4) + noise(random);
      const double step = gap(random);
      if (i > 0) t += step;
      const BlobMotion m = filter.Filter(0.2 + cx * along, 0.1 + cy * along, t);
      const double expected = paper.filter(along, 1 / step);
      ASSERT_NEAR(m.x, 0.2 + cx * expected, 1e-6) << "frame " << i;
      ASSERT_NEAR(m.y, 0.1 + cy * expected, 1e-6) << "frame " << i;
    }
  }
}

TEST(OneEuroFilter, FirstSampleIsPassedThroughAtRest) {
  OneEuroFilter2D filter(kDefaultOneEuro);
  const BlobMotion m = filter.Filter(0.25, 0.75, 12.5);
  EXPECT_EQ(m.x, 0.25);
  EXPECT_EQ(m.y, 0.75);
  EXPECT_EQ(m.vx, 0);
  EXPECT_EQ(m.vy, 0);
}

// Frames that share an arrival time (cut from one read) neither divide by zero nor jump.
TEST(OneEuroFilter, FramesAtTheSameTimeStayFinite) {
  OneEuroFilter2D filter(kDefaultOneEuro);
  filter.Filter(0.5, 0.5, 1);
  for (int i = 0; i < 5; ++i) {
    const BlobMotion m = filter.Filter(0.6, 0.5, 1);
    ASSERT_TRUE(std::isfinite(m.x) && std::isfinite(m.vx) && std::isfinite(m.ax));
    EXPECT_GE(m.x, 0.5);
    EXPECT_LE(m.x, 0.6);
  }
}

// The goals the defaults were chosen for, on the seeded track: at rest the error falls at
// least 5x; at 1 turn/s the lag stays under a frame, under 5 ms with 16 ms of prediction, and
// the path is not bent (RMS at the best shift no larger than the raw stream's).
TEST(OneEuroFilter, DefaultsMeetTheGoalsOnTheCircle) {
  for (double predict : {0.0, 0.016}) {
    SCOPED_TRACE("predict " + std::to_string(predict));
    BlobStageOptions options;
    options.smooth = kDefaultOneEuro;
    options.predictSeconds = predict;
    CircleTrack rest;
    rest.turnsPerSecond = 0;
    const TrackFigures still = MeasureTrack(rest, options);
    EXPECT_GE(still.rawRms / still.rms, 5);

    CircleTrack fast;
    fast.turnsPerSecond = 1;
    const TrackFigures moving = MeasureTrack(fast, options);
    if (predict == 0) {
      EXPECT_GT(moving.lagSeconds, 0);
      EXPECT_LT(moving.lagSeconds, 1 / 60.0);
    } else {
      EXPECT_LT(std::fabs(moving.lagSeconds), 0.005);
    }
    EXPECT_LE(moving.rmsAtLag, moving.rawRms);
  }
}

TEST(OneEuroFilter, ParsesItsParameters) {
  struct Case {
    std::string text;
    bool ok;
    OneEuroParams params;
  };
  const Case cases[] = {
      {"", true, kDefaultOneEuro},
      {"1,0.5,2", true, {1, 0.5, 2}},
      {"0.2,0,1e1", true, {0.2, 0, 10}},
      {"1,2", false, {}},
      {"1,2,3,4", false, {}},
      {"0,1,1", false, {}},
      {"1,-1,1", false, {}},
      {"1,1,0", false, {}},
      {"1,nan,1", false, {}},
      {"1,inf,1", false, {}},
      {"1,x,1", false, {}},
      {"1,,1", false, {}},
  };
  for (const Case& c : cases) {
    OneEuroParams p{};
    std::string error;
    EXPECT_EQ(ParseOneEuroParams(c.text, &p, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p.minCutoff, c.params.minCutoff) << c.text;
      EXPECT_EQ(p.beta, c.params.beta) << c.text;
      EXPECT_EQ(p.dCutoff, c.params.dCutoff) << c.text;
    } else {
      EXPECT_NE(error.find("--smooth"), std::string::npos) << c.text;
    }
  }
}

}  // namespace
}  // namespace zamu
