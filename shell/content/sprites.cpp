/*
 * Makes a sprite spanning a whole texture, which must not be null because its size is read.
 */
#include "shell/content/sprites.h"

#include "engine/assets/asset_types.h"

namespace shell {

std::shared_ptr<engine::Sprite> WholeSprite(std::shared_ptr<engine::Texture> texture) {
  // The size is read before the texture is moved away on the next line.
  const engine::Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return engine::Sprite::Create(std::move(texture), whole, {0.5f, 0.5f}, 100);
}

}  // namespace shell
