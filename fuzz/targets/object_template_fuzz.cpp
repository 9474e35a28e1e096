// Object templates from a package or a bundle: a prefab (one object tree)
// and a scene file (a list of roots), with the engine's and the UI's
// components registered. A template with an error makes nothing and says
// so in one line.
#include <memory>

#include "engine/scene_object.h"
#include "engine/templates/object_template.h"
#include "engine/ui/ui_components.h"
#include "support/fuzz_support.h"
#include "support/script_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (fuzz::Scripts(), engine::RegisterUiComponents(), true);
  (void)registered;
  const std::string_view json = fuzz::Text(data, size);

  std::string error;
  if (auto root = engine::LoadObjectTemplate(json, "Fuzz", &error)) {
    if (!error.empty()) fuzz::Fail("a loaded template reports an error");
  } else if (error.empty() || error.find_first_of("\r\n") != std::string::npos) {
    fuzz::Fail("a refused template does not say why in one line: " + error);
  }
  error.clear();
  if (auto roots = engine::LoadSceneTemplate(json, "FuzzScene", &error)) {
    if (!error.empty()) fuzz::Fail("a loaded scene reports an error");
  } else if (error.empty() || error.find_first_of("\r\n") != std::string::npos) {
    fuzz::Fail("a refused scene does not say why in one line: " + error);
  }
  fuzz::CheckLogLines();
  return 0;
}
