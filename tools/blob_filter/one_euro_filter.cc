#include "tools/blob_filter/one_euro_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zamu {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Blend(double alpha, double sample, double previous) {
  return alpha * sample + (1 - alpha) * previous;
}

bool ParseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

bool ParseOneEuroParams(const std::string& text, OneEuroParams* out, std::string* error) {
  if (text.empty()) {
    *out = kDefaultOneEuro;
    return true;
  }
  std::string parts[3];
  std::istringstream in(text);
  int n = 0;
  while (n < 4 && std::getline(in, parts[std::min(n, 2)], ',')) ++n;
  OneEuroParams p{};
  if (n != 3 || !ParseNumber(parts[0], &p.minCutoff) || !ParseNumber(parts[1], &p.beta) ||
      !ParseNumber(parts[2], &p.dCutoff) || !(p.minCutoff > 0) || p.beta < 0 || !(p.dCutoff > 0) ||
      p.minCutoff > 1e6 || p.dCutoff > 1e6 || p.beta > 1e6) {
    *error =
        "--smooth needs MINCUTOFF,BETA,DCUTOFF (cut-offs in Hz above 0, beta 0 or more), "
        "not '" +
        text + "'";
    return false;
  }
  *out = p;
  return true;
}

double SmoothingFactor(double cutoff, double step) {
  const double tau = 1 / (2 * kPi * cutoff);
  return 1 / (1 + tau / step);
}

BlobMotion OneEuroFilter2D::Filter(double x, double y, double seconds) {
  if (!started_) {
    started_ = true;
    last_ = seconds;
    state_ = {x, y, 0, 0, 0, 0};
    return state_;
  }
  const double step = std::max(seconds - last_, kMinFrameStep);
  last_ = seconds;
  const double rate = 1 / step;
  // The speed estimate: the change from the previous filtered position, low-passed.
  const double alphaD = SmoothingFactor(params_.dCutoff, step);
  dx_ = Blend(alphaD, (x - state_.x) * rate, dx_);
  dy_ = Blend(alphaD, (y - state_.y) * rate, dy_);
  const double cutoff = params_.minCutoff + params_.beta * std::sqrt(dx_ * dx_ + dy_ * dy_);
  const double alpha = SmoothingFactor(cutoff, step);
  BlobMotion next;
  next.x = Blend(alpha, x, state_.x);
  next.y = Blend(alpha, y, state_.y);
  // The velocity: the filtered position's change, low-passed with the same cut-off; and its
  // change, low-passed at the derivative cut-off.
  next.vx = Blend(alpha, (next.x - state_.x) * rate, state_.vx);
  next.vy = Blend(alpha, (next.y - state_.y) * rate, state_.vy);
  next.ax = Blend(alphaD, (next.vx - state_.vx) * rate, state_.ax);
  next.ay = Blend(alphaD, (next.vy - state_.vy) * rate, state_.ay);
  state_ = next;
  // The low-pass holds the velocity back by (1 - alpha) / alpha steps; the acceleration
  // brings it up to date, so that a prediction along it does not turn outwards on a curve.
  const double behind = (1 - alpha) / alpha * step;
  next.vx += next.ax * behind;
  next.vy += next.ay * behind;
  return next;
}

}  // namespace zamu
