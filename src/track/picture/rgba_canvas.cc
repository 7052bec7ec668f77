#include "track/picture/rgba_canvas.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "cpu/cpu_features.h"

#if defined(XSUB_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace xsub::track {
namespace {

// Drawn means visible after rounding to 8 bits, as the picture will hold it.
constexpr float kHalfStep = 0.5f / 255.0f;

struct Box {
  int32_t left = std::numeric_limits<int32_t>::max();
  int32_t top = std::numeric_limits<int32_t>::max();
  int32_t right = std::numeric_limits<int32_t>::min();  // exclusive
  int32_t bottom = std::numeric_limits<int32_t>::min();

  bool Empty() const { return left >= right || top >= bottom; }
  void Add(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  }
};

// Every path below does the same operations in the same order on each channel, so that the
// vector and the plain builds give the same bytes.
void Blend(float* at, float red, float green, float blue, float alpha) {
  const float keep = 1.0f - alpha;
  at[0] = red * alpha + at[0] * keep;
  at[1] = green * alpha + at[1] * keep;
  at[2] = blue * alpha + at[2] * keep;
  at[3] = 1.0f * alpha + at[3] * keep;
}

// The pixels of a run that are skipped at once where none of them is covered.
constexpr int32_t kBlock = 16;

// What a layer adds at each coverage, worked once for all its pixels: its colour times the
// coverage's alpha (alpha itself last), and what is kept of the pixel under it. The products
// are those a blend makes, so a run blended from them gives the same bits.
struct Ramp {
  float painted[256][4];
  float keep[256];
};

constexpr std::size_t kMostKeptRamps = 64;

void FillRamp(Ramp& ramp, const float color[4], float scale) {
  for (std::size_t c = 0; c < 256; ++c) {
    const float alpha = scale * static_cast<float>(c);
    for (std::size_t channel = 0; channel < 4; ++channel) {
      ramp.painted[c][channel] = color[channel] * alpha;
    }
    ramp.keep[c] = 1.0f - alpha;
  }
}

void BlendRunPlain(float* at, const uint8_t* coverage, int32_t count, const Ramp& ramp) {
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t end = std::min(start + kBlock, count);
    if (std::all_of(coverage + start, coverage + end, [](uint8_t c) { return c == 0; })) continue;
    float* pixel = at + static_cast<std::ptrdiff_t>(start) * 4;
    for (int32_t i = start; i < end; ++i, pixel += 4) {
      const float* const painted = ramp.painted[coverage[i]];
      const float keep = ramp.keep[coverage[i]];
      for (std::size_t channel = 0; channel < 4; ++channel) {
        pixel[channel] = painted[channel] + pixel[channel] * keep;
      }
    }
  }
}

// The same over pixels that are all zeros, which no layer reached before: blending gives the
// colour times alpha there, bit for bit, without reading them.
void PaintRunPlain(float* at, const uint8_t* coverage, int32_t count, const Ramp& ramp) {
  for (int32_t i = 0; i < count; ++i, at += 4) {
    std::memcpy(at, ramp.painted[coverage[i]], sizeof ramp.painted[0]);
  }
}

#if defined(XSUB_HAVE_SSE2)
void PaintRunSse2(float* at, const uint8_t* coverage, int32_t count, const Ramp& ramp) {
  const __m128 none = _mm_setzero_ps();
  const __m128i zero = _mm_setzero_si128();
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t end = std::min(start + kBlock, count);
    float* pixel = at + static_cast<std::ptrdiff_t>(start) * 4;
    if (end - start == kBlock) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + start));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)) == 0xFFFF) {
        for (int32_t i = 0; i < kBlock; ++i) _mm_storeu_ps(pixel + i * 4, none);
        continue;
      }
    }
    for (int32_t i = start; i < end; ++i, pixel += 4) {
      _mm_storeu_ps(pixel, _mm_loadu_ps(ramp.painted[coverage[i]]));
    }
  }
}

void BlendRunSse2(float* at, const uint8_t* coverage, int32_t count, const Ramp& ramp) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t end = std::min(start + kBlock, count);
    if (end - start == kBlock) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + start));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)) == 0xFFFF) continue;
    }
    float* pixel = at + static_cast<std::ptrdiff_t>(start) * 4;
    for (int32_t i = start; i < end; ++i, pixel += 4) {
      const __m128 keep = _mm_set1_ps(ramp.keep[coverage[i]]);
      _mm_storeu_ps(pixel, _mm_add_ps(_mm_loadu_ps(ramp.painted[coverage[i]]),
                                      _mm_mul_ps(_mm_loadu_ps(pixel), keep)));
    }
  }
}
#endif

