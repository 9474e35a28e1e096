#include "engine/assets/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace engine {

namespace {

// The configuration loads once; fontconfig is used from the main thread,
// the lock only guards the first use by tests running loaders elsewhere.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

// The fallback lists, per language; kept for the process.
std::map<std::string, std::vector<SystemFont>>& Lists() {
  static auto* lists = new std::map<std::string, std::vector<SystemFont>>();
  return *lists;
}

FcConfig* Config() {
  static FcConfig* config = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    // fontconfig keeps what it loaded in its own globals; handing it all
    // back at exit (the character sets held first) leaves a leak checker
    // nothing to report. The lists stay, covering nothing.
    if (c)
      std::atexit([] {
        for (auto& [language, fonts] : Lists())
          for (SystemFont& f : fonts) f.charset.reset();
        FcConfigDestroy(Config());
        FcFini();
      });
    return c;
  }();
  return config;
}

std::string GetString(FcPattern* p, const char* object) {
  FcChar8* value = nullptr;
  return FcPatternGetString(p, object, 0, &value) == FcResultMatch && value ? reinterpret_cast<const char*>(value)
                                                                            : std::string();
}

SystemFont FromPattern(FcPattern* p) {
  SystemFont f;
  f.path = GetString(p, FC_FILE);
  f.family = GetString(p, FC_FAMILY);
  int index = 0;
  if (FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &charset) == FcResultMatch && charset)
    f.charset = std::shared_ptr<const void>(
        FcCharSetCopy(charset), [](const void* c) { FcCharSetDestroy(static_cast<FcCharSet*>(const_cast<void*>(c))); });
  return f;
}

// A pattern for the regular face of `family` in `language`, defaults filled.
FcPattern* RegularPattern(const std::string& family, const std::string& language) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!language.empty()) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcPatternAddLangSet(p, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config(), p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

}  // namespace

bool SystemFont::Covers(char32_t codepoint) const {
  return charset && FcCharSetHasChar(static_cast<const FcCharSet*>(charset.get()), codepoint);
}

namespace SystemFonts {

std::optional<SystemFont> FindFamily(const std::string& family, const std::string& language, std::string* error) {
  std::lock_guard lock(Lock());
  if (!Config()) {
    if (error) *error = "fontconfig cannot load its configuration";
    return std::nullopt;
  }
  FcPattern* p = RegularPattern(family, language);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(Config(), p, &result);
  FcPatternDestroy(p);
  std::optional<SystemFont> found;
  if (match) {
    // fontconfig always finds something; only the family asked for counts.
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) {
        found = FromPattern(match);
        break;
      }
    FcPatternDestroy(match);
  }
  if (!found && error) *error = "no installed font of the family '" + family + "'";
  return found;
}

const std::vector<SystemFont>& FallbackFor(const std::string& language) {
  std::lock_guard lock(Lock());
  auto [it, added] = Lists().try_emplace(language);
  if (!added || !Config()) return it->second;
  FcPattern* p = RegularPattern("sans-serif", language);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(Config(), p, FcTrue, nullptr, &result);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = FcFontRenderPrepare(Config(), p, set->fonts[i]);
      if (!font) continue;
      SystemFont f = FromPattern(font);
      FcPatternDestroy(font);
      if (!f.path.empty() && f.charset) it->second.push_back(std::move(f));
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(p);
  return it->second;
}

}  // namespace SystemFonts
}  // namespace engine
