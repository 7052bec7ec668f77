#include "track/bdn/xml_tree.h"

#include <algorithm>
#include <pugixml.hpp>

namespace xsub::track {
namespace {

// Line starts in the document, to turn pugixml's byte offsets into line numbers.
class LineIndex {
 public:
  explicit LineIndex(std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') starts_.push_back(i + 1);
    }
  }
  int32_t LineOf(std::ptrdiff_t offset) const {
    if (offset < 0) return 0;
    const auto after =
        std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::size_t>(offset));
    return static_cast<int32_t>(after - starts_.begin()) + 1;
  }

 private:
  std::vector<std::size_t> starts_;
};

// Deeper trees are refused: the tree's destructor recurses, and no index needs more.
constexpr int32_t kMaxDepth = 64;

// Iterative, so that deeply nested input cannot exhaust the stack.
XmlElement Convert(const pugi::xml_node& top, const LineIndex& lines, const std::string& name) {
  XmlElement root;
  struct Pending {
    pugi::xml_node node;
    XmlElement* element;
    int32_t depth;
  };
  std::vector<Pending> pending{{top, &root, 1}};
  while (!pending.empty()) {
    const Pending current = pending.back();
    pending.pop_back();
    if (current.depth > kMaxDepth) {
      throw TrackError({{name, 0, lines.LineOf(current.node.offset_debug())},
                        "elements nested more than " + std::to_string(kMaxDepth) + " deep"});
    }
    XmlElement& element = *current.element;
    element.name = current.node.name();
    element.line = lines.LineOf(current.node.offset_debug());
    for (const pugi::xml_attribute& attribute : current.node.attributes()) {
      element.attributes.emplace_back(attribute.name(), attribute.value());
    }
    std::size_t childCount = 0;
    for (const pugi::xml_node& child : current.node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        element.text += child.value();
      } else if (child.type() == pugi::node_element) {
        ++childCount;
      }
    }
    // Sized before any child is filled in, so that the pointers kept in pending stay valid.
    element.children.resize(childCount);
    std::size_t index = 0;
    for (const pugi::xml_node& child : current.node.children()) {
      if (child.type() == pugi::node_element) {
        pending.push_back({child, &element.children[index++], current.depth + 1});
      }
    }
  }
  return root;
}

// An upper bound of the elements and attributes: every element opens with '<' followed by
// something other than '/', '!' or '?', and every attribute holds an '='.
std::size_t CountedNodes(std::span<const uint8_t> bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '=') {
      ++count;
    } else if (bytes[i] == '<' && i + 1 < bytes.size()) {
      const uint8_t next = bytes[i + 1];
      count += next != '/' && next != '!' && next != '?';
    }
  }
  return count;
}

}  // namespace

std::optional<std::string_view> XmlElement::Attribute(std::string_view attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (key == attributeName) return std::string_view(value);
  }
  return std::nullopt;
}

const XmlElement* XmlElement::Child(std::string_view childName) const {
  for (const XmlElement& child : children) {
    if (child.name == childName) return &child;
  }
  return nullptr;
}

XmlElement ParseXml(std::span<const uint8_t> bytes, std::size_t maxNodes, const std::string& name) {
  if (CountedNodes(bytes) > maxNodes) {
    throw TrackError({{name},
                      "more than " + std::to_string(maxNodes) +
                          " elements and attributes, more than an index of its kind holds"});
  }
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  const LineIndex lines(bytes);
  if (!parsed) {
    // An error at the very end belongs to the last line, not to the empty one after it.
    const auto last = static_cast<std::ptrdiff_t>(bytes.size()) - 1;
    throw TrackError({{name, 0, lines.LineOf(std::min<std::ptrdiff_t>(parsed.offset, last))},
                      std::string("not well-formed XML: ") + parsed.description()});
  }
  const pugi::xml_node root = document.document_element();
  if (!root) throw TrackError({{name, 0, 1}, "no root element"});
  return Convert(root, lines, name);
}

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace xsub::track
