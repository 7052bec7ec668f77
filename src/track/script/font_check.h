// Fonts looked at before libass is given them. libass draws on when a font file is no font or
// when no font has the family asked for, putting another in its place with a log line at most;
// here both are found first, so that the caller is told.
#ifndef XSUB_TRACK_SCRIPT_FONT_CHECK_H_
#define XSUB_TRACK_SCRIPT_FONT_CHECK_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace xsub::track {

// The family names of the faces in a font file's bytes (every name it gives, in any language).
// Throws TrackError naming file when FreeType reads no face from them.
std::vector<std::string> FontFileFamilies(std::span<const char> bytes, const std::string& file);

// When neither the given families nor fontconfig's fonts hold family, the family fontconfig
// matches in its place (the one libass draws with); nothing when one holds it, when family is a
// generic name (sans-serif, monospace...), or when fontconfig knows no font at all (libass then
// says so itself). Families compare without regard to case or spaces; a font's full name counts
// as its family, as libass takes it.
std::optional<std::string> FamilyPutInFor(const std::string& family,
                                          std::span<const std::string> givenFamilies);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_FONT_CHECK_H_
