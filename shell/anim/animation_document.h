#pragma once
// The document an animation authoring tool exports: a library of symbols and
// named animations whose parts carry key frames. Members stay text, as the
// document has them; only the look-ups convert numbers.
//
//   std::optional<FLA> doc;
//   if (XmlTools::TryLoadXml("boss.xml", doc)) Vector2 p = doc->animations->GetPosition("Boss", "arm");
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "shell/common/xml_tools.h"

namespace shell {

using Text = std::optional<std::string>;

struct LibraryLink {
  Text linkName, name, transX, transY, z;
  static void Describe(xml::Schema<LibraryLink>& s);
};

struct LibraryAsset {
  Text linkName, type, export_, classname, srcName, width, height, text, textSize, color;
  std::optional<std::vector<LibraryLink>> libraryLinks;
  float ax = 0, ay = 0;
  static void Describe(xml::Schema<LibraryAsset>& s);
};

struct Library {
  std::optional<std::vector<LibraryAsset>> libraryAssets;
  static void Describe(xml::Schema<Library>& s);
};

struct Frame {
  Text index, label, x, y, scaleX, scaleY, skewX, skewY, tween, controlPoints, rotation, childTarget, type, frameTarget,
      alphaPct, blendMode;
  static void Describe(xml::Schema<Frame>& s);
};

struct Part {
  static constexpr int VIEW_SCALE = 2;
  Text name;
  std::optional<std::vector<Frame>> frames;

  // The first key frame's x, y (missing: 0) times VIEW_SCALE; (0, 0) without frames.
  engine::Vector2 GetPosition() const;
  // The first key frame's scaleX, scaleY (missing: 1) times VIEW_SCALE; (0, 0) without frames.
  engine::Vector2 GetScale() const;
  const Frame* GetFirstFrame() const;
  static void Describe(xml::Schema<Part>& s);
};

struct AnimationFLA {
  Text linkname, frameCount;
  std::optional<std::vector<Part>> parts;
  // The first part of that name, in document order.
  bool TryGetPart(std::string_view partName, const Part*& part) const;
  static void Describe(xml::Schema<AnimationFLA>& s);
};

struct Animations {
  std::optional<std::vector<AnimationFLA>> animations;
  // The first animation named `parentName` that has the part answers;
  // (0, 0) or null when none has it.
  engine::Vector2 GetPosition(std::string_view parentName, std::string_view name) const;
  engine::Vector2 GetScale(std::string_view parentName, std::string_view name) const;
  const Frame* GetFirstFrame(std::string_view parentName, std::string_view name) const;
  static void Describe(xml::Schema<Animations>& s);

 private:
  const Part* FindPart(std::string_view parentName, std::string_view name) const;
};

struct FLA {
  static constexpr const char* kXmlRoot = "FLA";
  Text name, fps, stringTable;
  std::optional<Library> lib;
  std::optional<Animations> animations;
  static void Describe(xml::Schema<FLA>& s);
};

}  // namespace shell
