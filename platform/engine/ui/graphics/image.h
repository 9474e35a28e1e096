#pragma once
// A sprite on a UI rectangle, tinted by the colour; without a sprite, the
// rectangle in the colour.
//   Simple  the sprite stretched over the rectangle (or fitted inside it,
//           keeping its aspect, with preserveAspect).
//   Sliced  the sprite's borders kept at their size, the middle stretched
//           (nine parts; the middle left out without fillCenter). Borders
//           wider than the rectangle shrink in proportion.
//   Tiled   like Sliced, with the middle repeated at the sprite's size
//           instead of stretched (the edges along their length); the last
//           tiles are cut. Without a border the whole sprite repeats.
//   Filled  only `fillAmount` of the sprite shows (progress bars, timers):
//           from one side (Horizontal, Vertical) or swept around a corner
//           (Radial90), an edge's middle (Radial180) or the centre
//           (Radial360), clockwise or not, starting at `fillOrigin`.
// A sprite of 100 pixels per unit shows one texture pixel per canvas unit.
#include <memory>

#include "engine/ui/graphics/graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
  APPCRADLE_OBJECT(Image, Graphic)

 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  // Where a fill starts. Horizontal: Left, Right. Vertical: Bottom, Top.
  // Radial90: the corner BottomLeft, TopLeft, TopRight, BottomRight.
  // Radial180: the edge Bottom, Left, Top, Right. Radial360: the direction
  // Bottom, Right, Top, Left.
  static constexpr int kOriginCount = 4;

  // The canvas units one sprite unit spans.
  static constexpr float kReferencePixelsPerUnit = 100;

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  // Marks layout, vertices and material dirty on a change.
  void SetSprite(std::shared_ptr<Sprite> value);

  Type type() const { return type_; }
  void SetType(Type value);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool value);
  bool fillCenter() const { return fillCenter_; }
  void SetFillCenter(bool value);
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod value);
  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; NaN reads as 0.
  void SetFillAmount(float value);
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool value);
  int fillOrigin() const { return fillOrigin_; }
  // Taken modulo the method's origins (0..3; 0..1 for Horizontal/Vertical).
  void SetFillOrigin(int value);

  // The sprite's texture.
  TextureBase* mainTexture() const override;
  // The sprite's size in canvas units (0, 0 without a sprite).
  Vector2 spriteSize() const;
  // Sets the rectangle to the sprite's size.
  void SetNativeSize();

 protected:
  void BuildMesh(MeshBuilder& builder) override;

 private:
  // The pixel-adjusted rectangle, fitted to the sprite's aspect when asked.
  Rect DrawingRect(bool keepAspect) const;
  void PopulateSimple(MeshBuilder& builder) const;
  void PopulateSliced(MeshBuilder& builder, bool tiled) const;
  void PopulateFilled(MeshBuilder& builder) const;

  std::shared_ptr<Sprite> sprite_;
  Type type_ = Type::Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  int fillOrigin_ = 0;
};

}  // namespace engine
