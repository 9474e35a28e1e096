#pragma once
// The short asset names scripts use: "icons/sword.png" is the folder
// "icons" and the file "sword.png" (split at the first "/").
#include <string>
#include <string_view>

namespace shell {

struct AssetName {
  std::string folder;  // "" when the name has no "/"
  std::string file;
};

AssetName SplitAssetName(std::string_view name);

// Images named "x.pvr.ccz" are served as "x.png".
std::string ImageAssetName(std::string_view name);

}  // namespace shell