// One colour over a run of pixels, coverage[i] scaled by scale giving each one's alpha. Glyph
// masks are mostly empty between and around their strokes; a pixel of no coverage is left as it
// is, which is what blending it would give to the bit, so blocks of them are skipped whole.
// ontoNothing tells that no layer reached the run's pixels yet: they are painted, unread.
void BlendRun(CanvasBuild build, bool ontoNothing, float* at, const uint8_t* coverage,
              int32_t count, const Ramp& ramp) {
#if defined(XSUB_HAVE_SSE2)
  if (build == CanvasBuild::kSse2) {
    return ontoNothing ? PaintRunSse2(at, coverage, count, ramp)
                       : BlendRunSse2(at, coverage, count, ramp);
  }
#endif
  (void)build;
  if (ontoNothing) return PaintRunPlain(at, coverage, count, ramp);
  BlendRunPlain(at, coverage, count, ramp);
}

// 0 to 1 to the nearest of 0 to 255.
uint8_t ToByte(float value) {
  const float low = value > 0.0f ? value : 0.0f;
  const float clamped = low < 1.0f ? low : 1.0f;
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Premultiplied floats to straight RGBA bytes; a pixel whose alpha rounds to 0 is all zeros.
void ToStraightPlain(const float* from, int32_t count, uint8_t* to) {
  for (int32_t i = 0; i < count; ++i, from += 4, to += 4) {
    const float alpha = from[3];
    const float drawn = alpha >= kHalfStep ? 1.0f : 0.0f;
    const float unmultiply = drawn / (alpha > kHalfStep ? alpha : kHalfStep);
    to[0] = ToByte(from[0] * unmultiply);
    to[1] = ToByte(from[1] * unmultiply);
    to[2] = ToByte(from[2] * unmultiply);
    to[3] = ToByte(alpha * drawn);
  }
}

#if defined(XSUB_HAVE_SSE2)
// The last one to three pixels of a run, one at a time, as the four-pixel loop works each.
void ToStraightSse2Tail(const float* from, int32_t count, uint8_t* to) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 full = _mm_set1_ps(255.0f);
  for (int32_t i = 0; i < count; ++i, from += 4, to += 4) {
    const float alpha = from[3];
    const float drawn = alpha >= kHalfStep ? 1.0f : 0.0f;
    const float unmultiply = drawn / (alpha > kHalfStep ? alpha : kHalfStep);
    // The colour channels divided by alpha, alpha itself kept (times drawn).
    const __m128 factors = _mm_set_ps(drawn, unmultiply, unmultiply, unmultiply);
    const __m128 straight = _mm_mul_ps(_mm_loadu_ps(from), factors);
    const __m128 clamped = _mm_min_ps(_mm_max_ps(straight, zero), one);
    const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, full), half));
    const __m128i words = _mm_packs_epi32(bytes, bytes);
    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(to, &packed, 4);
  }
}

void ToStraightSse2(const float* from, int32_t count, uint8_t* to) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 full = _mm_set1_ps(255.0f);
  const __m128 halfStep = _mm_set1_ps(kHalfStep);
  const __m128 colorLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  // Four pixels at a time: their alphas side by side give four divisions in one, and each
  // pixel is then worked as below, lane for lane the same operations.
  for (; count >= 4; count -= 4, from += 16, to += 16) {
    const __m128 p0 = _mm_loadu_ps(from);
    const __m128 p1 = _mm_loadu_ps(from + 4);
    const __m128 p2 = _mm_loadu_ps(from + 8);
    const __m128 p3 = _mm_loadu_ps(from + 12);
    const __m128 alpha = _mm_movehl_ps(_mm_unpackhi_ps(p2, p3), _mm_unpackhi_ps(p0, p1));
    const __m128 shown = _mm_cmpge_ps(alpha, halfStep);
    // Four pixels of nothing, as between words and inside letters, are four zeros below.
    if (_mm_movemask_ps(shown) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_setzero_si128());
      continue;
    }
    const __m128 drawn = _mm_and_ps(shown, one);
    const __m128 unmultiply = _mm_div_ps(drawn, _mm_max_ps(alpha, halfStep));
    const auto convert = [&](__m128 pixel, __m128 factor, __m128 keep) {
      const __m128 factors = _mm_or_ps(_mm_and_ps(factor, colorLanes), _mm_and_ps(keep, alphaLane));
      const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_mul_ps(pixel, factors), zero), one);
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, full), half));
    };
    const __m128i b0 = convert(p0, _mm_shuffle_ps(unmultiply, unmultiply, 0x00),
                               _mm_shuffle_ps(drawn, drawn, 0x00));
    const __m128i b1 = convert(p1, _mm_shuffle_ps(unmultiply, unmultiply, 0x55),
                               _mm_shuffle_ps(drawn, drawn, 0x55));
    const __m128i b2 = convert(p2, _mm_shuffle_ps(unmultiply, unmultiply, 0xAA),
                               _mm_shuffle_ps(drawn, drawn, 0xAA));
    const __m128i b3 = convert(p3, _mm_shuffle_ps(unmultiply, unmultiply, 0xFF),
                               _mm_shuffle_ps(drawn, drawn, 0xFF));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b0, b1), _mm_packs_epi32(b2, b3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
  }
  ToStraightSse2Tail(from, count, to);
}
#endif

