/*
 * Maps an exported animation document onto plain structs and answers position, scale and
 * first-frame queries by animation and part name. The Describe functions tie attribute and element
 * names to members, nesting from FLA through Animations, AnimationFLA and Part down to Frame.
 * Queries go down the same path: FindPart picks the part, and the part reads its first frame.
 * Numbers are converted at each query and not cached, so a malformed one is logged again whenever
 * it is asked for. Returned pointers refer into the document's own vectors, so they last only
 * while those stay unchanged.
 */
#include "shell/anim/animation_document.h"

#include <cerrno>
#include <cstdlib>

#include "engine/log.h"

namespace shell {
namespace {
// The exporter writes numbers in the invariant form; text that is no number
// counts as missing (logged), so one bad attribute does not break a look-up.
float Number(const Text& text, float missing, const char* what) {
  // An absent attribute and an empty one both take the fallback without a warning.
  if (!text || text->empty()) return missing;
  const char* begin = text->c_str();
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so a stale ERANGE would
  // reject a good number.
  errno = 0;
  const float v = std::strtof(begin, &end);
  // The whole text must be used up: "12" passes, while "12px" stops at the p and "abc" consumes
  // nothing. ERANGE catches values a float cannot hold, such as "1e50".
  if (end == begin || *end != '\0' || errno == ERANGE) {
    // The text is the document's: escaped, so that the warning stays one line.
    engine::Log::Warning(std::string("Animation document: ") + what + " '" + engine::Log::Value(*text, 200) +
                         "' is not a number");
    return missing;
  }
  return v;
}
}  // namespace

void LibraryLink::Describe(xml::Schema<LibraryLink>& s) {
  s.Attribute("linkname", &LibraryLink::linkName);
  s.Attribute("name", &LibraryLink::name);
  s.Attribute("transX", &LibraryLink::transX);
  s.Attribute("transY", &LibraryLink::transY);
  s.Attribute("z", &LibraryLink::z);
}

void LibraryAsset::Describe(xml::Schema<LibraryAsset>& s) {
  s.Attribute("linkname", &LibraryAsset::linkName);
  s.Attribute("type", &LibraryAsset::type);
  // The member has a trailing underscore because export is a C++ keyword; the attribute name has
  // none.
  s.Attribute("export", &LibraryAsset::export_);
  s.Attribute("classname", &LibraryAsset::classname);
  s.Attribute("src", &LibraryAsset::srcName);
  s.Attribute("width", &LibraryAsset::width);
  s.Attribute("height", &LibraryAsset::height);
  s.Attribute("value", &LibraryAsset::text);
  s.Attribute("size", &LibraryAsset::textSize);
  s.Attribute("color", &LibraryAsset::color);
  s.Elements("LibraryLink", &LibraryAsset::libraryLinks);
  // Unlike the other values, ax and ay are child elements and plain floats starting at 0, so an
  // absent one cannot be told from a zero.
  s.Element("ax", &LibraryAsset::ax);
  s.Element("ay", &LibraryAsset::ay);
}

void Library::Describe(xml::Schema<Library>& s) { s.Elements("LibraryAsset", &Library::libraryAssets); }

void Frame::Describe(xml::Schema<Frame>& s) {
  s.Attribute("index", &Frame::index);
  s.Attribute("label", &Frame::label);
  s.Attribute("x", &Frame::x);
  s.Attribute("y", &Frame::y);
  s.Attribute("scaleX", &Frame::scaleX);
  s.Attribute("scaleY", &Frame::scaleY);
  s.Attribute("skewX", &Frame::skewX);
  s.Attribute("skewY", &Frame::skewY);
  s.Attribute("tween", &Frame::tween);
  s.Attribute("control_points", &Frame::controlPoints);
  s.Attribute("rotation", &Frame::rotation);
  s.Attribute("childTarget", &Frame::childTarget);
  s.Attribute("type", &Frame::type);
  s.Attribute("frameTarget", &Frame::frameTarget);
  s.Attribute("alphaPct", &Frame::alphaPct);
  s.Attribute("blendMode", &Frame::blendMode);
}

// First means first in the document; the frame's index attribute is not consulted. An absent list
// and an empty one both give null.
const Frame* Part::GetFirstFrame() const { return frames && !frames->empty() ? &frames->front() : nullptr; }

engine::Vector2 Part::GetPosition() const {
  const Frame* f = GetFirstFrame();
  if (!f) return {};
  return {Number(f->x, 0, "x") * VIEW_SCALE, Number(f->y, 0, "y") * VIEW_SCALE};
}

engine::Vector2 Part::GetScale() const {
  const Frame* f = GetFirstFrame();
  if (!f) return {};
  // A frame without scaleX gives 1 * 2 = 2, whereas a part without frames gave 0 above.
  return {Number(f->scaleX, 1, "scaleX") * VIEW_SCALE, Number(f->scaleY, 1, "scaleY") * VIEW_SCALE};
}

void Part::Describe(xml::Schema<Part>& s) {
  s.Attribute("name", &Part::name);
  s.Elements("Frame", &Part::frames);
}

bool AnimationFLA::TryGetPart(std::string_view partName, const Part*& part) const {
  // Cleared first, so a failed search leaves null and not the caller's earlier pointer.
  part = nullptr;
  if (!parts) return false;
  for (const Part& p : *parts)
    if (p.name && *p.name == partName) {
      part = &p;
      return true;
    }
  return false;
}

void AnimationFLA::Describe(xml::Schema<AnimationFLA>& s) {
  s.Attribute("linkname", &AnimationFLA::linkname);
  s.Attribute("frameCount", &AnimationFLA::frameCount);
  s.Elements("Part", &AnimationFLA::parts);
}

const Part* Animations::FindPart(std::string_view parentName, std::string_view name) const {
  if (!animations) return nullptr;
  for (const AnimationFLA& a : *animations) {
    // Several animations may share a name, so a match lacking the part does not end the search: a
    // second "Boss" can still supply "arm".
    if (!a.linkname || *a.linkname != parentName) continue;
    const Part* part = nullptr;
    if (a.TryGetPart(name, part)) return part;
  }
  return nullptr;
}

engine::Vector2 Animations::GetPosition(std::string_view parentName, std::string_view name) const {
  const Part* p = FindPart(parentName, name);
  return p ? p->GetPosition() : engine::Vector2{};
}

engine::Vector2 Animations::GetScale(std::string_view parentName, std::string_view name) const {
  const Part* p = FindPart(parentName, name);
  return p ? p->GetScale() : engine::Vector2{};
}

const Frame* Animations::GetFirstFrame(std::string_view parentName, std::string_view name) const {
  const Part* p = FindPart(parentName, name);
  return p ? p->GetFirstFrame() : nullptr;
}

void Animations::Describe(xml::Schema<Animations>& s) { s.Elements("Animation", &Animations::animations); }

void FLA::Describe(xml::Schema<FLA>& s) {
  // The name comes from the attribute "for"; a "name" attribute is not read here.
  s.Attribute("for", &FLA::name);
  s.Attribute("fps", &FLA::fps);
  s.Attribute("stringtable", &FLA::stringTable);
  s.Element("Library", &FLA::lib);
  s.Element("Animations", &FLA::animations);
}

}  // namespace shell
