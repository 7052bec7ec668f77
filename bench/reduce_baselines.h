// The two methods the reducer is measured against, each giving what a packet holds: one index a
// pixel (0 transparent) and three colours.
#ifndef XSUB_BENCH_REDUCE_BASELINES_H_
#define XSUB_BENCH_REDUCE_BASELINES_H_

#include "xsub/reduce.hpp"

namespace xsub::bench {

// The command-line tool's method until now: alpha below 128 is transparent, the three most used
// exact colours are kept and every other colour goes to the nearest of them.
reduce::Reduction ThresholdAndMostUsed(const reduce::Image& image);

// The general-purpose quantizer's speed setting: its own default, and its fastest.
inline constexpr int kDefaultQuantizerSpeed = 4;
inline constexpr int kFastestQuantizerSpeed = 10;

// A general-purpose palette quantizer asked for four colours, one of them fixed as transparent;
// a palette entry it leaves with alpha below 128 becomes index 0, the others are made opaque.
reduce::Reduction GeneralQuantizer(const reduce::Image& image, int speed = kDefaultQuantizerSpeed);

}  // namespace xsub::bench

#endif  // XSUB_BENCH_REDUCE_BASELINES_H_