void ToStraight(CanvasBuild build, const float* from, int32_t count, uint8_t* to) {
#if defined(XSUB_HAVE_SSE2)
  if (build == CanvasBuild::kSse2) return ToStraightSse2(from, count, to);
#endif
  (void)build;
  ToStraightPlain(from, count, to);
}

thread_local std::vector<uint8_t> spareRgba;
// The largest buffer a thread keeps for its next picture: a full 1080-line frame. A larger one
// goes back at once, so that a job that made one huge picture does not hold it beside the
// shared budget of the jobs after that.
constexpr std::size_t kMostSpareBytes = std::size_t{10} << 20;

}  // namespace

// Room for one row more than asked: an odd height is padded to even before encoding.
std::vector<uint8_t> PixelBuffer(std::size_t rowBytes, std::size_t rows) {
  std::vector<uint8_t> buffer = std::move(spareRgba);
  spareRgba = {};
  buffer.clear();
  buffer.reserve(rowBytes * (rows + 1));
  buffer.resize(rowBytes * rows);
  return buffer;
}

// Clearing a picture's worth of memory first would cost as much as writing it.
std::vector<uint8_t> ReusedPixelBuffer(std::size_t rowBytes, std::size_t rows) {
  std::vector<uint8_t> buffer = std::move(spareRgba);
  spareRgba = {};
  // Where the memory is too small, none of what it held is worth copying; room for a picture
  // twice as large, within what a thread keeps, spares the next few a clearing of new memory.
  const std::size_t needed = rowBytes * (rows + 1);
  if (buffer.capacity() < needed) {
    buffer.clear();
    buffer.reserve(std::max(needed, std::min(2 * needed, kMostSpareBytes)));
  }
  buffer.resize(rowBytes * rows);
  return buffer;
}

void RecyclePixels(std::vector<uint8_t>&& rgba) {
  if (rgba.capacity() > spareRgba.capacity() && rgba.capacity() <= kMostSpareBytes) {
    spareRgba = std::move(rgba);
  }
}

std::optional<PlacedPicture> ComposeLayers(std::span<const AlphaLayer> layers, int32_t frameWidth,
                                           int32_t frameHeight) {
  static const CanvasBuild fastest = cpu::Fastest(kCanvasBuilds);
  return ComposeLayers(fastest, layers, frameWidth, frameHeight);
}

