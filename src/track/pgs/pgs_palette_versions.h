// The palettes that a PGS stream's compositions show, each kept as the entries it changes
// over the one before it: a fade of thousands of palette updates costs a few bytes a step, not
// a whole palette (1 KB) each, while the stream's bytes alone would allow a picture every 57.
#ifndef XSUB_TRACK_PGS_PGS_PALETTE_VERSIONS_H_
#define XSUB_TRACK_PGS_PGS_PALETTE_VERSIONS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "track/pgs/pgs_palette.h"

namespace xsub::track {

struct PgsChangedEntry {
  uint8_t index = 0;
  PgsPaletteEntry entry;
};

// One palette as a composition shows it; shared by the compositions between which it does not
// change, and read on any thread.
class PgsPaletteVersion {
 public:
  PgsPaletteVersion(std::shared_ptr<const PgsPaletteVersion> base,
                    std::vector<PgsChangedEntry> changed);

  PgsPalette Whole() const;
  // The entries from here back to the version that holds every one, which bounds Whole's work.
  std::size_t chainEntries() const { return chainEntries_; }

 private:
  std::shared_ptr<const PgsPaletteVersion> base_;  // null: over a palette of no entries
  std::vector<PgsChangedEntry> changed_;
  std::size_t chainEntries_ = 0;
};

// One palette id through an epoch: the entries its definitions set, and its versions.
class PgsPaletteHistory {
 public:
  void Set(uint8_t index, const PgsPaletteEntry& entry) {
    now_.entries[index] = entry;
    set_ = true;
  }
  // The palette as it is now: the last version again while nothing has changed since.
  std::shared_ptr<const PgsPaletteVersion> Version();

 private:
  PgsPalette now_;
  PgsPalette versioned_;  // as last_ gives it
  std::shared_ptr<const PgsPaletteVersion> last_;
  bool set_ = false;  // whether an entry was set since last_
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_PALETTE_VERSIONS_H_
