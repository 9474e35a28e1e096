/*
 * Maps asset type names and file extensions to factories, and turns raw bytes into assets through
 * them. The registry is built with the built-in types on first use and guarded by one mutex;
 * CreateAsset copies the factory under the lock but runs it after release, so a factory may use
 * the registry itself. A factory that needs more than its bytes, as Sprite does, asks the thread's
 * current AssetSource, which a Scope sets around the load.
 */
#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/ascii.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/audio_decoder.h"

namespace engine {
namespace {

std::string Lower(std::string_view s) { return ToLowerAscii(s); }

// Returns the lower-cased extension with its dot: "ui/Icon.PNG" gives ".png", "a.tar.gz" gives
// ".gz". A dot in a folder name does not count, and a leading dot is part of the name, so
// ".hidden" has none.
std::string ExtensionOf(std::string_view fileName) {
  size_t slash = fileName.rfind('/');
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return Lower(base.substr(dot));
}

struct TypeEntry {
  std::string name;
  std::vector<std::string> extensions;
  AssetFactory factory;
};

// Find compares names exactly, case included, and takes no lock: callers hold `mutex`, except
// while the registry is being built.
struct Registry {
  std::mutex mutex;
  std::deque<TypeEntry> types;  // registration order decides default types; stable addresses
  TypeEntry* Find(std::string_view name) {
    for (auto& t : types)
      if (t.name == name) return &t;
    return nullptr;
  }
};

void RegisterBuiltIns(Registry& r);

Registry& GetRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry();  // never destroyed: factories may run during static shut-down
    // Fills the registry directly: RegisterAssetType would call GetRegistry again while this
    // static is still being initialized.
    RegisterBuiltIns(*r);
    return r;
  }();
  return *registry;
}

// Registering a known name swaps its extensions and factory but keeps its position, and with it
// its priority as default type. Extensions are lowered here because ExtensionOf returns them so.
void Add(Registry& r, std::string name, std::vector<std::string> extensions, AssetFactory factory) {
  for (auto& e : extensions) e = Lower(e);
  if (auto* t = r.Find(name)) {
    t->extensions = std::move(extensions);
    t->factory = std::move(factory);
    return;
  }
  r.types.push_back({std::move(name), std::move(extensions), std::move(factory)});
}

// Order matters: Texture, Sprite and TextureBase share the image extensions, and Texture comes
// first so that it is the default for them.
void RegisterBuiltIns(Registry& r) {
  Add(r, "Texture", {".png", ".jpg", ".jpeg"},
      [](const std::string& name, const std::string& bytes, std::string* error) {
        return std::static_pointer_cast<Object>(Texture::FromImage(name, bytes, error));
      });
  Add(r, "Sprite", {".png", ".jpg", ".jpeg"},
      [](const std::string& name, const std::string& bytes, std::string* error) {
        std::shared_ptr<Texture> texture;
        std::optional<std::string> side;
        if (auto* source = AssetSource::Current()) {
          // Share the texture with loads of the same file as Texture.
          texture = std::dynamic_pointer_cast<Texture>(source->LoadThisAs(Texture::kTypeName));
          side = source->ReadSideFile("sprite");
        }
        // Reached without a texture when there is no source or it could not supply one; decoding
        // the bytes directly then also fills `error` on failure.
        if (!texture) texture = Texture::FromImage(name, bytes, error);
        if (!texture) return std::shared_ptr<Object>();
        SpriteSettings settings;
        // No side file means default settings, but one that does not parse fails the sprite
        // instead of falling back to them.
        if (side) {
          std::string why;
          auto parsed = SpriteSettings::Parse(*side, &why);
          if (!parsed) {
            if (error) *error = "bad .sprite side file: " + why;
            return std::shared_ptr<Object>();
          }
          settings = *parsed;
        }
        auto sprite = Sprite::Create(texture, settings, error);
        if (sprite) sprite->name = name;
        return std::static_pointer_cast<Object>(sprite);
      });
  // Fields that show any texture (a raw image's) read image files as a
  // Texture, shared with loads of the same file as Texture.
  Add(r, "TextureBase", {".png", ".jpg", ".jpeg"},
      [](const std::string& name, const std::string& bytes, std::string* error) {
        if (auto* source = AssetSource::Current())
          if (auto texture = source->LoadThisAs(Texture::kTypeName)) return texture;
        return std::static_pointer_cast<Object>(Texture::FromImage(name, bytes, error));
      });
  Add(r, "TextResource",
      {".txt", ".json", ".xml", ".bytes", ".csv", ".lua", ".html", ".htm", ".yaml", ".yml", ".fnt", ".md"},
      [](const std::string& name, const std::string& bytes, std::string*) {
        return std::static_pointer_cast<Object>(std::make_shared<TextResource>(name, bytes));
      });
  Add(r, "AudioClip", {".wav", ".ogg"}, [](const std::string& name, const std::string& bytes, std::string* error) {
    return std::static_pointer_cast<Object>(DecodeAudioClip(bytes, name, error));
  });
  Add(r, "Material", {".mat"}, [](const std::string& name, const std::string& bytes, std::string* error) {
    return std::static_pointer_cast<Object>(Material::FromJson(name, bytes, error));
  });
  Add(r, "Font", {".ttf", ".otf", ".ttc", ".font"},
      [](const std::string& name, const std::string& bytes, std::string* error) {
        // Font files start with a binary tag; a reference is a JSON object.
        const size_t first = bytes.find_first_not_of(" \t\r\n");
        // Leading whitespace is skipped, so an indented JSON reference is still recognized. Empty
        // or blank bytes go to FromBytes.
        if (first != std::string::npos && bytes[first] == '{')
          return std::static_pointer_cast<Object>(Font::FromReference(name, bytes, error));
        return std::static_pointer_cast<Object>(Font::FromBytes(name, bytes, error));
      });
  Add(r, "AssetBundleManifest", {".manifest"},
      [](const std::string& name, const std::string& bytes, std::string* error) {
        return std::static_pointer_cast<Object>(AssetBundleManifest::FromJson(name, bytes, error));
      });
}

