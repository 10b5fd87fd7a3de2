/*
 * Drives one simulated blob through a BlobStage frame by frame and compares what comes out with
 * the exact path. Noisy input and stage output are collected with their times, and Rms scores each
 * list. A search over time shifts then finds the lag.
 */
#include "tools/blob_filter/circle_track.h"

#include <cmath>
#include <random>

namespace zamu {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSettle = 1;          // seconds left out at the start
constexpr double kMaxShift = 0.1;      // lags searched: -0.1 s to 0.1 s
constexpr double kShiftStep = 0.0001;  // in steps of 0.1 ms

struct Point {
  double t, x, y;
};

// A positive shift compares a point with an earlier place on the path, so output 0.02 s late fits
// best near 0.02. The list must not be empty.
double Rms(const CircleTrack& track, const std::vector<Point>& points, double shift) {
  double sum = 0;
  for (const Point& p : points) {
    double x, y;
    track.At(p.t - shift, &x, &y);
    sum += (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

}  // namespace

void CircleTrack::At(double t, double* x, double* y) const {
  const double angle = 2 * kPi * turnsPerSecond * t;
  *x = 0.5 + 0.25 * std::cos(angle);
  *y = 0.5 + 0.25 * std::sin(angle);
}

TrackFigures MeasureTrack(const CircleTrack& track, const BlobStageOptions& options) {
  std::mt19937 random(track.seed);
  std::normal_distribution<double> noise(0, track.noise);
  BlobStage stage(options);
  std::vector<Point> raw, out;
  std::vector<BlobSample> frame;
  // By default 600 frames, of which the first 60 settle the filter and 540 are measured.
  const int frames = static_cast<int>(track.seconds * track.fps);
  for (int i = 0; i < frames; ++i) {
    const double t = i / track.fps;
    double x, y;
    track.At(t, &x, &y);
    const double nx = x + noise(random), ny = y + noise(random);
    frame.assign(1, BlobSample{1, static_cast<float>(nx), static_cast<float>(ny), 0, 0, 0});
    stage.Apply(&frame, t);
    if (t < kSettle) continue;
    raw.push_back({t, nx, ny});
    out.push_back({t, frame[0].x, frame[0].y});
  }
  TrackFigures figures{};
  figures.rawRms = Rms(track, raw, 0);
  figures.rms = Rms(track, out, 0);
  figures.rmsAtLag = figures.rms;
  // At rest every shift gives the same path point, so lagSeconds keeps its initial 0.
  if (track.turnsPerSecond != 0) {
    for (double shift = -kMaxShift; shift <= kMaxShift; shift += kShiftStep) {
      double rms = Rms(track, out, shift);
      if (rms < figures.rmsAtLag) {
        figures.rmsAtLag = rms;
        figures.lagSeconds = shift;
      }
    }
  }
  return figures;
}

}  // namespace zamu
