/*
 * Pure text helpers that cut and rename asset names without checking that a file exists.
 */
#include "shell/content/asset_names.h"

namespace shell {

AssetName SplitAssetName(std::string_view name) {
  const size_t slash = name.find('/');
  // Without a slash the whole name is the file; "a/b/c.png" splits into "a" and "b/c.png".
  if (slash == std::string_view::npos) return {"", std::string(name)};
  return {std::string(name.substr(0, slash)), std::string(name.substr(slash + 1))};
}

std::string ImageAssetName(std::string_view name) {
  constexpr std::string_view kPvr = ".pvr.ccz";
  std::string out(name);
  // The length test comes first, as the unsigned subtraction would wrap on shorter names.
  if (out.size() >= kPvr.size() && out.compare(out.size() - kPvr.size(), kPvr.size(), kPvr) == 0)
    out.replace(out.size() - kPvr.size(), kPvr.size(), ".png");
  return out;
}

}  // namespace shell
