#pragma once
// The sprite the loaders make of an image: the whole texture, pivot at the
// centre, 100 pixels per unit.
#include <memory>

namespace engine {
class Sprite;
class Texture;
}  // namespace engine

namespace shell {

std::shared_ptr<engine::Sprite> WholeSprite(std::shared_ptr<engine::Texture> texture);

}  // namespace shell
