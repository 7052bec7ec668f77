// The one unit that talks to libass: reads an ASS script, lists its events, and renders the
// frame at a time into alpha layers. Nothing of libass's own types leaves it.
//
// One renderer belongs to one thread at a time; each job makes its own, since libass shares
// nothing between libraries and keeps caches in each renderer.
#ifndef XSUB_TRACK_RENDER_LIBASS_RENDERER_H_
#define XSUB_TRACK_RENDER_LIBASS_RENDERER_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "track/picture/rgba_canvas.h"
#include "track/render/render_bounds.h"

namespace xsub::track {

struct FontData {
  std::string name;
  std::vector<char> bytes;
};

struct ScriptEvent {
  int64_t startMs = 0;
  int64_t durationMs = 0;
  std::string text;
  std::string effect;
  EventStyle style;  // of the style it names, as libass read it
};

// The events of a script as libass read them, packed, for renderers that hold only the events
// on screen: the strings each end in a NUL within chars, so a script costs its text once.
struct PackedEvents {
  struct Fields {
    int64_t startMs = 0;
    int64_t durationMs = 0;
    int32_t readOrder = 0;
    int32_t layer = 0;
    int32_t style = 0;
    int32_t marginL = 0;
    int32_t marginR = 0;
    int32_t marginV = 0;
    uint32_t name = 0;  // offsets into chars
    uint32_t effect = 0;
    uint32_t text = 0;
  };
  std::vector<Fields> fields;
  std::string chars;

  std::string_view TextOf(std::size_t event) const { return chars.c_str() + fields[event].text; }
  std::string_view EffectOf(std::size_t event) const {
    return chars.c_str() + fields[event].effect;
  }
};

// The script's styles as libass read them, for the sizes an event may ask for.
struct ScriptStyles {
  std::vector<EventStyle> byIndex;
  EventStyle largest{0, 0, 0, 0, 0, 0, 0};

  // A \r may switch to any style, so such an event is held to the largest of them all.
  EventStyle Of(int32_t style, std::string_view text) const;
};

// The script's text without its events, for a renderer that is handed them a few at a time.
std::string ScriptWithoutEvents(std::string_view script);

// The resolution the script's coordinates are in, as libass takes it.
struct ScriptResolution {
  int32_t width = 0;
  int32_t height = 0;
};

struct AssRendererConfig {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::string defaultFamily = "DejaVu Sans";
  // Fonts the caller brings; the first, when there is one, is also the fallback font.
  std::span<const FontData> fonts;
  std::string defaultFontFile;
};

// What ass_render_frame reports against the call before: nothing changed, only positions did,
// or the content may have.
enum class FrameChange { kNone = 0, kPositions = 1, kContent = 2 };

class AssRenderer {
 public:
  // Throws TrackError naming name when libass cannot read script.
  static std::unique_ptr<AssRenderer> Create(std::string_view script, const std::string& name,
                                             const AssRendererConfig& config);
  virtual ~AssRenderer() = default;

  virtual std::vector<ScriptEvent> Events() const = 0;
  // The events as read, for renderers made of ScriptWithoutEvents.
  virtual PackedEvents Pack() const = 0;
  virtual ScriptStyles Styles() const = 0;
  // Holds just these events of all (ascending indices into all.fields), keeping those it held
  // already as they were: libass keeps where it placed an event on screen with the event. Each
  // later Render shows only events held, and names them by their indices into all.
  virtual void Hold(std::span<const uint32_t> held, const PackedEvents& all) = 0;
  virtual ScriptResolution Resolution() const = 0;
  // Sets an event's times before the first Render; a duration of 0 leaves it out.
  virtual void SetEventTimes(std::size_t index, int64_t startMs, int64_t durationMs) = 0;
  // Layers back to front; their pixels stay valid until the next Render or the renderer's end.
  // shown lists the events active at nowMs in ascending order: libass would otherwise look
  // through every event of the track for each frame, which makes a long track cost the square
  // of its length.
  virtual std::vector<AlphaLayer> Render(int64_t nowMs, std::span<const uint32_t> shown,
                                         FrameChange* change) = 0;
  // libass's warnings and errors so far (a glyph no font has, a font it could not load), each
  // once, in the order they came.
  virtual std::vector<std::string> Warnings() const = 0;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_LIBASS_RENDERER_H_
