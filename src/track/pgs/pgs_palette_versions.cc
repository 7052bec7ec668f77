#include "track/pgs/pgs_palette_versions.h"

#include <utility>

namespace xsub::track {
namespace {

// A version whose chain would hold more entries than this holds its palette whole instead, so
// that Whole applies at most this many and a whole copy comes at most once in 256 changes.
constexpr std::size_t kMaxChainEntries = 512;

std::vector<PgsChangedEntry> Differences(const PgsPalette& from, const PgsPalette& to) {
  std::vector<PgsChangedEntry> changed;
  for (std::size_t i = 0; i < to.entries.size(); ++i) {
    if (to.entries[i] != from.entries[i]) {
      changed.push_back({static_cast<uint8_t>(i), to.entries[i]});
    }
  }
  return changed;
}

}  // namespace

PgsPaletteVersion::PgsPaletteVersion(std::shared_ptr<const PgsPaletteVersion> base,
                                     std::vector<PgsChangedEntry> changed)
    : base_(std::move(base)), changed_(std::move(changed)) {
  chainEntries_ = changed_.size() + (base_ ? base_->chainEntries_ : 0);
}

PgsPalette PgsPaletteVersion::Whole() const {
  std::vector<const PgsPaletteVersion*> chain;
  for (const PgsPaletteVersion* version = this; version != nullptr;
       version = version->base_.get()) {
    chain.push_back(version);
  }
  PgsPalette palette;
  for (auto version = chain.rbegin(); version != chain.rend(); ++version) {
    for (const PgsChangedEntry& change : (*version)->changed_) {
      palette.entries[change.index] = change.entry;
    }
  }
  return palette;
}

std::shared_ptr<const PgsPaletteVersion> PgsPaletteHistory::Version() {
  // A composition that repeats the screen (an acquisition point) comes without a palette
  // definition, or with one that sets what was there: the version before is the one it shows.
  if (last_ && !set_) return last_;
  set_ = false;
  std::vector<PgsChangedEntry> changed = Differences(versioned_, now_);
  if (last_ && changed.empty()) return last_;
  if (last_ && last_->chainEntries() + changed.size() <= kMaxChainEntries) {
    last_ = std::make_shared<const PgsPaletteVersion>(last_, std::move(changed));
  } else {
    last_ = std::make_shared<const PgsPaletteVersion>(nullptr, Differences(PgsPalette{}, now_));
  }
  versioned_ = now_;
  return last_;
}

}  // namespace xsub::track
