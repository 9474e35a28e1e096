#pragma once
// Asset kinds and the registry that makes them from file bytes.
//
// A type name ("Texture", "Sprite", "AudioClip", "TextResource", "Material",
// "Font", "AssetBundleManifest"; "SceneObject" once object templates register)
// maps to the file extensions it is read from and a factory. Bundles and the
// built-in resources pick the factory by the type asked for; a factory
// reports what it gets wrong as an error string and never throws to callers.
//
// Built-in formats:
// - Texture: PNG or JPEG. Pixels are RGBA32, rows bottom-up like the
//   engine: (0, 0) is the bottom-left pixel, row y starts at y*width*4.
// - Sprite: the same image files. An optional side file next to the image,
//   named image file + ".sprite" ("ui/btn.png.sprite"), is JSON with optional
//   keys (pixels; y from the bottom; defaults in brackets):
//     {"rect": [x, y, width, height]      (the whole texture),
//      "pivot": [x, y]                    (normalized, [0.5, 0.5]),
//      "pixelsPerUnit": 100,
//      "border": [left, bottom, right, top] ([0, 0, 0, 0])}
// - AudioClip: RIFF WAVE, PCM 8/16/24/32-bit integer or 32-bit float, any
//   channel count; or Ogg Vorbis (.ogg, engine/assets/audio_decoder.h);
//   samples kept as floats in -1..1.
// - TextResource: .txt .json .xml .bytes .csv .lua .html .htm .yaml .yml .fnt .md
// - Material: ".mat", JSON (all keys optional):
//     {"shader": "UI/Standard", "color": [r, g, b, a], "mainTexture": "path",
//      "floats": {"_Name": 1.0}, "colors": {"_Name": [r, g, b, a]},
//      "textures": {"_Name": "path"}, "keywords": ["K"], "renderQueue": 3000}
//   Texture paths name assets of the same bundle, or built-in resource paths.
// - Font: TrueType/OpenType files (.ttf .otf .ttc), kept as bytes; or a
//   ".font" file, JSON, that names a font installed on the system instead
//   of carrying one (font files stay out of packages):
//     {"file": "dejavu/DejaVuSans.ttf",     below /usr/share/fonts/truetype/
//      "material": "Font/Arial Material"}   optional, the font's material
//   or, in place of "file", {"family": "Noto Sans CJK JP"}: the regular face
//   of an installed family, found through fontconfig.
//   The font takes the asset's name ("Arial@en"), not the file's.
// - AnimationClip: ".anim", JSON; registered by the UI layer
//   (RegisterUiComponents), format in engine/ui/animation/animation_clip.h.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

using AssetFactory =
    std::function<std::shared_ptr<Object>(const std::string& name, const std::string& bytes, std::string* error)>;

// Registers (or replaces) an asset type. Extensions are matched
// case-insensitively and written with the dot (".png").
void RegisterAssetType(const std::string& typeName, std::vector<std::string> extensions, AssetFactory factory);
// Makes an asset of `typeName` named `name` from file bytes; null and an
// error on an unknown type or bad data.
std::shared_ptr<Object> CreateAsset(std::string_view typeName, const std::string& name, const std::string& bytes,
                                    std::string* error);
// The extensions registered for a type (null when unknown).
const std::vector<std::string>* AssetExtensions(std::string_view typeName);
// True when `typeName` is registered and reads files with the extension of `fileName`.
bool AssetTypeReadsFile(std::string_view typeName, std::string_view fileName);
// The first registered type reading `fileName`'s extension ("" when none).
std::string DefaultAssetTypeForFile(std::string_view fileName);
// The asset name of a file: its last path segment without the extension.
std::string AssetNameFromFile(std::string_view fileName);

