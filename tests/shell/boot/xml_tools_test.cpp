// Typed XML loading: attributes, repeated elements, float elements, errors.
#include "shell/common/xml_tools.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/test_player.h"

using shell::XmlTools;
namespace xml = shell::xml;

namespace {
// Optional fields keep an attribute that is absent apart from one that is present but empty.
struct Item {
  std::optional<std::string> id, label;
  // Describe ties each XML name to the member that receives it. A new field needs an entry here,
  // or the document's value will not reach it.
  static void Describe(xml::Schema<Item>& s) {
    s.Attribute("id", &Item::id);
    s.Attribute("label", &Item::label);
  }
};
struct Group {
  std::optional<std::string> name;
  // The list is optional as well, so a group without any Item has no list rather than an empty
  // one.
  std::optional<std::vector<Item>> items;
  float ax = 0, ay = 0;
  static void Describe(xml::Schema<Group>& s) {
    s.Attribute("name", &Group::name);
    s.Elements("Item", &Group::items);
    s.Element("ax", &Group::ax);
    s.Element("ay", &Group::ay);
  }
};
struct Doc {
  // A document's root element must have this name. Item and Group need no such constant, because
  // their parents name them.
  static constexpr const char* kXmlRoot = "Doc";
  std::optional<std::string> version;
  std::optional<Group> main;
  std::optional<std::vector<Group>> groups;
  static void Describe(xml::Schema<Doc>& s) {
    s.Attribute("version", &Doc::version);
    s.Element("Main", &Doc::main);
    s.Elements("Group", &Doc::groups);
  }
};

class XmlToolsTest : public ::testing::Test {
 protected:
  // Each call writes the same file name, so a new document replaces the one before it.
  std::string Write(const std::string& text) { return dir.Write("doc.xml", text); }
  testsupport::TempDir dir;
  engine::LogCapture log;
};
}  // namespace

TEST_F(XmlToolsTest, ReadsAttributesRepeatedAndFloatElementsInAnyOrder) {
  // The Group elements stand on both sides of Main, and ay comes before ax. The unknown attribute
  // and the Other element are skipped without a log entry.
  const auto path = Write(R"(<?xml version="1.0"?>
<Doc version="3" unknown="x">
  <Group name="b"><ay>-2.5</ay><Item id="3"/><ax>1e1</ax></Group>
  <Main name="m"><Item id="1" label="one"/><Item id="2"/><Other/></Main>
  <Group name="c"/>
</Doc>)");
  std::optional<Doc> doc;
  ASSERT_TRUE(XmlTools::TryLoadXml(path, doc));
  EXPECT_EQ(doc->version, "3");
  ASSERT_TRUE(doc->main);
  ASSERT_EQ(doc->main->items->size(), 2u);
  EXPECT_EQ((*doc->main->items)[0].label, "one");
  EXPECT_EQ((*doc->main->items)[1].label, std::nullopt);
  ASSERT_EQ(doc->groups->size(), 2u);
  // The text 1e1 shows that exponents are read: it gives 10.
  EXPECT_FLOAT_EQ((*doc->groups)[0].ax, 10.f);
  EXPECT_FLOAT_EQ((*doc->groups)[0].ay, -2.5f);
  EXPECT_EQ((*doc->groups)[1].items, std::nullopt);  // no <Item>: the array stays null
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(XmlToolsTest, FailuresLogOneErrorAndLeaveNoResult) {
  struct Case {
    const char* name;
    std::string text;
    const char* fragment;
  };
  // The fragment "(1, " ends after the line number, which leaves the column open. "1,5" fails
  // because a comma is not taken as a decimal point.
  const Case cases[] = {
      {"wrong root", "<NotDoc/>", "<NotDoc> was not expected"},
      {"not well-formed", "<Doc><Group></Doc>", "There is an error in XML document (1, "},
      {"bad float", "<Doc><Group><ax>1,5</ax></Group></Doc>", "/Doc/Group/ax is not a number"},
      {"empty file", "", "There is an error in XML document"},
  };
  for (const auto& c : cases) {
    log.Clear();
    std::optional<Doc> doc;
    EXPECT_FALSE(XmlTools::TryLoadXml(Write(c.text), doc)) << c.name;
    EXPECT_FALSE(doc) << c.name;
    // This has to be an ASSERT, since the lines below index the first entry.
    ASSERT_EQ(log.entries().size(), 1u) << c.name;
    EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find(c.fragment), std::string::npos) << log.entries()[0].text;
  }
  // The text that is no number is the document's: a line break in it is shown escaped.
  log.Clear();
  std::optional<Doc> broken;
  EXPECT_FALSE(XmlTools::TryLoadXml(Write("<Doc><Group><ax>1\n.5</ax></Group></Doc>"), broken));
  // The line break appears as the four characters \x0a, so one error stays on one line of the log.
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"There is an error in XML document: '1\\x0a.5' in /Doc/Group/ax is not a number"});
  std::optional<Doc> doc;
  // A file that is missing fails in the same way as a bad document, and the log names it.
  EXPECT_FALSE(XmlTools::TryLoadXml(dir.str() + "/missing.xml", doc));
  EXPECT_TRUE(log.ContainsSubstring("missing.xml"));
}