namespace {

// A layer's colour premultiplied, and what turns its coverage into alpha.
struct Paint {
  float color[4];  // red, green, blue and 1 for alpha
  float scale;
};

Paint PaintOf(const AlphaLayer& layer) {
  return {{static_cast<float>(layer.color >> 24) / 255.0f,
           static_cast<float>((layer.color >> 16) & 0xFF) / 255.0f,
           static_cast<float>((layer.color >> 8) & 0xFF) / 255.0f, 1.0f},
          static_cast<float>(255 - (layer.color & 0xFF)) / 255.0f / 255.0f};
}

// Where a row of the box is drawn: from first to end, in pixels from the box's left edge.
struct RowSpan {
  int32_t first = 0;
  int32_t end = 0;  // exclusive; first == end where nothing is drawn
};

// Row y of every layer blended into row, whose pixel 0 is the box's left edge, and the span
// of it that the layers reach (empty when none does). Only that span is worked: the first layer
// paints its pixels, and the pixels a later one reaches beyond what the layers before it did
// are cleared before it blends, as blending onto them would find zeros.
RowSpan BlendRow(CanvasBuild build, std::span<const AlphaLayer> layers,
                 const std::vector<Paint>& paints, const std::vector<Ramp>& ramps, const Box& box,
                 int32_t y, std::vector<float>& row) {
  RowSpan reach;
  const auto clear = [&row](int32_t from, int32_t to) {
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(from) * 4,
              row.begin() + static_cast<std::ptrdiff_t>(to) * 4, 0.0f);
  };
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const AlphaLayer& layer = layers[i];
    const Paint& paint = paints[i];
    if (y < layer.top || y >= layer.top + layer.height || paint.scale <= 0) continue;
    const int32_t x0 = std::max(layer.left, box.left) - box.left;
    const int32_t x1 = std::min(layer.left + layer.width, box.right) - box.left;
    if (x0 >= x1) continue;
    const uint8_t* coverage = layer.alpha +
                              static_cast<std::ptrdiff_t>(y - layer.top) * layer.stride +
                              (x0 + box.left - layer.left);
    float* at = row.data() + static_cast<std::size_t>(x0) * 4;
    if (reach.first == reach.end) {
      BlendRun(build, true, at, coverage, x1 - x0, ramps[i]);
      reach = {x0, x1};
      continue;
    }
    if (x0 < reach.first) clear(x0, reach.first);
    if (x1 > reach.end) clear(reach.end, x1);
    reach = {std::min(reach.first, x0), std::max(reach.end, x1)};
    BlendRun(build, false, at, coverage, x1 - x0, ramps[i]);
  }
  return reach;
}

// The drawn pixels of the blended row, within reach, as straight RGBA into target (whose pixel
// 0 is the box's left edge, as the row's); the rest of target is left as it was.
RowSpan StraightRow(CanvasBuild build, const std::vector<float>& row, RowSpan reach,
                    uint8_t* target) {
  int32_t first = reach.first;
  while (first < reach.end && row[static_cast<std::size_t>(first) * 4 + 3] < kHalfStep) ++first;
  if (first == reach.end) return {};
  int32_t last = reach.end - 1;
  while (row[static_cast<std::size_t>(last) * 4 + 3] < kHalfStep) --last;
  ToStraight(build, row.data() + static_cast<std::size_t>(first) * 4, last + 1 - first,
             target + static_cast<std::size_t>(first) * 4);
  return {first, last + 1};
}

// The drawn part of straight, whose rows span box and hold their pixels only within drawnRows:
// everything else is transparent.
PlacedPicture CropDrawn(const std::vector<uint8_t>& straight, const std::vector<RowSpan>& drawnRows,
                        const Box& box, const Box& drawn) {
  const auto width = static_cast<std::size_t>(box.right - box.left);
  PlacedPicture out;
  out.left = drawn.left;
  out.top = drawn.top;
  out.picture.width = drawn.right - drawn.left;
  out.picture.height = drawn.bottom - drawn.top;
  const std::size_t rowBytes = static_cast<std::size_t>(out.picture.width) * 4;
  // Every byte is written below, so the buffer need not be cleared first.
  out.picture.rgba = ReusedPixelBuffer(rowBytes, static_cast<std::size_t>(out.picture.height));
  const int32_t cropLeft = drawn.left - box.left;
  for (int32_t y = drawn.top; y < drawn.bottom; ++y) {
    uint8_t* const to =
        out.picture.rgba.data() + static_cast<std::size_t>(y - drawn.top) * rowBytes;
    const RowSpan span = drawnRows[static_cast<std::size_t>(y - box.top)];
    if (span.first == span.end) {
      std::memset(to, 0, rowBytes);
      continue;
    }
    const auto before = static_cast<std::size_t>(span.first - cropLeft) * 4;
    const auto shown = static_cast<std::size_t>(span.end - span.first) * 4;
    const uint8_t* const from =
        straight.data() +
        (static_cast<std::size_t>(y - box.top) * width + static_cast<std::size_t>(span.first)) * 4;
    std::memset(to, 0, before);
    std::memcpy(to + before, from, shown);
    std::memset(to + before + shown, 0, rowBytes - before - shown);
  }
  return out;
}

}  // namespace

