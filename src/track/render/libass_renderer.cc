#include "track/render/libass_renderer.h"

extern "C" {
#include <ass/ass.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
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
    for (std::size_t i = 0; i < slotOf_.size(); ++i) {
      const ASS_Event& event = EventOf(i);
      ScriptEvent out{event.Start,
                      event.Duration,
                      event.Text ? event.Text : "",
                      event.Effect ? event.Effect : "",
                      {}};
      // A \r may switch to any style, so such an event is held to the largest of them all.
      if (out.text.find("\\r") != std::string::npos) {
        out.style = LargestStyle();
      } else if (event.Style >= 0 && event.Style < track_->n_styles) {
        out.style = StyleOf(track_->styles[event.Style]);
      }
      events.push_back(std::move(out));
    }
    return events;
  }

  static EventStyle StyleOf(const ASS_Style& style) {
    return {std::fabs(style.FontSize), std::fabs(style.ScaleX) * 100, std::fabs(style.ScaleY) * 100,
            std::fabs(style.Outline),  std::fabs(style.Shadow),       std::fabs(style.Spacing),
            std::fabs(style.Blur)};
  }

  EventStyle LargestStyle() const {
    EventStyle largest{0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < track_->n_styles; ++i) {
      const EventStyle style = StyleOf(track_->styles[i]);
      largest = {
          std::max(largest.fontSize, style.fontSize), std::max(largest.scaleX, style.scaleX),
          std::max(largest.scaleY, style.scaleY),     std::max(largest.outline, style.outline),
          std::max(largest.shadow, style.shadow),     std::max(largest.spacing, style.spacing),
          std::max(largest.blur, style.blur)};
    }
    return largest;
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
      if (event >= slotOf_.size() || slotOf_[event] < placed) continue;
      const std::size_t from = slotOf_[event];
      std::swap(track_->events[placed], track_->events[from]);
      std::swap(eventAt_[placed], eventAt_[from]);
      slotOf_[eventAt_[placed]] = placed;
      slotOf_[eventAt_[from]] = from;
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
};

}  // namespace

std::unique_ptr<AssRenderer> AssRenderer::Create(std::string_view script, const std::string& name,
                                                 const AssRendererConfig& config) {
  return std::make_unique<LibassRenderer>(script, name, config);
}

}  // namespace xsub::track