// While a factory runs on behalf of a bundle or the built-in resources, the
// place it reads from: templates and materials resolve the assets they name
// through it, and a sprite finds its texture and side file.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // Another asset of the same source (bundle asset name or resource path).
  virtual std::shared_ptr<Object> LoadAsset(std::string_view name, std::string_view typeName) = 0;
  // The file being made, as another type (shared with other loads of it).
  virtual std::shared_ptr<Object> LoadThisAs(std::string_view typeName) = 0;
  // The file being made + "." + extension, when the source has it.
  virtual std::optional<std::string> ReadSideFile(std::string_view extension) = 0;
  // Innermost source of the running factory on this thread (null outside one).
  static AssetSource* Current();

  // Makes `source` current for the lifetime of the scope.
  class Scope {
   public:
    explicit Scope(AssetSource* source);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    AssetSource* previous_;
  };
};

// Anything a material or a raw image can show.
class TextureBase : public Object {
  APPCRADLE_OBJECT(TextureBase, Object)
 public:
  using Object::Object;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

class Texture : public TextureBase {
  APPCRADLE_OBJECT(Texture, TextureBase)
 public:
  // Pixels start transparent black.
  Texture(int width, int height, std::string name = {});

  int width() const override { return width_; }
  int height() const override { return height_; }
  std::vector<uint8_t>& pixels() {  // width*height*4, rows bottom-up
    Touch();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Moves on whenever the pixels may change (the writable pixels(), any
  // setter, a load); never the same for two textures, so a renderer's copy
  // of a texture is current exactly when it was made at this revision.
  uint64_t revision() const { return revision_; }

  // Replaces size and pixels with the decoded PNG/JPEG. On undecodable data
  // the texture stays as it was: false, and the first form logs an error.
  bool LoadImage(std::string_view pngOrJpegBytes);
  bool LoadImage(std::string_view pngOrJpegBytes, std::string* error);
  static std::shared_ptr<Texture> FromImage(std::string name, std::string_view bytes, std::string* error);

  // Coordinates outside the texture are clamped to its edge; an empty texture reads clear.
  Rgba8 GetPixel(int x, int y) const;
  // Outside the texture: ignored.
  void SetPixel(int x, int y, Rgba8 c);
  std::vector<Rgba8> GetPixels32() const;
  // False (nothing changed) unless colors has width*height entries.
  bool SetPixels32(const std::vector<Rgba8>& colors);
  // New size, pixels cleared. False on a negative or too large size.
  bool Reinitialize(int width, int height);
  void Apply() {}  // nothing to upload without a renderer

  std::string EncodeToPNG() const;
  std::string EncodeToJPG(int quality = 75) const;

  static constexpr int kMaxSize = 16384;

 private:
  bool Decode(std::string_view bytes, std::string* error);
  void Touch();
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t revision_ = 0;
};

// The optional side file of an image loaded as a sprite (format above).
struct SpriteSettings {
  std::optional<Rect> rect;  // whole texture when absent
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  Vector4 border{};  // left, bottom, right, top
  static std::optional<SpriteSettings> Parse(std::string_view json, std::string* error);
};

class Sprite : public Object {
  APPCRADLE_OBJECT(Sprite, Object)
 public:
  // `rect` in texture pixels (y from the bottom), `pivot` normalized within
  // it. Null (and an error log) when there is no texture or the rect leaves it.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100, Vector4 border = {});
  // Same checks, reported through `error` instead of the log.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const SpriteSettings& settings,
                                        std::string* error);

  Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border);

  Texture* texture() const { return IsNull(texture_.get()) ? nullptr : texture_.get(); }
  const std::shared_ptr<Texture>& textureShared() const { return texture_; }

  Rect rect;
  Vector2 pivot;  // normalized
  float pixelsPerUnit;
  Vector4 border;  // left, bottom, right, top, in pixels

  Vector2 pivotPixels() const { return {pivot.x * rect.width, pivot.y * rect.height}; }
  // Size in world units.
  Vector2 size() const {
    return pixelsPerUnit > 0 ? Vector2{rect.width / pixelsPerUnit, rect.height / pixelsPerUnit} : Vector2{};
  }

 private:
  std::shared_ptr<Texture> texture_;
};

class AudioClip : public Object {
  APPCRADLE_OBJECT(AudioClip, Object)
 public:
  AudioClip(std::string name, int lengthSamples, int channels, int frequency);
  // Silent clip; null for a non-positive channel count or frequency or a negative length.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);
  // Null and an error naming the clip and what is wrong on bad data.
  static std::shared_ptr<AudioClip> FromWav(std::string_view bytes, std::string name, std::string* error);

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int samples() const { return samples_; }  // per channel
  float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0.f; }

