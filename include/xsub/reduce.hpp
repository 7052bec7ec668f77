// The colour reducer: straight-alpha RGBA to what a packet can hold, palette index 0 (shown
// transparent over the video) and three opaque colours.
//
// Each pixel becomes transparent or one of the three colours by what a viewer sees: the original
// and the reduced pixel are composited over the backgrounds a subtitle meets (black, white, mid
// grey and a smooth colour gradient across the image) and the choice with the least squared
// error over all of them together wins, so soft edges, shadows and half-transparent boxes keep
// their look instead of being cut at a fixed alpha. Everything is integer arithmetic on one
// thread (colour differences are taken in thousandths): the same input gives the same bytes on
// every run and machine.
//
// Where a picture holds more than a packet can, the choices keep to these rules, in this order:
// 1. One index for each RGBA value, so that a soft edge or a fade shows or hides as a whole.
// 2. A faint picture (the first or last step of a fade, every value below 40 % opaque) shows
//    the whole text, faint, or nothing: never specks. What is seen is judged against the
//    picture's own opacity (from 40 % of its most opaque value up nothing hides), and the
//    picture then shows or hides whole, whichever errs less. So does a faint line beside others
//    (a line fading in under one shown whole, two fading at opacities of their own), judged
//    against its own opacity.
// 3. The inks of the text (its fills and outlines) take entries before boxes, shadows and the
//    blends at edges. A fill is the text's however translucent (a white fill at 75 % inside an
//    opaque outline): a glyph's thin strokes with an outline around them, where a box is one
//    large area and it and a shadow fade into nothing at their edges. Inks a viewer cannot tell
//    apart share an entry (one colour closer than 3 in CIEDE2000 to each, as white and #F0F0F0 are
//    to #F8F8F8; #FFFF00 and #FFFA00 are one ink) before an ink far from every entry loses its own;
//    every line of text on screen (each event: rows or columns apart from the others) keeps an
//    entry for its fill (of its inks but the outline, the largest of those that start leftmost: a
//    karaoke line's sung part) before any line gets a second (the karaoke's unsung colour yields to
//    a sign's yellow beside it); then the inks of most lines (outlines they share), then the
//    largest.
// 4. A shadow or box that cannot keep its own colour is drawn dark (CIE L* at most 35) or
//    hidden, never in a colour of the text of another hue; so is a dark ink of the text (an
//    outline) left without an entry near its own colour when the lines' fills took them all.
//    A light ink of the text so left (a sign's white outline) is drawn in an entry of its own
//    family (a light neutral for white, a near hue for a colour), dark or hidden, never in a
//    text colour of another hue (white never cyan).
// Reduction::inksLost tells each ink these rules left without a colour near its own.
//
// No exception is needed for errors: Reduce and the rest return a Result holding the value or an
// Error. Nothing throws but vectors, which allocate with the host's allocator (std::bad_alloc as
// usual), and value() of a failed Result.
#ifndef XSUB_REDUCE_HPP_
#define XSUB_REDUCE_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "xsub/result.hpp"

