// The scripts' API reference: docs/lua-api.md is what `appcradle --lua-api`
// prints now, so the reference cannot drift from the bindings; and what it
// prints covers the bound classes, the registry's template fields and the
// automation actions written in Lua.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/app_runner.h"

namespace {

const std::string kReference = std::string(APPCRADLE_SOURCE_DIR) + "/docs/lua-api.md";

std::string Generated() {
  std::ostringstream out, err;
  EXPECT_EQ(app::Run({"--lua-api"}, {"", "/tmp", false, false}, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  return out.str();
}

TEST(LuaApiTest, TheCheckedInReferenceIsCurrent) {
  const std::string now = Generated();
  if (const char* update = std::getenv("APPCRADLE_UPDATE_SNAPSHOTS"); update && *update)
    std::ofstream(kReference, std::ios::binary) << now;
  std::ifstream in(kReference, std::ios::binary);
  const std::string checkedIn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(checkedIn == now)
      << "docs/lua-api.md is out of date: run build/bin/appcradle --lua-api > docs/lua-api.md";
}

TEST(LuaApiTest, TheReferenceNamesWhatScriptsUse) {
  const std::string reference = Generated();
  EXPECT_EQ(Generated(), reference) << "two runs differ";
  for (const char* line : {
           "### SceneObject\n",                               // an engine class
           "### Managers\n\nA global table of functions.\n",  // a static table
           "- `Managers.GetPanelManager()`\n",                // a function of one
           "- `Automation.Click(target)`\n",                  // the automation actions, in Lua
           "- `Automation.WaitUntil(condition, timeout)`\n", "- `Automation.ScreenPoint(target)`\n",
           "- enum `TextAlign`: UpperLeft = 0,",         // a global enum
           "- enum `Image.Type`: Simple = 0,",           // a class's enum
           "- `obj.text` (read and write: (string))\n",  // a property
           "- template fields: `sprite` (",              // from the component registry
       })
    EXPECT_NE(reference.find(line), std::string::npos) << line;
}

TEST(LuaApiTest, IsGivenAlone) {
  std::ostringstream out, err;
  EXPECT_EQ(app::Run({"--package", "p", "--lua-api"}, {"", "/tmp", false, false}, out, err), 2);
  EXPECT_EQ(err.str(), "appcradle: --lua-api is given alone\n");
}

}  // namespace
