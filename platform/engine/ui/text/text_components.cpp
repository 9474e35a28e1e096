/*
 * Describes the two text components to the component registry: the names of their enums, then the
 * getters, setters and methods reachable by name. Everything happens in one function, with the
 * enums defined ahead of the components whose properties use them. Small lambdas stand between
 * registry and classes where a signature needs adapting: for getters that are not const, for link
 * lookups by index and for a point given as two numbers.
 */
#include "engine/ui/text/text_components.h"

#include <string>
#include <string_view>

#include "engine/assets/asset_types.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/camera.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/text/rich_text_label.h"
#include "engine/ui/text/text.h"

namespace engine {

// The preferred sizes are registered without a setter. Their getters are handed a const Text, but
// measuring fills a layout kept in the object, hence the const_cast. SetText is virtual, so the
// property and the method both reach the override of a derived text.
void RegisterTextComponents() {
  // Listed row by row from the top, left to right, which is the order TextAnchorPivot() takes the
  // values to be in.
  DefineEnum<TextAlign>("TextAlign", {{"UpperLeft", TextAlign::UpperLeft},
                                      {"UpperCenter", TextAlign::UpperCenter},
                                      {"UpperRight", TextAlign::UpperRight},
                                      {"MiddleLeft", TextAlign::MiddleLeft},
                                      {"MiddleCenter", TextAlign::MiddleCenter},
                                      {"MiddleRight", TextAlign::MiddleRight},
                                      {"LowerLeft", TextAlign::LowerLeft},
                                      {"LowerCenter", TextAlign::LowerCenter},
                                      {"LowerRight", TextAlign::LowerRight}});
  DefineEnum<FontStyle>("FontStyle", {{"Normal", FontStyle::Normal},
                                      {"Bold", FontStyle::Bold},
                                      {"Italic", FontStyle::Italic},
                                      {"BoldAndItalic", FontStyle::BoldAndItalic}});
  DefineEnum<HorizontalWrapMode>("HorizontalWrapMode",
                                 {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
  DefineEnum<VerticalWrapMode>("VerticalWrapMode",
                               {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});

  // Settings before the text, so that a loaded text is laid out once.
  RegisterComponent<Text, Graphic>()
      .Property("font", &Text::font, &Text::SetFont)
      .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
      .Property("fontStyle", &Text::fontStyle, &Text::SetFontStyle)
      .Property("alignment", &Text::alignment, &Text::SetAlignment)
      .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
      .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
      .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow)
      .Property("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow)
      .Property("bestFit", &Text::bestFit, &Text::SetBestFit)
      .Property("bestFitMinSize", &Text::bestFitMinSize, &Text::SetBestFitMinSize)
      .Property("bestFitMaxSize", &Text::bestFitMaxSize, &Text::SetBestFitMaxSize)
      .Property("text", &Text::text, &Text::SetText)
      .ScriptProperty("preferredWidth", [](const Text& t) { return const_cast<Text&>(t).preferredWidth(); })
      .ScriptProperty("preferredHeight", [](const Text& t) { return const_cast<Text&>(t).preferredHeight(); })
      .Method("SetText", [](Text& t, const std::string& s) { t.SetText(s); })
      .GlobalEnum<TextAlign>()
      .GlobalEnum<FontStyle>()
      .GlobalEnum<HorizontalWrapMode>()
      .GlobalEnum<VerticalWrapMode>();

  // As with Text, the text comes after the settings. Font style, rich text and best fit are not
  // offered here, and the enums are already attached by Text above.
  RegisterComponent<RichTextLabel, Graphic>()
      .Property("font", &RichTextLabel::font, &RichTextLabel::SetFont)
      .Property("fontSize", &RichTextLabel::fontSize, &RichTextLabel::SetFontSize)
      .Property("alignment", &RichTextLabel::alignment, &RichTextLabel::SetAlignment)
      .Property("lineSpacing", &RichTextLabel::lineSpacing, &RichTextLabel::SetLineSpacing)
      .Property("horizontalOverflow", &RichTextLabel::horizontalOverflow, &RichTextLabel::SetHorizontalOverflow)
      .Property("verticalOverflow", &RichTextLabel::verticalOverflow, &RichTextLabel::SetVerticalOverflow)
      .Property("text", &RichTextLabel::text, &RichTextLabel::SetText)
      .ScriptProperty("linkCount", [](const RichTextLabel& l) { return const_cast<RichTextLabel&>(l).linkCount(); })
      .Method("SetText", [](RichTextLabel& l, const std::string& s) { l.SetText(s); })
      // 0-based like the hit test; nil outside the list.
      .Method("GetLinkID",
              [](RichTextLabel& l, int index) -> std::optional<std::string> {
                const auto& links = l.linkInfo();
                // Compared as int before the cast: -1 would otherwise turn into a huge unsigned
                // index. With two links, 0 and 1 pass, while -1 and 2 give nil.
                if (index < 0 || index >= static_cast<int>(links.size())) return std::nullopt;
                // The result owns its string, so it stays good when the label is laid out again
                // with other links.
                return links[static_cast<size_t>(index)].id;
              })
      .Method("GetLinkText",
              [](RichTextLabel& l, int index) -> std::optional<std::string> {
                const auto& links = l.linkInfo();
                // Same range as GetLinkID, so one index serves both calls while the text stays the
                // same.
                if (index < 0 || index >= static_cast<int>(links.size())) return std::nullopt;
                return links[static_cast<size_t>(index)].text;
              })
      .Method("FindIntersectingLink", [](RichTextLabel& l, float x, float y, Camera* camera) {
        // Scripts pass two numbers; the point's z is always 0.
        return l.FindIntersectingLink({x, y, 0}, camera);
      });
}

}  // namespace engine
