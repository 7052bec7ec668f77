#include "track/bdn/xml_tree.h"

#include <gtest/gtest.h>

#include "track_test_util.h"

namespace xsub::track {
namespace {

using testing::Bytes;

// What ParseXml's TrackError says of text, or "" when it reads it.
std::string Refusal(const std::string& text, std::size_t maxNodes) {
  try {
    ParseXml(Bytes(text), maxNodes, "index.xml");
  } catch (const TrackError& error) {
    return error.problem().Text();
  }
  return "";
}

TEST(XmlTree, KeepsNamesAttributesTextAndLines) {
  const XmlElement root =
      ParseXml(Bytes("<?xml version=\"1.0\"?>\n<a x=\"1\" y='&amp;'>\n  <b>t&lt;xt</b>\n"
                     "  <!-- c -->\n  <c/>\n</a>\n"),
               100, "index.xml");
  EXPECT_EQ(root.name, "a");
  EXPECT_EQ(root.line, 2);
  EXPECT_EQ(root.Attribute("y"), "&");
  EXPECT_FALSE(root.Attribute("z"));
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].text, "t<xt");
  EXPECT_EQ(root.children[0].line, 3);
  EXPECT_EQ(root.Child("c")->line, 5);
}

TEST(XmlTree, ReadsUtf16WithAByteOrderMark) {
  const char utf16[] = "\xFF\xFE<\0a\0/\0>\0";
  EXPECT_EQ(
      ParseXml({reinterpret_cast<const uint8_t*>(utf16), sizeof utf16 - 1}, 100, "index.xml").name,
      "a");
}

TEST(XmlTree, RefusesDeepNestingWithItsLine) {
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "<a>\n";
  for (int i = 0; i < 70; ++i) deep += "</a>";
  EXPECT_EQ(Refusal(deep, 100), "index.xml:65: elements nested more than 64 deep");
}

// Tiny elements and attributes cost the tree far more than their bytes: the count is judged
// before any is built, closing tags, comments and declarations aside.
TEST(XmlTree, RefusesMoreNodesThanAllowedBeforeBuildingTheTree) {
  const std::string three = "<a x=\"1\"><!-- c --><b/></a>\n";
  EXPECT_EQ(ParseXml(Bytes(three), 3, "index.xml").children.size(), 1u);
  EXPECT_EQ(Refusal(three, 2),
            "index.xml: more than 2 elements and attributes, more than an index of its kind "
            "holds");
}

TEST(XmlTree, EscapesTheFiveSpecialCharacters) {
  EXPECT_EQ(EscapeXml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
}

}  // namespace
}  // namespace xsub::track
