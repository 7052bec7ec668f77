#include "track/script/font_check.h"

#include <ft2build.h>
#include FT_FREETYPE_H
// fcfreetype.h needs what fontconfig.h declares.
// clang-format off
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
// clang-format on

#include <algorithm>
#include <memory>

#include "common/text.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

// A collection names the faces it holds; more than this many is no honest font file.
constexpr FT_Long kMostFaces = 256;

struct LibraryDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct PatternDone {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ConfigDone {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDone>;

// The strings of one member of a pattern, such as every FC_FAMILY it has.
void AppendStrings(const FcPattern* pattern, const char* member, std::vector<std::string>& to) {
  FcChar8* value = nullptr;
  for (int index = 0;
       FcPatternGetString(pattern, member, index, &value) == FcResultMatch && value != nullptr;
       ++index) {
    to.emplace_back(reinterpret_cast<const char*>(value));
  }
}

// As fontconfig compares family names: letters of either case alike, spaces left out.
std::string FamilyKey(const std::string& family) {
  std::string key;
  for (const char c : family) {
    if (c == ' ') continue;
    key += common::AsciiLower(c);
  }
  return key;
}

bool SameFamily(const std::string& a, const std::string& b) { return FamilyKey(a) == FamilyKey(b); }

bool HoldsFamily(std::span<const std::string> names, const std::string& family) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return SameFamily(name, family); });
}

// Whether some font of config goes by name as its family or its full name, either of which
// libass finds a font by.
bool SomeFontNamed(FcConfig* config, const std::string& name) {
  for (const char* member : {FC_FAMILY, FC_FULLNAME}) {
    const Pattern pattern(FcPatternCreate());
    if (!pattern) return false;
    FcPatternAddString(pattern.get(), member, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* const objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* const fonts = FcFontList(config, pattern.get(), objects);
    const bool found = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (found) return true;
  }
  return false;
}

// Names that fontconfig resolves to a family of its choice, which is what they ask for.
bool IsGenericFamily(const std::string& family) {
  const std::string key = FamilyKey(family);
  for (const char* generic : {"sans-serif", "sans", "serif", "monospace", "mono", "cursive",
                              "fantasy", "system-ui", "emoji", "math"}) {
    if (key == generic) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> FontFileFamilies(std::span<const char> bytes, const std::string& file) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) {
    throw TrackError({{file}, "cannot start FreeType to read the font"});
  }
  const std::unique_ptr<FT_LibraryRec_, LibraryDone> library(rawLibrary);
  std::vector<std::string> families;
  FT_Long faceCount = 1;
  for (FT_Long index = 0; index < std::min(faceCount, kMostFaces); ++index) {
    FT_Face rawFace = nullptr;
    if (FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), index, &rawFace) != 0) {
      if (index == 0) throw TrackError({{file}, "not a font file (TrueType or OpenType)"});
      continue;
    }
    const std::unique_ptr<FT_FaceRec_, FaceDone> face(rawFace);
    faceCount = face->num_faces;
    if (face->family_name != nullptr) families.emplace_back(face->family_name);
    const Pattern pattern(FcFreeTypeQueryFace(face.get(),
                                              reinterpret_cast<const FcChar8*>(file.c_str()),
                                              static_cast<unsigned>(index), nullptr));
    if (pattern) {
      AppendStrings(pattern.get(), FC_FAMILY, families);
      AppendStrings(pattern.get(), FC_FULLNAME, families);
    }
  }
  return families;
}

std::optional<std::string> FamilyPutInFor(const std::string& family,
                                          std::span<const std::string> givenFamilies) {
  if (HoldsFamily(givenFamilies, family) || IsGenericFamily(family)) return std::nullopt;
  // A configuration of its own, read afresh as libass reads it for each renderer, so that what
  // is found here is what libass finds.
  const std::unique_ptr<FcConfig, ConfigDone> config(FcInitLoadConfigAndFonts());
  if (!config || SomeFontNamed(config.get(), family)) return std::nullopt;
  const Pattern wanted(FcPatternCreate());
  if (!wanted) return std::nullopt;
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config.get(), wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(config.get(), wanted.get(), &result));
  if (!match) return std::nullopt;
  std::vector<std::string> names;
  AppendStrings(match.get(), FC_FAMILY, names);
  if (names.empty() || HoldsFamily(names, family)) return std::nullopt;
  return names.front();
}

}  // namespace xsub::track