  // Interleaved samples, channels() per frame.
  const std::vector<float>& data() const { return data_; }
  // Copies from frame `offsetSamples` on; false when out of range.
  bool GetData(std::span<float> out, int offsetSamples) const;
  bool SetData(std::span<const float> in, int offsetSamples);

  // A RIFF WAVE file: 8 or 16-bit PCM, or 32-bit float.
  std::string EncodeToWav(int bitsPerSample = 16) const;

 private:
  int channels_, frequency_, samples_;
  std::vector<float> data_;
};

class TextResource : public Object {
  APPCRADLE_OBJECT(TextResource, Object)
 public:
  TextResource(std::string name, std::string bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}
  // The bytes as text, without a leading UTF-8 byte-order mark.
  std::string text() const;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class Material : public Object {
  APPCRADLE_OBJECT(Material, Object)
 public:
  explicit Material(std::string shaderName = "UI/Standard", std::string name = {});
  // A copy of `source` (shader, properties, textures, keywords).
  static std::shared_ptr<Material> CopyOf(const Material& source);
  // Textures are resolved through AssetSource::Current() when one is running;
  // unresolved paths stay in texturePaths.
  static std::shared_ptr<Material> FromJson(std::string name, std::string_view json, std::string* error);

  std::string shaderName;
  int renderQueue = -1;  // -1: the shader's

  Color color() const { return GetColor("_Color"); }
  void SetColor(Color c) { SetColor("_Color", c); }
  TextureBase* mainTexture() const { return GetTexture("_Texture"); }

  bool HasProperty(std::string_view name) const;
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(std::string_view name) const;  // 0 when unset
  void SetInt(const std::string& name, int v) { floats_[name] = static_cast<float>(v); }
  int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
  void SetColor(const std::string& name, Color c) { colors_[name] = c; }
  Color GetColor(std::string_view name) const;  // white when unset
  Vector4 GetVector(std::string_view name) const;
  void SetTexture(const std::string& name, std::shared_ptr<TextureBase> t);
  TextureBase* GetTexture(std::string_view name) const;  // null when unset or destroyed
  void CopyPropertiesFromMaterial(const Material& other);

  void EnableKeyword(const std::string& k) { keywords_.insert(k); }
  bool IsKeywordEnabled(std::string_view k) const { return keywords_.count(std::string(k)) > 0; }

  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, std::shared_ptr<TextureBase>, std::less<>>& textures() const { return textures_; }
  // Texture properties named in the file whose asset was not found.
  std::map<std::string, std::string> texturePaths;

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, std::shared_ptr<TextureBase>, std::less<>> textures_;
  std::set<std::string, std::less<>> keywords_;
};

class Font : public Object {
  APPCRADLE_OBJECT(Font, Object)
 public:
  Font(std::string name, std::string data, std::string sourcePath = {});
  // Null and an error when the bytes are not a TrueType/OpenType file.
  static std::shared_ptr<Font> FromBytes(std::string name, std::string bytes, std::string* error);
  // Named after the file (without extension).
  static std::shared_ptr<Font> FromFile(const std::string& path, std::string* error);
  // A ".font" reference (see the top of the file); the material is loaded
  // through AssetSource::Current(). Null and the reason in `error`.
  static std::shared_ptr<Font> FromReference(std::string name, const std::string& json, std::string* error);
  // Where referenced font files live.
  static constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/";

  // The font file; stays at the same address for the font's lifetime, so
  // FreeType may read it in place.
  const std::string& data() const { return data_; }
  const std::string& sourcePath() const { return sourcePath_; }
  // The face inside a font collection (.ttc); 0 for a single font.
  int faceIndex() const { return faceIndex_; }
  std::shared_ptr<Material> material;  // set by text toolkits; none by default

 private:
  std::string data_;
  std::string sourcePath_;
  int faceIndex_ = 0;
};

}  // namespace engine
