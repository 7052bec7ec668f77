// Whether a value is a mix of inks: two of them side by side within a pixel, or one over
// transparent (a shade), judged on premultiplied channels.
#ifndef XSUB_REDUCE_INK_MIXES_H_
#define XSUB_REDUCE_INK_MIXES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "reduce/color_histogram.h"

namespace xsub::reduce {

// A value no farther than this in any premultiplied channel from a mix of inks is that mix.
inline constexpr int64_t kMixLevels = 6;

using Premultiplied = std::array<int64_t, 4>;

inline Premultiplied PremultipliedOf(RgbaKey key) {
  const int64_t alpha = key & 0xFFu;
  Premultiplied p{};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const int64_t level = (key >> (24 - 8 * channel)) & 0xFFu;
    p[channel] = (level * alpha + 127) / 255;
  }
  p[3] = alpha;
  return p;
}

inline int64_t Dot(const Premultiplied& a, const Premultiplied& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Whether v is near s a + u b with s, u >= least and s + u <= 1 (the rest transparent), the
// least squares mix. Integers throughout: every product stays below 2^45.
inline bool IsMix(const Premultiplied& v, const Premultiplied& a, const Premultiplied& b,
                  int64_t leastTenths = 0) {
  const int64_t aa = Dot(a, a);
  const int64_t bb = Dot(b, b);
  const int64_t ab = Dot(a, b);
  const int64_t det = aa * bb - ab * ab;
  if (det <= 0) return false;
  const int64_t s = Dot(a, v) * bb - Dot(b, v) * ab;
  const int64_t u = Dot(b, v) * aa - Dot(a, v) * ab;
  // Two opaque inks mix to an opaque value: s + u is 1 then, but for rounding.
  if (s * 10 < leastTenths * det || u * 10 < leastTenths * det || s + u > det + det / 32) {
    return false;
  }
  for (std::size_t channel = 0; channel < 4; ++channel) {
    const int64_t off = v[channel] * det - (s * a[channel] + u * b[channel]);
    if (off > kMixLevels * det || off < -kMixLevels * det) return false;
  }
  return true;
}

// Whether v is near s a with 0 <= s <= 1: a with transparent.
inline bool IsShade(const Premultiplied& v, const Premultiplied& a) {
  const int64_t aa = Dot(a, a);
  const int64_t av = Dot(a, v);
  if (aa == 0 || av < 0 || av > aa + aa / 32) return false;
  for (std::size_t channel = 0; channel < 4; ++channel) {
    const int64_t off = v[channel] * aa - av * a[channel];
    if (off > kMixLevels * aa || off < -kMixLevels * aa) return false;
  }
  return true;
}

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_INK_MIXES_H_
