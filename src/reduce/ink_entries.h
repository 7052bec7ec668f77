// Which inks of the text keep entries of their own, where three entries cannot hold them all.
//
// The rules, in order:
// - Inks a viewer cannot tell apart share an entry: an ink joins another's when one colour lies
//   closer than 3 in CIEDE2000 to every ink that shares it (white and #F0F0F0 both within 1.6
//   of #F8F8F8), before any ink far from every entry loses its own.
// - Every line of text on screen (each event) keeps an entry for its fill before any gets a
//   second: the sign's yellow before the second colour of a karaoke line beside it. A line is
//   what stands apart on screen, rows with nothing between them or columns far apart; its fill
//   is, of its inks but the outline, the largest that starts leftmost (a karaoke line's sung
//   part).
// - Then the inks of most lines (the outlines they share), then the largest.
#ifndef XSUB_REDUCE_INK_ENTRIES_H_
#define XSUB_REDUCE_INK_ENTRIES_H_

#include <vector>

#include "reduce/inks.h"
#include "reduce/palette_search.h"
#include "reduce/picture_rows.h"

namespace xsub::reduce {

// The entries of the text's inks that come first, at most three, for inks as FindInks gave
// them (the text's first, each kind by pixel count).
std::vector<PinnedInk> PinnedInks(const std::vector<InkValue>& inks, const PictureRows& rows,
                                  std::size_t entryCount);

// The same without looking at where the inks lie (one line of text), for the colours a track
// shares.
std::vector<PinnedInk> PinnedInks(const std::vector<InkValue>& inks);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_INK_ENTRIES_H_
