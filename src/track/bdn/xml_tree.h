// The one unit that talks to the XML parser (pugixml): a document read into a small tree of our
// own, each element with the line it starts on, so that readers name the place of a fault.
#ifndef XSUB_TRACK_BDN_XML_TREE_H_
#define XSUB_TRACK_BDN_XML_TREE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xsub/track/problem.hpp"

namespace xsub::track {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order
  std::string text;  // the character data directly inside, whitespace kept
  std::vector<XmlElement> children;
  int32_t line = 0;

  std::optional<std::string_view> Attribute(std::string_view attributeName) const;
  const XmlElement* Child(std::string_view childName) const;
};

// Refuses, before any tree is built, a document of more than maxNodes elements and attributes
// (counted from above by the '<' that open a tag and by the '=' anywhere), so that what the tree
// costs is bounded by what the reader allows, not by how small a node can be written.
// Throws TrackError at name and the line of the fault (0 for the count) when the document is
// refused.
XmlElement ParseXml(std::span<const uint8_t> bytes, std::size_t maxNodes, const std::string& name);

// Text escaped for an attribute value or character data.
std::string EscapeXml(std::string_view text);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BDN_XML_TREE_H_