std::optional<PlacedPicture> ComposeLayers(CanvasBuild build, std::span<const AlphaLayer> layers,
                                           int32_t frameWidth, int32_t frameHeight) {
  Box box;
  for (const AlphaLayer& layer : layers) {
    box.Add(std::max(layer.left, 0), std::max(layer.top, 0),
            std::min(layer.left + layer.width, frameWidth),
            std::min(layer.top + layer.height, frameHeight));
  }
  if (box.Empty()) return std::nullopt;
  std::vector<Paint> paints;
  for (const AlphaLayer& layer : layers) paints.push_back(PaintOf(layer));
  // A line's layers each cover thousands of pixels: what each coverage adds is worked once.
  static thread_local std::vector<Ramp> ramps;
  ramps.resize(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (paints[i].scale > 0) FillRamp(ramps[i], paints[i].color, paints[i].scale);
  }
  // One row at a time, so that the premultiplied floats stay in the cache; the rows go on in
  // straight RGBA, a quarter of the size, and are cropped at the end. Of each row only the
  // pixels the layers reach are worked, and only the drawn ones kept: most of a picture's box
  // lies between and around its lines.
  const int32_t width = box.right - box.left;
  const auto height = static_cast<std::size_t>(box.bottom - box.top);
  static thread_local std::vector<float> row;
  static thread_local std::vector<uint8_t> straight;
  static thread_local std::vector<RowSpan> drawnRows;
  row.resize(static_cast<std::size_t>(width) * 4);
  straight.resize(static_cast<std::size_t>(width) * height * 4);
  drawnRows.assign(height, RowSpan{});
  Box drawn;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    const RowSpan reach = BlendRow(build, layers, paints, ramps, box, y, row);
    if (reach.first == reach.end) continue;
    const RowSpan span = StraightRow(build, row, reach,
                                     straight.data() + static_cast<std::size_t>(y - box.top) *
                                                           static_cast<std::size_t>(width) * 4);
    if (span.first == span.end) continue;
    drawnRows[static_cast<std::size_t>(y - box.top)] = span;
    drawn.Add(box.left + span.first, y, box.left + span.end, y + 1);
  }
  // The ramps of a frame of hundreds of layers are not worth keeping for the next.
  if (ramps.size() > kMostKeptRamps) ramps = {};
  if (drawn.Empty()) return std::nullopt;
  return CropDrawn(straight, drawnRows, box, drawn);
}

PlacedPicture ComposePictures(std::span<const PictureView> pictures) {
  static const CanvasBuild fastest = cpu::Fastest(kCanvasBuilds);
  return ComposePictures(fastest, pictures);
}

PlacedPicture ComposePictures(CanvasBuild build, std::span<const PictureView> pictures) {
  if (pictures.size() == 1) return {pictures[0].left, pictures[0].top, *pictures[0].picture};
  Box box;
  for (const PictureView& view : pictures) {
    box.Add(view.left, view.top, view.left + view.picture->width, view.top + view.picture->height);
  }
  if (box.Empty()) return PlacedPicture{};
  // A row at a time in premultiplied floats, so that only the straight bytes of the area are
  // held, a quarter of the floats' size.
  const auto width = static_cast<std::size_t>(box.right - box.left);
  PlacedPicture out{box.left, box.top, {box.right - box.left, box.bottom - box.top, {}}};
  out.picture.rgba.resize(width * static_cast<std::size_t>(box.bottom - box.top) * 4);
  std::vector<float> row(width * 4);
  for (int32_t y = box.top; y < box.bottom; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    for (const PictureView& view : pictures) {
      const RgbaPicture& picture = *view.picture;
      if (y < view.top || y >= view.top + picture.height) continue;
      const uint8_t* from = &picture.rgba[static_cast<std::size_t>(y - view.top) *
                                          static_cast<std::size_t>(picture.width) * 4];
      float* at = &row[static_cast<std::size_t>(view.left - box.left) * 4];
      for (int32_t x = 0; x < picture.width; ++x, from += 4, at += 4) {
        Blend(at, from[0] / 255.0f, from[1] / 255.0f, from[2] / 255.0f, from[3] / 255.0f);
      }
    }
    ToStraight(build, row.data(), static_cast<int32_t>(width),
               &out.picture.rgba[static_cast<std::size_t>(y - box.top) * width * 4]);
  }
  return out;
}

}  // namespace xsub::track
