#include "track/render/render_bounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace xsub::track {
namespace {

// A frame's worth of text in each direction is readable; twice that still fits what a sign
// moving on or off screen needs.
constexpr double kMostFrames = 2;
// The drawn area of a whole event, in frames: a page of text at a readable size is a fraction.
constexpr double kMostFrameAreas = 4;
// A drawing's points, however far off screen they are placed.
constexpr double kMostFramesAway = 64;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The largest value each tag takes anywhere in the event, the style's to start with.
struct Demands {
  double fontSize;
  double scaleX;
  double scaleY;
  double border;
  double shadow;
  double blur = 0;
  double spacing;
  double drawingLevel = 0;
};

double LeadingNumber(std::string_view rest, bool& found) {
  const std::string digits(rest.substr(0, std::min<std::size_t>(rest.size(), 32)));
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  found = end != digits.c_str() && std::isfinite(value);
  return found ? std::fabs(value) : 0;
}

void ReadTag(std::string_view tag, Demands& demands) {
  struct Known {
    std::string_view name;
    double Demands::*field;
  };
  // Longest names first, as "\fscx" also starts with "\fs" and "\bord" with "\b".
  static constexpr std::array kKnown = {
      Known{"fscx", &Demands::scaleX},  Known{"fscy", &Demands::scaleY},
      Known{"fsp", &Demands::spacing},  Known{"fs", &Demands::fontSize},
      Known{"xbord", &Demands::border}, Known{"ybord", &Demands::border},
      Known{"bord", &Demands::border},  Known{"xshad", &Demands::shadow},
      Known{"yshad", &Demands::shadow}, Known{"shad", &Demands::shadow},
      Known{"blur", &Demands::blur},    Known{"p", &Demands::drawingLevel},
  };
  for (const Known& known : kKnown) {
    if (!tag.starts_with(known.name)) continue;
    bool found = false;
    const double value = LeadingNumber(tag.substr(known.name.size()), found);
    if (found) demands.*known.field = std::max(demands.*known.field, value);
    return;
  }
}

struct Extent {
  double least = 0;
  double most = 0;
  bool any = false;
  void Add(double value) {
    least = any ? std::min(least, value) : value;
    most = any ? std::max(most, value) : value;
    any = true;
  }
};

// Reads the override blocks into demands; returns the text outside them, where a drawing's
// commands are.
std::string ReadBlocks(std::string_view text, Demands& demands) {
  std::string outside;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t end = text[at] == '{' ? text.find('}', at + 1) : std::string_view::npos;
    if (end == std::string_view::npos) {
      outside.push_back(text[at]);
      continue;
    }
    const std::string_view block = text.substr(at + 1, end - at - 1);
    for (std::size_t slash = block.find('\\'); slash != std::string_view::npos;
         slash = block.find('\\', slash + 1)) {
      std::string_view tag = block.substr(slash + 1);
      tag.remove_prefix(std::min(tag.find_first_not_of(" \t"), tag.size()));
      ReadTag(tag, demands);
    }
    outside.push_back(' ');
    at = end;
  }
  return outside;
}

