/*
 * Turns JSON text into materials and raw bytes into fonts, and holds the property maps a material
 * is read through. A material is parsed in two stages: the whole JSON is checked first, then its
 * texture paths go to the current AssetSource, and those that don't resolve are kept as paths in
 * texturePaths. Setting a texture later removes its pending path. Fonts are accepted by their
 * leading tag alone, with FromFile reading the file and passing its bytes to FromBytes. The
 * parsers and loaders report failure by a null result and a reason in `error`, and do not log.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/asset_types.h"

namespace engine {
namespace {

// Alpha starts at 1, so [1, 0, 0] gives (1, 0, 0, 1). Values are not clamped, and `out` is written
// only once every element has proved to be a number.
bool ReadColor(const nlohmann::json& j, Color* out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  float v[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    v[i] = j[i].get<float>();
  }
  *out = Color{v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace

// Drops a leading UTF-8 byte order mark, so a 5-byte file of mark plus "hi" reads as "hi". The
// stored bytes keep it.
std::string TextResource::text() const {
  if (bytes_.size() >= 3 && bytes_.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes_.substr(3);
  return bytes_;
}

// --- Material ----------------------------------------------------------------

Material::Material(std::string shader, std::string name) : Object(std::move(name)), shaderName(std::move(shader)) {}

// Keywords, render queue and texture paths are copied one by one because
// CopyPropertiesFromMaterial leaves them out. Textures are shared with the source, not duplicated.
std::shared_ptr<Material> Material::CopyOf(const Material& source) {
  auto copy = std::make_shared<Material>(source.shaderName, source.name);
  copy->CopyPropertiesFromMaterial(source);
  copy->renderQueue = source.renderQueue;
  copy->keywords_ = source.keywords_;
  copy->texturePaths = source.texturePaths;
  return copy;
}

// Replaces the three maps whole instead of merging them, so a property that only this material had
// is gone afterwards.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  floats_ = other.floats_;
  colors_ = other.colors_;
  textures_ = other.textures_;
}

// A texture set to null still counts because its key exists, while a name found only in
// texturePaths does not.
bool Material::HasProperty(std::string_view n) const {
  return floats_.count(n) || colors_.count(n) || textures_.count(n);
}

float Material::GetFloat(std::string_view n) const {
  auto it = floats_.find(n);
  return it == floats_.end() ? 0.f : it->second;
}

// A missing color is white, while GetVector, which reads the same map, returns a default Vector4
// for it.
Color Material::GetColor(std::string_view n) const {
  auto it = colors_.find(n);
  return it == colors_.end() ? Color::white() : it->second;
}

Vector4 Material::GetVector(std::string_view n) const {
  auto it = colors_.find(n);
  if (it == colors_.end()) return {};
  return {it->second.r, it->second.g, it->second.b, it->second.a};
}

// Erasing the path keeps each property in one state, either set here or still waiting under its
// path.
void Material::SetTexture(const std::string& n, std::shared_ptr<TextureBase> t) {
  texturePaths.erase(n);
  textures_[n] = std::move(t);
}

// The pointer is borrowed: the material holds the reference, so setting the property again may
// destroy the texture behind it.
TextureBase* Material::GetTexture(std::string_view n) const {
  auto it = textures_.find(n);
  if (it == textures_.end() || IsNull(it->second.get())) return nullptr;
  return it->second.get();
}

std::shared_ptr<Material> Material::FromJson(std::string name, std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
    if (error) *error = why;
    return nullptr;
  };
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  static const char* const kKeys[] = {"shader", "color",    "mainTexture", "floats",
                                      "colors", "textures", "keywords",    "renderQueue"};
  for (auto& [key, value] : j.items()) {
    (void)value;
    // Unknown keys are errors, so a misspelt key is reported instead of being silently ignored.
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) return fail("unknown key '" + key + "'");
  }
  auto material = std::make_shared<Material>("UI/Standard", std::move(name));
  if (j.contains("shader")) {
    if (!j["shader"].is_string()) return fail("\"shader\" must be a string");
    material->shaderName = j["shader"].get<std::string>();
  }
  if (j.contains("renderQueue")) {
    // A number written as 3000.0 is a float to the parser and is refused; 3000 is accepted.
    if (!j["renderQueue"].is_number_integer()) return fail("\"renderQueue\" must be an integer");
    material->renderQueue = j["renderQueue"].get<int>();
  }
  if (j.contains("floats")) {
    if (!j["floats"].is_object()) return fail("\"floats\" must be an object");
    for (auto& [k, v] : j["floats"].items()) {
      if (!v.is_number()) return fail("float property '" + k + "' must be a number");
      material->SetFloat(k, v.get<float>());
    }
  }
  if (j.contains("colors")) {
    if (!j["colors"].is_object()) return fail("\"colors\" must be an object");
    for (auto& [k, v] : j["colors"].items()) {
      Color c;
      if (!ReadColor(v, &c)) return fail("color property '" + k + "' must be [r, g, b] or [r, g, b, a]");
      material->SetColor(k, c);
    }
  }
  // Applied after "colors", so the shorthand wins when both set the same property.
  if (j.contains("color")) {
    Color c;
    if (!ReadColor(j["color"], &c)) return fail("\"color\" must be [r, g, b] or [r, g, b, a]");
    material->SetColor(c);
  }
  if (j.contains("keywords")) {
    if (!j["keywords"].is_array()) return fail("\"keywords\" must be a list of strings");
    for (auto& k : j["keywords"]) {
      if (!k.is_string()) return fail("\"keywords\" must be a list of strings");
      material->EnableKeyword(k.get<std::string>());
    }
  }
  // Paths are only collected here, so malformed JSON fails before any texture is loaded.
  // "mainTexture" comes last and replaces a "_Texture" entry from "textures".
  std::map<std::string, std::string> paths;
  if (j.contains("textures")) {
    if (!j["textures"].is_object()) return fail("\"textures\" must be an object");
    for (auto& [k, v] : j["textures"].items()) {
      if (!v.is_string()) return fail("texture property '" + k + "' must be a path");
      paths[k] = v.get<std::string>();
    }
  }
  if (j.contains("mainTexture")) {
    if (!j["mainTexture"].is_string()) return fail("\"mainTexture\" must be a path");
    paths["_Texture"] = j["mainTexture"].get<std::string>();
  }
  AssetSource* source = AssetSource::Current();
  for (auto& [property, path] : paths) {
    std::shared_ptr<TextureBase> texture;
    // A texture that can't be loaded does not fail the material. Its path, even an empty one, is
    // recorded so that it can be resolved later.
    if (source && !path.empty()) texture = std::dynamic_pointer_cast<TextureBase>(source->LoadAsset(path, "Texture"));
    if (texture) material->SetTexture(property, std::move(texture));
    else material->texturePaths[property] = path;
  }
  return material;
}

// --- Font ----------------------------------------------------------------------

Font::Font(std::string name, std::string data, std::string sourcePath)
    : Object(std::move(name)), data_(std::move(data)), sourcePath_(std::move(sourcePath)) {}

// Checks the first four bytes only, so a damaged font with a good tag still passes. The tag length
// is given explicitly because the first tag holds zero bytes, at which a C string comparison would
// stop.
std::shared_ptr<Font> Font::FromBytes(std::string name, std::string bytes, std::string* error) {
  static const char* const kTags[] = {"\x00\x01\x00\x00", "OTTO", "true", "ttcf", "typ1"};
  bool known = false;
  if (bytes.size() >= 12)
    for (const char* tag : kTags)
      if (bytes.compare(0, 4, tag, 4) == 0) known = true;
  if (!known) {
    if (error) *error = "Font '" + name + "': not a TrueType or OpenType font file";
    return nullptr;
  }
  return std::make_shared<Font>(std::move(name), std::move(bytes));
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Font '" + path + "': cannot open the file";
    return nullptr;
  }
  std::ostringstream out;
  out << in.rdbuf();
  // The font is named after the file without folder or extension: "fonts/title.ttf" becomes
  // "title".
  std::string name = std::filesystem::path(path).stem().string();
  std::string why;
  auto font = FromBytes(name, std::move(out).str(), &why);
  if (!font) {
    if (error) *error = "Font '" + path + "': not a TrueType or OpenType font file";
    return nullptr;
  }
  font->sourcePath_ = path;
  return font;
}

}  // namespace engine