namespace xsub::reduce {

using Color = std::array<uint8_t, 3>;
using Palette = std::array<Color, 3>;  // the colours of palette indices 1, 2 and 3

// The largest width or height a packet's header can hold.
inline constexpr int32_t kMaxSide = 65535;

// Straight (not premultiplied) RGBA, 4 bytes a pixel in the order R, G, B, A. Row y starts at
// rgba + y * stride; a row's bytes past width * 4 are never read.
struct Image {
  const uint8_t* rgba = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  std::size_t stride = 0;  // bytes from one row to the next, at least width * 4
};

// A picture of palette indices, as disc formats hold them: one byte a pixel, row y starting at
// indices + y * stride, each index naming an entry of palette, a straight RGBA colour. An
// entry of alpha 0 shows nothing; two entries of one colour are one value, as in RGBA.
struct IndexedImage {
  const uint8_t* indices = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  std::size_t stride = 0;  // bytes from one row to the next, at least width
  std::span<const std::array<uint8_t, 4>> palette;  // at most 256 entries are used
};

enum class Errc {
  kNegativeSize,      // width or height below 0
  kSizeTooLarge,      // width or height above 65535, which a packet cannot hold
  kStrideTooSmall,    // fewer than width * 4 bytes a row
  kMissingPixels,     // no pixel data for an image of one pixel or more
  kTooManyPixels,     // a shared palette asked of more pixels than its sums are sized for
  kBadIndices,        // ScoreReduction: fewer indices than pixels, or one above 3
  kIndexPastPalette,  // an IndexedImage's pixel names an entry its palette lacks
};

// A code and a sentence, as xsub::Error is (xsub/result.hpp).
using Error = BasicError<Errc>;

// Either a value or an Error, checked on every read as xsub::Result is (xsub/result.hpp): value()
// of a failed Result throws BadResultAccess holding the Error (without exceptions, prints it and
// aborts), and *, -> or error() read the wrong way round print what was misused and abort.
template <typename T>
using Result = BasicResult<T, Error>;
using BadResultAccess = BasicBadResultAccess<Error>;

// A stable name for each code, for logs and machine-readable reports.
const char* Name(Errc code) noexcept;

struct Options {
  // The three colours to use instead of searching for them: each pixel goes to the one that
  // looks nearest, or to index 0 when transparent looks nearer still. As always, a pixel whose
  // choices are nearly as good keeps the index of its neighbours in the line rather than break
  // their run (which costs packet bytes).
  std::optional<Palette> colors;
  // Ordered dithering between the two choices nearest to each pixel's look. Off by default: it
  // breaks up runs and so makes packets larger. Without it, all pixels of one RGBA value take
  // the same index, so that a soft edge or a fade shows or hides as a whole.
  bool dither = false;
};

// A colour that covers a part of an image by itself, a text's fill or outline, a box or a
// shadow, rather than one of the blends at their edges.
struct Ink {
  Color color{};  // straight, as in the image
  uint8_t alpha = 0;
  uint64_t pixels = 0;
  // As opaque as the image's most opaque ink, or nearly, or a translucent fill inside its
  // outline: a text's fill or outline rather than a half-transparent box or shadow behind it.
  bool text = false;
  uint8_t index = 0;  // what its pixels show: 0 (nothing) or 1 to 3
};

// One palette index per pixel, rows of width bytes back to back, each 0 (transparent) to 3.
struct Reduction {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  Palette colors{};  // searched colours that no pixel uses are black; fixed ones come as given
  // True when every index is 0: the image shows nothing (it is empty or fully transparent).
  bool nothingToShow = true;
  // The inks whose pixels show something visibly other than the ink (a colour far from it, or
  // nothing where it would be seen): when the image holds more inks than three colours can, or
  // fixed colours lack one. The text's inks are served first, so these are mostly boxes and
  // shadows. With dithering, by the choice nearest to each. A faint picture hidden whole (rule
  // 2) tells none: the fade, not a lack of colours, hides it.
  std::vector<Ink> inksLost;
};

// Reduces one image. Zero-size and fully transparent images give a Reduction with nothingToShow.
// Without fixed colours, the inks of the text take entries of their own at their own colour as a
// viewer takes it (an entry closer than 3 in CIEDE2000 to each ink it serves, which may move
// within that to serve the blends beside the ink too), as the rules above give them out; an ink
// shown in such an entry is never told in Reduction::inksLost.
Result<Reduction> Reduce(const Image& image, const Options& options = {});

// The same for an image that goes on from the one shown just before it (a fade, a move,
// karaoke), whose colours were previous: they are kept where they serve about as well as new
// ones, and an entry of theirs that holds a colour of the text stays as it was while the colour
// has a few pixels, so that colours do not drift from one picture to the next. With
// Options::colors, previous is not used.
Result<Reduction> Reduce(const Image& image, const Options& options, const Palette& previous);

// The same for a picture of palette indices, reduced on its palette: what the palette's values
// cover is counted once a value, not looked up pixel by pixel. It gives the same Reduction as
// Reduce of the same picture drawn as RGBA.
Result<Reduction> ReduceIndexed(const IndexedImage& image, const Options& options = {});
Result<Reduction> ReduceIndexed(const IndexedImage& image, const Options& options,
                                const Palette& previous);

// Three colours shared by many images, so that the colours of a track do not shift from one
// subtitle to the next: Add every image, then Build, then Reduce each image with those colours
// in Options::colors.
class SharedPalette {
 public:
  SharedPalette();
  ~SharedPalette();
  SharedPalette(SharedPalette&&) noexcept;
  SharedPalette& operator=(SharedPalette&&) noexcept;
  SharedPalette(const SharedPalette&) = delete;
  SharedPalette& operator=(const SharedPalette&) = delete;

  // Counts the image's pixels in; an image refused leaves the counts as they were.
  Result<std::monostate> Add(const Image& image);
  // The colours that serve all images added so far together best (black when none show
  // anything). The colours of the images' text (their inks) take entries first, those of the
  // most images first, so that a text colour of few images keeps its own where three entries
  // hold them all; an image reduced with these colours tells in Reduction::inksLost what
  // still lacks one.
  Palette Build() const;

 private:
  struct State;
  State* state_;
};

// The objective's figures for a reduction of an image, over the union of the pixels that are
// not transparent in the original or in the reduction.
struct Score {
  // Mean squared error per colour channel (0 to 255 scale) over each background: black, white,
  // mid grey, the gradient.
  std::array<double, 4> meanSquaredError{};
  double psnr = 0;       // of the mean squared error averaged over the backgrounds
  double worstPsnr = 0;  // of the background with the largest error
  uint64_t pixels = 0;   // in the union; 0 gives kPerfectPsnr
};

// PSNR given when the error is 0 (or nothing is shown), so that means over images stay finite.
inline constexpr double kPerfectPsnr = 99.0;

// Scores indices (one a pixel, as in Reduction) with colors against the original image.
Result<Score> ScoreReduction(const Image& original, std::span<const uint8_t> indices,
                             const Palette& colors);

// The two layouts of 4-bit pixels: one index a byte, or two a byte with the left pixel in the
// high nibble and the pixels of all rows back to back, as xsub::Encode takes them. An odd pixel
// count leaves the last byte's low nibble 0.
std::vector<uint8_t> OneIndexPerByte(const Reduction& reduction);
std::vector<uint8_t> PackTwoPerByte(const Reduction& reduction);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_HPP_
