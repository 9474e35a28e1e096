#pragma once
// Hears a font's "font texture rebuilt" notification for a text component:
// Watch() follows the component's current font, Stop() ends it. A mute
// (while the component builds its own mesh, which may grow the atlas) keeps
// the notification from reaching it.
#include <functional>
#include <memory>

#include "engine/ui/text/font_glyphs.h"

namespace engine {

class FontTextureListener {
 public:
  FontTextureListener() = default;
  ~FontTextureListener() { Stop(); }
  FontTextureListener(const FontTextureListener&) = delete;
  FontTextureListener& operator=(const FontTextureListener&) = delete;

  void Watch(const std::shared_ptr<FontGlyphs>& glyphs, std::function<void()> onRebuilt);
  void Stop();

  class Mute {
   public:
    explicit Mute(FontTextureListener& l) : l_(l) { ++l_.muted_; }
    ~Mute() { --l_.muted_; }
    Mute(const Mute&) = delete;
    Mute& operator=(const Mute&) = delete;

   private:
    FontTextureListener& l_;
  };

 private:
  std::shared_ptr<FontGlyphs> glyphs_;
  Event<>::ListenerId id_ = 0;
  std::shared_ptr<int> muted_ptr_ = std::make_shared<int>(0);
  int& muted_ = *muted_ptr_;
};

}  // namespace engine
