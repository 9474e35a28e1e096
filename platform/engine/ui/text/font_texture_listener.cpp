#include "engine/ui/text/font_texture_listener.h"

namespace engine {

void FontTextureListener::Watch(const std::shared_ptr<FontGlyphs>& glyphs, std::function<void()> onRebuilt) {
  if (glyphs == glyphs_ && id_ != 0) return;
  Stop();
  glyphs_ = glyphs;
  if (!glyphs_) return;
  // The listener may outlive this object inside a running Invoke: it reads
  // the mute through a shared count.
  std::weak_ptr<int> muted = muted_ptr_;
  id_ = glyphs_->textureRebuilt.AddListener([muted, fn = std::move(onRebuilt)] {
    auto m = muted.lock();
    if (m && *m == 0) fn();
  });
}

void FontTextureListener::Stop() {
  if (glyphs_ && id_ != 0) glyphs_->textureRebuilt.RemoveListener(id_);
  glyphs_.reset();
  id_ = 0;
}

}  // namespace engine
