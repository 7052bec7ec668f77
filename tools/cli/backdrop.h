// What a preview paints where a packet draws index 0, so that a viewer that shows transparency
// as black cannot pass off a hidden index or a background box as part of the picture.
#ifndef XSUB_TOOLS_CLI_BACKDROP_H_
#define XSUB_TOOLS_CLI_BACKDROP_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/color_mapping.h"
#include "xsub.hpp"

namespace xsub::tool {

struct Backdrop {
  bool checker = false;  // squares of two greys, else color everywhere
  Color color{};
};

// "checker", "grey" (or "gray"), or a colour RRGGBB with an optional leading '#'; "none" (no
// backdrop: index 0 stays transparent in a paletted PNG) gives nothing.
std::optional<Backdrop> ParseBackdrop(const std::string& text);

// RGBA bytes, every pixel opaque: palette colours for indices 1 to 3, the backdrop for 0.
std::vector<uint8_t> PaintOnBackdrop(const IndexedImage& picture,
                                     const std::array<Color, 4>& palette, const Backdrop& backdrop);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_BACKDROP_H_
