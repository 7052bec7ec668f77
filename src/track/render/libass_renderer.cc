#include "track/render/libass_renderer.h"

extern "C" {
#include <ass/ass.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {
namespace {

// libass logs every font it picks and every file it reads; only its warnings and errors are
// kept, for the caller to be told.
constexpr int kWarningLevel = 2;

constexpr int kGlyphCacheEntries = 2000;
constexpr int kBitmapCacheMegabytes = 16;

void KeepWarning(int level, const char* format, va_list arguments, void* data) {
  if (level > kWarningLevel) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  auto& warnings = *static_cast<std::vector<std::string>*>(data);
  if (std::find(warnings.begin(), warnings.end(), text) == warnings.end()) {
    warnings.emplace_back(text);
  }
}

struct LibraryDone {
  void operator()(ASS_Library* library) const { ass_library_done(library); }
};
struct RendererDone {
  void operator()(ASS_Renderer* renderer) const { ass_renderer_done(renderer); }
};
struct TrackFree {
  void operator()(ASS_Track* track) const { ass_free_track(track); }
};

// libass takes a line as an event where it starts so, after the byte-order marks it skips.
bool IsEventLine(std::string_view line) {
  while (line.starts_with("\xef\xbb\xbf")) line.remove_prefix(3);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  constexpr std::string_view kEvent = "dialogue:";
  if (line.size() < kEvent.size()) return false;
  for (std::size_t i = 0; i < kEvent.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != kEvent[i]) return false;
  }
  return true;
}

char* CopyOf(const std::string& chars, uint32_t offset) { return strdup(chars.c_str() + offset); }

class LibassRenderer final : public AssRenderer {
 public:
  LibassRenderer(std::string_view script, const std::string& name,
                 const AssRendererConfig& config) {
    library_.reset(ass_library_init());
    if (library_ == nullptr) throw TrackError({{name}, "libass: cannot start the library"});
    ass_set_message_cb(library_.get(), KeepWarning, &warnings_);
    // Fonts attached to the script ([Fonts]) are used like those given.
    ass_set_extract_fonts(library_.get(), 1);
    for (const FontData& font : config.fonts) {
      ass_add_font(library_.get(), font.name.c_str(), font.bytes.data(),
                   static_cast<int>(font.bytes.size()));
    }
    renderer_.reset(ass_renderer_init(library_.get()));
    if (renderer_ == nullptr) throw TrackError({{name}, "libass: cannot start the renderer"});
    ass_set_frame_size(renderer_.get(), config.frameWidth, config.frameHeight);
    ass_set_storage_size(renderer_.get(), config.frameWidth, config.frameHeight);
    // Hinting follows the font's scale, so leaving it out keeps outlines the same at any size.
    ass_set_hinting(renderer_.get(), ASS_HINTING_NONE);
    // libass keeps every glyph and bitmap it made, up to hundreds of megabytes a renderer, and
    // each job has one; a track's events rarely share a bitmap, so a small cache costs little.
    ass_set_cache_limits(renderer_.get(), kGlyphCacheEntries, kBitmapCacheMegabytes);
    ass_set_fonts(renderer_.get(),
                  config.defaultFontFile.empty() ? nullptr : config.defaultFontFile.c_str(),
                  config.defaultFamily.c_str(), ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    std::vector<char> text(script.begin(), script.end());
    track_.reset(ass_read_memory(library_.get(), text.data(), text.size(), nullptr));
    if (track_ == nullptr) {
      throw TrackError({{name}, "libass cannot read this as an ASS or SSA script"});
    }
    eventCount_ = track_->n_events;
    slotOf_.resize(static_cast<std::size_t>(eventCount_));
    eventAt_.resize(slotOf_.size());
    for (std::size_t i = 0; i < slotOf_.size(); ++i) slotOf_[i] = eventAt_[i] = i;
  }

  LibassRenderer(const LibassRenderer&) = delete;
  LibassRenderer& operator=(const LibassRenderer&) = delete;

  std::vector<ScriptEvent> Events() const override {
    std::vector<ScriptEvent> events;
    events.reserve(static_cast<std::size_t>(track_->n_events));
    const ScriptStyles styles = Styles();
    for (std::size_t i = 0; i < slotOf_.size(); ++i) {
      const ASS_Event& event = EventOf(i);
      ScriptEvent out{event.Start,
                      event.Duration,
                      event.Text ? event.Text : "",
                      event.Effect ? event.Effect : "",
                      {}};
      out.style = styles.Of(event.Style, out.text);
      events.push_back(std::move(out));
    }
    return events;
  }

  PackedEvents Pack() const override {
    PackedEvents packed;
    packed.fields.reserve(slotOf_.size());
    auto add = [&](const char* text) {
      const auto offset = static_cast<uint32_t>(packed.chars.size());
      packed.chars += text ? text : "";
      packed.chars += '\0';
      return offset;
    };
    for (std::size_t i = 0; i < slotOf_.size(); ++i) {
      const ASS_Event& event = EventOf(i);
      PackedEvents::Fields fields{event.Start, event.Duration, event.ReadOrder, event.Layer,
                                  event.Style, event.MarginL,  event.MarginR,   event.MarginV};
      fields.name = add(event.Name);
      fields.effect = add(event.Effect);
      fields.text = add(event.Text);
      packed.fields.push_back(fields);
    }
    return packed;
  }

  void Hold(std::span<const uint32_t> held, const PackedEvents& all) override {
    if (!holding_) {
      ass_flush_events(track_.get());
      eventCount_ = 0;
      slotOf_.clear();
      eventAt_.clear();
      holding_ = true;
    }
    // Only the last event may be freed, so each one let go goes last first.
    for (std::size_t slot = eventAt_.size(); slot-- > 0;) {
      if (std::binary_search(held.begin(), held.end(), eventAt_[slot])) continue;
      const std::size_t last = eventAt_.size() - 1;
      std::swap(track_->events[slot], track_->events[last]);
      std::swap(eventAt_[slot], eventAt_[last]);
      ass_free_event(track_.get(), static_cast<int>(last));
      eventAt_.pop_back();
      track_->n_events = eventCount_ = static_cast<int>(eventAt_.size());
    }
    for (const uint32_t event : held) {
      if (event >= all.fields.size() || HeldSlot(event)) continue;
      const int slot = ass_alloc_event(track_.get());
      if (slot < 0) throw std::bad_alloc();
      const PackedEvents::Fields& fields = all.fields[event];
      ASS_Event& out = track_->events[slot];
      out.Start = fields.startMs;
      out.Duration = fields.durationMs;
      out.ReadOrder = fields.readOrder;
      out.Layer = fields.layer;
      out.Style = fields.style;
      out.MarginL = fields.marginL;
      out.MarginR = fields.marginR;
      out.MarginV = fields.marginV;
      out.Name = CopyOf(all.chars, fields.name);
      out.Effect = CopyOf(all.chars, fields.effect);
      out.Text = CopyOf(all.chars, fields.text);
      if (out.Name == nullptr || out.Effect == nullptr || out.Text == nullptr) {
        throw std::bad_alloc();
      }
      eventAt_.push_back(event);
      eventCount_ = track_->n_events;
    }
  }

  static EventStyle StyleOf(const ASS_Style& style) {
    return {std::fabs(style.FontSize), std::fabs(style.ScaleX) * 100, std::fabs(style.ScaleY) * 100,
            std::fabs(style.Outline),  std::fabs(style.Shadow),       std::fabs(style.Spacing),
            std::fabs(style.Blur)};
  }

  ScriptStyles Styles() const override {
    ScriptStyles styles;
    EventStyle& largest = styles.largest;
    for (int i = 0; i < track_->n_styles; ++i) {
      const EventStyle style = StyleOf(track_->styles[i]);
      styles.byIndex.push_back(style);
      largest = {
          std::max(largest.fontSize, style.fontSize), std::max(largest.scaleX, style.scaleX),
          std::max(largest.scaleY, style.scaleY),     std::max(largest.outline, style.outline),
          std::max(largest.shadow, style.shadow),     std::max(largest.spacing, style.spacing),
          std::max(largest.blur, style.blur)};
    }
    return styles;
  }

  ScriptResolution Resolution() const override { return {track_->PlayResX, track_->PlayResY}; }

  void SetEventTimes(std::size_t index, int64_t startMs, int64_t durationMs) override {
    ASS_Event& event = EventOf(index);
    event.Start = startMs;
    event.Duration = durationMs;
  }

  std::vector<AlphaLayer> Render(int64_t nowMs, std::span<const uint32_t> shown,
                                 FrameChange* change) override {
    // libass looks at the first n_events of the list only, so the shown events go first, in
    // the order of the script: the order libass meets equal layers in stays the script's.
    std::size_t placed = 0;
    for (const uint32_t event : shown) {
      const std::optional<std::size_t> from = SlotOf(event);
      if (!from || *from < placed) continue;
      std::swap(track_->events[placed], track_->events[*from]);
      std::swap(eventAt_[placed], eventAt_[*from]);
      if (!holding_) {
        slotOf_[eventAt_[placed]] = placed;
        slotOf_[eventAt_[*from]] = *from;
      }
      ++placed;
    }
    track_->n_events = static_cast<int>(placed);
    int detected = 0;
    const ASS_Image* images = ass_render_frame(renderer_.get(), track_.get(), nowMs, &detected);
    // Every event again, so that the track is released whole.
    track_->n_events = eventCount_;
    std::vector<AlphaLayer> layers;
    for (const ASS_Image* image = images; image != nullptr; image = image->next) {
      if (image->w <= 0 || image->h <= 0) continue;
      layers.push_back({image->dst_x, image->dst_y, image->w, image->h, image->stride,
                        image->bitmap, image->color});
    }
    if (change != nullptr) {
      *change = detected == 0   ? FrameChange::kNone
                : detected == 1 ? FrameChange::kPositions
                                : FrameChange::kContent;
    }
    return layers;
  }

  std::vector<std::string> Warnings() const override { return warnings_; }

 private:
  ASS_Event& EventOf(std::size_t index) const { return track_->events[slotOf_[index]]; }

  // A renderer holding a few events looks for one among them: there are never many.
  std::optional<std::size_t> HeldSlot(uint32_t event) const {
    const auto at = std::find(eventAt_.begin(), eventAt_.end(), event);
    if (at == eventAt_.end()) return std::nullopt;
    return static_cast<std::size_t>(at - eventAt_.begin());
  }

  std::optional<std::size_t> SlotOf(uint32_t event) const {
    if (holding_) return HeldSlot(event);
    if (event >= slotOf_.size()) return std::nullopt;
    return slotOf_[event];
  }

  // Before the library, which may still report while it is released.
  std::vector<std::string> warnings_;
  // Declared in the order of their making, so that they are released in reverse.
  std::unique_ptr<ASS_Library, LibraryDone> library_;
  std::unique_ptr<ASS_Renderer, RendererDone> renderer_;
  std::unique_ptr<ASS_Track, TrackFree> track_;
  int eventCount_ = 0;
  // Where each event of the script is in libass's list, and which event each place holds.
  std::vector<std::size_t> slotOf_;
  std::vector<std::size_t> eventAt_;
  // Whether it holds the events Hold gave it rather than the script's; slotOf_ is then unused.
  bool holding_ = false;
};

}  // namespace

EventStyle ScriptStyles::Of(int32_t style, std::string_view text) const {
  if (text.find("\\r") != std::string_view::npos) return largest;
  if (style >= 0 && static_cast<std::size_t>(style) < byIndex.size()) {
    return byIndex[static_cast<std::size_t>(style)];
  }
  return {};
}

std::string ScriptWithoutEvents(std::string_view script) {
  std::string kept;
  while (!script.empty()) {
    std::size_t end = script.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      end = script.size();
    } else {
      end += script.substr(end).starts_with("\r\n") ? 2 : 1;
    }
    const std::string_view line = script.substr(0, end);
    if (!IsEventLine(line)) kept += line;
    script.remove_prefix(end);
  }
  return kept;
}

std::unique_ptr<AssRenderer> AssRenderer::Create(std::string_view script, const std::string& name,
                                                 const AssRendererConfig& config) {
  return std::make_unique<LibassRenderer>(script, name, config);
}

}  // namespace xsub::track
