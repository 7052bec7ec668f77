// Pictures and tracks between a reader and the encoder: RGBA as rendered or composed, four
// colours once reduced, and the reducer that goes from one to the other.
#ifndef XSUB_TRACK_PICTURE_HPP_
#define XSUB_TRACK_PICTURE_HPP_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "xsub.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// A picture as indices into a palette of at most 256 straight RGBA colours, one byte a pixel,
// rows back to back: how disc formats hold their pictures.
struct PalettedPixels {
  std::vector<uint8_t> indices;
  std::vector<std::array<uint8_t, 4>> palette;
};

// Straight (un-premultiplied) RGBA, four bytes a pixel, rows back to back.
struct RgbaPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
  // The same pixels as palette indices, where the reader had them so: the library's reducer
  // then counts the palette's colours instead of looking each pixel up. A step that changes
  // rgba may leave it behind; it is used only while it gives rgba's pixels exactly. With rgba
  // empty, these alone are the picture: a disc's reader gives them so only to a reducer that
  // takes them (Reduce::TakesPaletted), never in a Track.
  std::optional<PalettedPixels> paletted = std::nullopt;
};

// One byte a pixel holding a palette index 0 to 3, rows back to back. Index 0 is transparent;
// indices 1 to 3 show colors[0] to colors[2].
struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::array<Color, 3> colors{};
  // What the reduction could not keep, such as a colour of the picture that no entry shows
  // near: told in Report::notes once an event, at the event's place.
  std::vector<std::string> notes;
  // The straight RGBA values the notes tell of, where the reducer knows them: the notes are
  // told at the event whose pixels these are, not at the one whose blends changed most.
  std::vector<std::array<uint8_t, 4>> noteValues = {};
};

// Turns a rendered picture into four colours. Called from several threads at once when more
// than one job is asked for, so it must not keep state between calls; it must return a picture
// of the same size. It may take a second argument, the colours of the picture shown just before
// where this one goes on from it (TimedPicture::continuesPrevious), else null: keeping them
// where they still serve keeps colours from drifting between the pictures of a fade or a
// karaoke line. Either kind of callable converts to a Reduce.
class Reduce {
 public:
  using PreviousColors = const std::array<Color, 3>*;

  Reduce() = default;
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Reduce> &&
           std::is_invocable_r_v<IndexedPicture, const F&, const RgbaPicture&>)
      Reduce(F reduce)  // NOLINT: converts as the std::function it once was
      : reduce_([reduce = std::move(reduce)](const RgbaPicture& picture, PreviousColors) {
          return reduce(picture);
        }) {}
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Reduce> &&
           !std::is_invocable_r_v<IndexedPicture, const F&, const RgbaPicture&> &&
           std::is_invocable_r_v<IndexedPicture, const F&, const RgbaPicture&, PreviousColors>)
      Reduce(F reduce)  // NOLINT: as above
      : reduce_(std::move(reduce)) {}

  IndexedPicture operator()(const RgbaPicture& picture, PreviousColors previous = nullptr) const {
    return reduce_(picture, previous);
  }
  explicit operator bool() const { return static_cast<bool>(reduce_); }

  // The same reducer, said to reduce a picture given as palette indices alone too (rgba empty,
  // RgbaPicture::paletted holding its pixels), as the library's own do: a disc's pictures then
  // reach it without their RGBA ever being drawn. Any other reducer is given RGBA.
  static Reduce TakingPaletted(Reduce reduce) {
    reduce.takesPaletted_ = true;
    return reduce;
  }
  bool TakesPaletted() const { return takesPaletted_; }

 private:
  std::function<IndexedPicture(const RgbaPicture&, PreviousColors)> reduce_;
  bool takesPaletted_ = false;
};

// Where one of several events shown in a picture drew, in the picture's own pixels.
struct EventArea {
  Place event;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct TimedPicture {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  int32_t left = 0;  // of the picture's top-left pixel in the frame
  int32_t top = 0;
  RgbaPicture picture;
  Place source;  // the first event shown in it
  // Shown from the end of the picture before it in the track, the same events going on (a
  // fade, a move, karaoke): its reduction is given that picture's colours.
  bool continuesPrevious = false;
  // Where the input's own inks fit a packet as they are (a DVD picture of transparent and
  // opaque inks in at most three colours): those indices and colours, encoded without the
  // reducer so that no pixel changes. picture holds the same pixels as RGBA.
  std::optional<IndexedPicture> exact = std::nullopt;
  // Shown even when the viewer turned subtitles off (a sign, a line in another language), as
  // the disc or the index marked it.
  bool forced = false;
  // Where each event drew, when several are shown and the renderer could tell them apart: a
  // note on what the reducer changed names the event it changed, not the first one. A step
  // that moves or scales the pixels leaves them out.
  std::vector<EventArea> eventAreas = {};
};

// What a BDN XML index tells of its frame beside the pictures, kept through a track directory
// so that an export writes it back; empty where the source told nothing.
struct BdnDescription {
  std::string videoFormat;  // the VideoFormat, "1080i"
};

struct Track {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<TimedPicture> pictures;  // in time order, none overlapping another
  // The track's language as its source names it ("fr" in a VobSub index, "fra" in BDN XML);
  // empty where it names none.
  std::string language;
  BdnDescription bdn;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_HPP_
