#include "reduce/color_difference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace xsub::reduce {
namespace {

struct Lab {
  double l, a, b;
};

double LinearOfLevel(int level) {
  const double v = level / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The 256 levels' linear light, worked out once: the search asks for thousands of differences.
double Linear(uint8_t level) {
  static const std::array<double, 256> kLinear = [] {
    std::array<double, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = LinearOfLevel(static_cast<int>(i));
    return table;
  }();
  return kLinear[level];
}

double LabCurve(double t) {
  constexpr double kEdge = 216.0 / 24389.0;
  return t > kEdge ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

Lab LabOf(const Color& color) {
  const double r = Linear(color[0]);
  const double g = Linear(color[1]);
  const double b = Linear(color[2]);
  // sRGB to XYZ, relative to the D65 white.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = LabCurve(x);
  const double fy = LabCurve(y);
  const double fz = LabCurve(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

double Hue(double b, double a) {
  if (a == 0 && b == 0) return 0;
  const double hue = Degrees(std::atan2(b, a));
  return hue < 0 ? hue + 360.0 : hue;
}

double Ciede2000(const Lab& one, const Lab& two) {
  const double c1 = std::hypot(one.a, one.b);
  const double c2 = std::hypot(two.a, two.b);
  const double meanC7 = std::pow((c1 + c2) / 2.0, 7.0);
  const double g = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + std::pow(25.0, 7.0))));
  const double a1 = (1.0 + g) * one.a;
  const double a2 = (1.0 + g) * two.a;
  const double c1p = std::hypot(a1, one.b);
  const double c2p = std::hypot(a2, two.b);
  const double h1 = Hue(one.b, a1);
  const double h2 = Hue(two.b, a2);
  const double deltaL = two.l - one.l;
  const double deltaC = c2p - c1p;
  double deltaHue = 0;
  if (c1p * c2p != 0) {
    deltaHue = h2 - h1;
    if (deltaHue > 180) deltaHue -= 360;
    if (deltaHue < -180) deltaHue += 360;
  }
  const double deltaH = 2.0 * std::sqrt(c1p * c2p) * std::sin(Radians(deltaHue / 2.0));
  const double meanL = (one.l + two.l) / 2.0;
  const double meanC = (c1p + c2p) / 2.0;
  double meanHue = h1 + h2;
  if (c1p * c2p != 0) {
    meanHue = std::abs(h1 - h2) <= 180 ? (h1 + h2) / 2.0
              : h1 + h2 < 360          ? (h1 + h2 + 360.0) / 2.0
                                       : (h1 + h2 - 360.0) / 2.0;
  }
  const double t = 1.0 - 0.17 * std::cos(Radians(meanHue - 30.0)) +
                   0.24 * std::cos(Radians(2.0 * meanHue)) +
                   0.32 * std::cos(Radians(3.0 * meanHue + 6.0)) -
                   0.20 * std::cos(Radians(4.0 * meanHue - 63.0));
  const double rotation = 30.0 * std::exp(-std::pow((meanHue - 275.0) / 25.0, 2.0));
  const double meanC7p = std::pow(meanC, 7.0);
  const double rc = 2.0 * std::sqrt(meanC7p / (meanC7p + std::pow(25.0, 7.0)));
  const double fromMid = (meanL - 50.0) * (meanL - 50.0);
  const double sl = 1.0 + 0.015 * fromMid / std::sqrt(20.0 + fromMid);
  const double sc = 1.0 + 0.045 * meanC;
  const double sh = 1.0 + 0.015 * meanC * t;
  const double rt = -std::sin(Radians(2.0 * rotation)) * rc;
  const double l = deltaL / sl;
  const double c = deltaC / sc;
  const double h = deltaH / sh;
  return std::sqrt(std::max(0.0, l * l + c * c + h * h + rt * c * h));
}

int32_t Thousandths(double value) { return static_cast<int32_t>(std::lround(value * 1000.0)); }

}  // namespace

int32_t ColorDifference(const Color& a, const Color& b) {
  if (a == b) return 0;
  return Thousandths(Ciede2000(LabOf(a), LabOf(b)));
}

int32_t Lightness(const Color& color) { return Thousandths(LabOf(color).l); }

}  // namespace xsub::reduce
