#include "track/script/ass_script_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace xsub::track {
namespace {

// &HTTBBGGRR, TT being transparency.
std::string AssColor(const StyleColor& color) {
  char text[16];
  std::snprintf(text, sizeof text, "&H%02X%02X%02X%02X", 255 - color.alpha, color.blue, color.green,
                color.red);
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string Bound(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

void CheckStyle(const SubripStyle& style, const std::string& name) {
  const bool hasControl = std::any_of(style.fontName.begin(), style.fontName.end(), [](char c) {
    return static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
  });
  if (style.fontName.empty() || hasControl || style.fontName.find(',') != std::string::npos) {
    throw TrackError({{name},
                      "the font name \"" + style.fontName +
                          "\" cannot go into a style: empty, or with a comma or a "
                          "line break"});
  }
  if (!std::isfinite(style.referenceHeight) || style.referenceHeight <= 0) {
    throw TrackError({{name},
                      "the style's reference height " + Number(style.referenceHeight) +
                          " is not a usable size"});
  }
  const struct {
    const char* what;
    double value;
    StyleRange range;
  } sizes[] = {{"font size", style.fontSize, kFontSizeRange},
               {"outline", style.outline, kOutlineRange},
               {"shadow", style.shadow, kOutlineRange},
               {"left margin", style.marginLeft, kMarginRange},
               {"right margin", style.marginRight, kMarginRange},
               {"vertical margin", style.marginVertical, kMarginRange}};
  for (const auto& size : sizes) {
    if (!std::isfinite(size.value) || size.value < size.range.least ||
        size.value > size.range.most) {
      throw TrackError({{name},
                        std::string("the style's ") + size.what + " " + Number(size.value) +
                            " is not a usable size: it must be " + Bound(size.range.least) +
                            " to " + Bound(size.range.most)});
    }
  }
}

namespace {

// The event text ends the Dialogue line, so nothing in it may end the line or start another: a
// control byte (libass ends lines at CR as at LF, and its reading stops at a NUL) would let
// one event write sections, styles or events of its own.
void CheckEventText(const SubripEvent& event, const std::string& name) {
  for (const char c : event.assText) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      throw TrackError({{name, event.number, event.line},
                        "a control character in the text cannot go into the script"});
    }
  }
}

}  // namespace

std::string BuildAssScript(std::span<const SubripEvent> events, const SubripStyle& style,
                           int32_t frameWidth, int32_t frameHeight, const std::string& name) {
  CheckStyle(style, name);
  const double scale = frameHeight / style.referenceHeight;
  std::string script =
      "[Script Info]\nScriptType: v4.00+\nWrapStyle: 0\nScaledBorderAndShadow: yes\n"
      "PlayResX: " +
      std::to_string(frameWidth) + "\nPlayResY: " + std::to_string(frameHeight) +
      "\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
  script += "Style: Default," + style.fontName + "," + Number(style.fontSize * scale) + "," +
            AssColor(style.primary) + "," + AssColor(style.primary) + "," +
            AssColor(style.outlineColor) + "," + AssColor(style.shadowColor) + "," +
            (style.bold ? "-1" : "0") + ",0,0,0,100,100,0,0,1," + Number(style.outline * scale) +
            "," + Number(style.shadow * scale) + ",2," +
            std::to_string(std::lround(style.marginLeft * scale)) + "," +
            std::to_string(std::lround(style.marginRight * scale)) + "," +
            std::to_string(std::lround(style.marginVertical * scale)) + ",1\n";
  script +=
      "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
      "Text\n";
  for (const SubripEvent& event : events) {
    CheckEventText(event, name);
    script += "Dialogue: 0,0:00:00.00,0:00:00.00,Default,,0,0,0,," + event.assText + "\n";
  }
  return script;
}

}  // namespace xsub::track
