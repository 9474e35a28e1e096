// ".font" files: a name for a font installed on the system.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/asset_types.h"
#include "engine/assets/system_fonts.h"

namespace engine {
namespace {

// A relative path that stays inside the font folder.
bool StaysInside(const std::string& file) {
  // Both characters are refused because later steps read them differently. A zero byte would cut
  // the name short once it reaches the system's file call, and on POSIX a backslash does not
  // separate path parts, so the loop below would see "a\..\b" as one part.
  if (file.empty() || file.find('\0') != std::string::npos || file.find('\\') != std::string::npos) return false;
  const std::filesystem::path p(file);
  if (p.is_absolute() || p.has_root_name()) return false;
  // Comparing whole parts lets "a..b.ttf" through but refuses "x/../y.ttf", even though that path
  // would end up inside the folder.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

std::shared_ptr<Font> Font::FromReference(std::string name, const std::string& json, std::string* error) {
  // The asset registry names the font in front of the reason.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::shared_ptr<Font>();
  };
  // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("a .font file is a JSON object {\"file\": ...}");
  for (auto& [key, value] : j.items())
    if (key != "file" && key != "family" && key != "material")
      return fail("unknown key '" + key + "' (a .font has \"file\" or \"family\", and \"material\")");
  auto file = j.find("file");
  auto family = j.find("family");
  // The two "absent" flags are equal when both keys are there and when neither is, so exactly one
  // gets past this line.
  if ((file == j.end()) == (family == j.end())) return fail("a .font names either a \"file\" or a \"family\"");
  std::string path;
  int faceIndex = 0;
  if (family != j.end()) {
    if (!family->is_string() || family->get<std::string>().empty()) return fail("\"family\" must name a font family");
    std::string why;
    auto found = SystemFonts::FindFamily(family->get<std::string>(), "", &why);
    if (!found) return fail(why);
    path = found->path;
    // The index picks the face when the matched file is a collection; a "file" reference keeps
    // face 0.
    faceIndex = found->index;
  } else {
    if (!file->is_string()) return fail("\"file\" must name a font file");
    const std::string relative = file->get<std::string>();
    if (!StaysInside(relative)) return fail("\"file\" '" + relative + "' must be a path inside " + kSystemFontFolder);
    path = kSystemFontFolder + relative;
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string why;
  auto font = FromBytes(name, std::move(bytes).str(), &why);
  if (!font) return fail(path + " is not a TrueType or OpenType font file");
  // FromBytes sees only the bytes, so the origin and face are filled in here.
  font->sourcePath_ = path;
  font->faceIndex_ = faceIndex;

  if (auto m = j.find("material"); m != j.end()) {
    if (!m->is_string()) return fail("\"material\" must name a material");
    const std::string materialPath = m->get<std::string>();
    AssetSource* source = AssetSource::Current();
    // No asset source, a missing asset and an asset of another type all end as null and fail the
    // font. Material::FromJson is more lenient and keeps an unresolved texture as a path.
    auto material = source ? std::dynamic_pointer_cast<Material>(source->LoadAsset(materialPath, "Material")) : nullptr;
    if (!material) return fail("no material '" + materialPath + "'");
    font->material = std::move(material);
  }
  return font;
}

}  // namespace engine
