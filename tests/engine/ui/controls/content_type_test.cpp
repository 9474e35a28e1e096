// What each content type lets into a field, character by character.
#include "engine/ui/controls/content_type.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// One keystroke: the field's text and caret before it, the character typed, and what the rules let
// in, which may differ from what was typed.
struct Case {
  ContentType type;
  const char* text;  // before the character
  // The place the character would go in. A caret of 0 in "-4" means in front of the minus, where
  // number fields take nothing more. The texts are all ASCII, so counting bytes or characters
  // gives the same index.
  size_t caret;
  // A full code point, so an accented letter is one value here and not two UTF-8 bytes.
  char32_t typed;
  char32_t expected;  // 0: refused
};

TEST(ContentTypeTest, EachTypeTakesItsCharacters) {
  // A row ends in one of three ways: the character unchanged, 0 for refused, or a changed
  // character. The last happens with Name, where the text around the caret decides the case: "Jo "
  // followed by a becomes A, but "Jo" followed by E becomes e.
  const Case cases[] = {
      {ContentType::Standard, "ab", 2, U'!', U'!'},
      {ContentType::Standard, "ab", 2, U'\u00e9', U'\u00e9'},
      {ContentType::Standard, "ab", 2, U'\t', 0},  // control characters never
      {ContentType::Password, "", 0, U'x', U'x'},
      {ContentType::Pin, "12", 2, U'3', U'3'},
      {ContentType::Pin, "12", 2, U'a', 0},
      {ContentType::IntegerNumber, "", 0, U'-', U'-'},
      {ContentType::IntegerNumber, "4", 1, U'-', 0},  // minus only in front
      {ContentType::IntegerNumber, "-4", 0, U'-', 0},
      {ContentType::IntegerNumber, "-4", 0, U'1', 0},  // nothing before the minus
      {ContentType::IntegerNumber, "-4", 2, U'2', U'2'},
      {ContentType::IntegerNumber, "4", 1, U'.', 0},
      {ContentType::DecimalNumber, "4", 1, U'.', U'.'},
      {ContentType::DecimalNumber, "4.5", 3, U'.', 0},  // one point
      {ContentType::DecimalNumber, "-4", 0, U'.', 0},
      {ContentType::Alphanumeric, "a", 1, U'Z', U'Z'},
      {ContentType::Alphanumeric, "a", 1, U'7', U'7'},
      {ContentType::Alphanumeric, "a", 1, U'_', 0},
      {ContentType::Alphanumeric, "a", 1, U'\u00e9', 0},
      {ContentType::Name, "", 0, U'j', U'J'},  // each word starts upper case
      {ContentType::Name, "Jo", 2, U'E', U'e'},
      {ContentType::Name, "Jo", 2, U' ', U' '},
      {ContentType::Name, "Jo ", 3, U'a', U'A'},
      {ContentType::Name, "Jo ", 3, U' ', 0},  // no doubled space
      {ContentType::Name, "", 0, U' ', 0},     // nor a leading one
      {ContentType::Name, "O", 1, U'\'', U'\''},
      {ContentType::Name, "O'Ne", 4, U'\'', 0},  // one apostrophe
      {ContentType::Name, "O'", 2, U'N', U'N'},
      {ContentType::Name, "Jo", 2, U'3', 0},
      {ContentType::EmailAddress, "ann", 3, U'@', U'@'},
      {ContentType::EmailAddress, "ann@x", 5, U'@', 0},
      {ContentType::EmailAddress, "ann.", 4, U'.', 0},
      {ContentType::EmailAddress, "ann", 3, U'+', U'+'},
      {ContentType::EmailAddress, "ann", 3, U' ', 0},
      {ContentType::EmailAddress, "ann", 3, U'\u00e9', 0},
  };
  // A failing row prints its type, text and code point in hex, since a typed tab or accented
  // letter could be hard to read in the output.
  for (const Case& c : cases)
    EXPECT_EQ(ContentRules::Validate(c.type, c.text, c.caret, c.typed), c.expected)
        << "type " << static_cast<int>(c.type) << ", text \"" << c.text << "\", typed U+" << std::hex
        << static_cast<unsigned>(c.typed);
}

TEST(ContentTypeTest, PasswordAndPinAreMasked) {
  for (ContentType t : {ContentType::Password, ContentType::Pin}) EXPECT_TRUE(ContentRules::Masked(t));
  // Types that show what was typed; an e-mail address or a name must stay readable.
  for (ContentType t : {ContentType::Standard, ContentType::Name, ContentType::EmailAddress})
    EXPECT_FALSE(ContentRules::Masked(t));
}

}  // namespace