// Separate for each thread and null outside a Scope, so loads on different threads do not see each
// other's source. It does not own the source.
thread_local AssetSource* t_currentSource = nullptr;

}  // namespace

void RegisterAssetType(const std::string& typeName, std::vector<std::string> extensions, AssetFactory factory) {
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  Add(r, typeName, std::move(extensions), std::move(factory));
}

// Looks up the factory, runs it and checks what it made. Failures, exceptions included, come back
// as null with a reason in `error`; on success `error` is left untouched.
std::shared_ptr<Object> CreateAsset(std::string_view typeName, const std::string& name, const std::string& bytes,
                                    std::string* error) {
  AssetFactory factory;
  {
    auto& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    if (auto* t = r.Find(typeName)) factory = t->factory;
  }
  std::string why;
  if (!factory) {
    if (error) *error = "unknown asset type '" + std::string(typeName) + "'";
    return nullptr;
  }
  std::shared_ptr<Object> asset;
  try {
    asset = factory(name, bytes, &why);
  } catch (const std::exception& e) {
    asset = nullptr;
    why = e.what();
  } catch (...) {
    asset = nullptr;
    why = "unknown failure";
  }
  // Asks IsA rather than comparing names, because a factory may return a more specific type: the
  // one for "TextureBase" makes a Texture.
  if (asset && !asset->IsA(typeName)) {
    why = "the factory made a " + std::string(asset->GetTypeName());
    asset = nullptr;
  }
  if (!asset && error) {
    if (why.empty()) why = "cannot be made";
    // Some factories name the asset themselves: said once is enough.
    const std::string prefix = std::string(typeName) + " '" + name + "': ";
    *error = why.rfind(prefix, 0) == 0 ? why : prefix + why;
  }
  return asset;
}

const std::vector<std::string>* AssetExtensions(std::string_view typeName) {
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto* t = r.Find(typeName);
  return t ? &t->extensions : nullptr;
}

// Tests one given type, not the default: "a.png" is true for Sprite too, although
// DefaultAssetTypeForFile answers Texture.
bool AssetTypeReadsFile(std::string_view typeName, std::string_view fileName) {
  std::string ext = ExtensionOf(fileName);
  if (ext.empty()) return false;
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto* t = r.Find(typeName);
  return t && std::find(t->extensions.begin(), t->extensions.end(), ext) != t->extensions.end();
}

// The first registered type with the extension wins, so a new type added later for ".png" does not
// displace Texture. An empty result tells AssetBundleWriter::AddFile to store a plain file.
std::string DefaultAssetTypeForFile(std::string_view fileName) {
  std::string ext = ExtensionOf(fileName);
  if (ext.empty()) return {};
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  for (auto& t : r.types)
    if (std::find(t.extensions.begin(), t.extensions.end(), ext) != t.extensions.end()) return t.name;
  return {};
}

// Drops folders and the last extension but keeps the case: "ui/Icon.v2.png" gives "Icon.v2", and
// ".hidden" stays whole.
std::string AssetNameFromFile(std::string_view fileName) {
  size_t slash = fileName.rfind('/');
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  return std::string(base);
}

AssetSource* AssetSource::Current() { return t_currentSource; }

// Scopes nest: each remembers the source before it and puts it back, so a load within a load
// returns to the outer source. They must end in reverse order, on the thread that opened them.
AssetSource::Scope::Scope(AssetSource* source) : previous_(t_currentSource) { t_currentSource = source; }
AssetSource::Scope::~Scope() { t_currentSource = previous_; }

}  // namespace engine