std::size_t CodePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Points of a drawing alternate x and y, whatever commands stand between them.
std::optional<std::string> CheckDrawing(std::string_view commands, const Demands& demands,
                                        const ScriptScale& scale, int32_t frameWidth,
                                        int32_t frameHeight) {
  const double unit = std::ldexp(1.0, 1 - static_cast<int>(std::min(demands.drawingLevel, 64.0)));
  const std::array<double, 2> toFrame = {unit * demands.scaleX / 100 * scale.x,
                                         unit * demands.scaleY / 100 * scale.y};
  std::array<Extent, 2> extents;
  std::size_t axis = 0;
  const std::string text(commands);
  for (const char* at = text.c_str(); *at != '\0';) {
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    if (end == at || !std::isfinite(value)) {
      ++at;
      continue;
    }
    extents[axis].Add(value * toFrame[axis]);
    axis ^= 1;
    at = end;
  }
  const std::array<double, 2> frame = {static_cast<double>(frameWidth),
                                       static_cast<double>(frameHeight)};
  for (std::size_t i = 0; i < 2; ++i) {
    const double span = extents[i].most - extents[i].least;
    const double away = std::max(std::fabs(extents[i].least), std::fabs(extents[i].most));
    if (span > kMostFrames * frame[i] || away > kMostFramesAway * frame[i]) {
      return std::string("a drawing ") + Number(span) + " pixels " + (i == 0 ? "wide" : "high") +
             ", reaching " + Number(away) + " pixels from the origin, in a frame " +
             std::to_string(frameWidth) + " x " + std::to_string(frameHeight);
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckSizes(const Demands& d, std::size_t glyphs,
                                      const ScriptScale& scale, double width, double height) {
  const double emWidth = d.fontSize * d.scaleX / 100 * scale.x;
  const double emHeight = d.fontSize * d.scaleY / 100 * scale.y;
  const struct {
    double asked;
    double most;
    std::string what;
  } checks[] = {
      {emHeight, kMostFrames * height,
       "a font size of " + Number(d.fontSize) + " at a height scale of " + Number(d.scaleY) + " %"},
      {emWidth, kMostFrames * width,
       "a font size of " + Number(d.fontSize) + " at a width scale of " + Number(d.scaleX) + " %"},
      {d.border * scale.y, height / 4, "an outline of " + Number(d.border)},
      {d.shadow * scale.y, height, "a shadow of " + Number(d.shadow)},
      {d.blur * scale.y, std::max(64.0, height / 8), "a blur of " + Number(d.blur)},
      {d.spacing * scale.x, width, "a letter spacing of " + Number(d.spacing)},
      {static_cast<double>(glyphs) * emWidth * emHeight, kMostFrameAreas * width * height,
       std::to_string(glyphs) + " characters at a font size of " + Number(d.fontSize)},
  };
  for (const auto& check : checks) {
    if (!(check.asked <= check.most)) {
      return check.what + " asks for " + Number(check.asked) + " pixels where " +
             Number(check.most) + " is the most drawn in this frame";
    }
  }
  return std::nullopt;
}

}  // namespace

MaybeFault CheckScriptScale(int32_t playResX, int32_t playResY, int32_t frameWidth,
                            int32_t frameHeight, ScriptScale& scale) {
  // Where the script gives none, libass takes 384 x 288 or a width of the height's 4:3.
  if (playResY <= 0) playResY = 288;
  if (playResX <= 0) {
    playResX =
        playResY == 288
            ? 384
            : static_cast<int32_t>(std::clamp<int64_t>(int64_t{playResY} * 4 / 3, 1, INT32_MAX));
  }
  scale.x = static_cast<double>(frameWidth) / playResX;
  scale.y = static_cast<double>(frameHeight) / playResY;
  if (scale.x > kMostPixelsPerUnit || scale.y > kMostPixelsPerUnit) {
    return Fault{"the script's resolution " + std::to_string(playResX) + " x " +
                 std::to_string(playResY) + " against a frame " + std::to_string(frameWidth) +
                 " x " + std::to_string(frameHeight) + " makes one unit more than " +
                 Number(kMostPixelsPerUnit) + " pixels"};
  }
  return std::nullopt;
}

MaybeFault CheckEventDemands(std::string_view text, const EventStyle& style,
                             const ScriptScale& scale, int32_t frameWidth, int32_t frameHeight) {
  Demands demands{std::fabs(style.fontSize), std::fabs(style.scaleX), std::fabs(style.scaleY),
                  std::fabs(style.outline),  std::fabs(style.shadow), std::fabs(style.blur),
                  std::fabs(style.spacing)};
  const std::string outside = ReadBlocks(text, demands);
  // A drawing's commands are no glyphs; its own extent is checked instead.
  const std::size_t glyphs = demands.drawingLevel >= 1 ? 0 : CodePoints(outside);
  std::optional<std::string> fault = CheckSizes(demands, glyphs, scale, frameWidth, frameHeight);
  if (!fault && demands.drawingLevel >= 1) {
    fault = CheckDrawing(outside, demands, scale, frameWidth, frameHeight);
  }
  if (!fault) return std::nullopt;
  return Fault{std::move(*fault), 0};
}

}  // namespace xsub::track
