// An animation document as the boss animation loads it from the data
// folder (XmlTools::TryLoadXml<FLA>), then the look-ups the renderer makes
// with the names the document itself gives.
#include <fstream>

#include "shell/anim/animation_document.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::TempFolder() + "/animation.xml";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::optional<shell::FLA> doc;
  const bool loaded = shell::XmlTools::TryLoadXml(path, doc);
  if (loaded != doc.has_value()) fuzz::Fail("TryLoadXml's answer and its result disagree");
  if (doc && doc->animations && doc->animations->animations) {
    const shell::Animations& all = *doc->animations;
    for (const auto& animation : *all.animations) {
      const std::string parent = animation.linkname.value_or("");
      if (!animation.parts) continue;
      for (const auto& part : *animation.parts) {
        const std::string name = part.name.value_or("");
        (void)all.GetPosition(parent, name);
        (void)all.GetScale(parent, name);
        (void)all.GetFirstFrame(parent, name);
        (void)part.GetPosition();
        (void)part.GetScale();
      }
    }
  }
  fuzz::CheckLogLines();
  return 0;
}
