#pragma once
// Tells the renderers what the shell's own materials need: the grey
// material ("Material/uigrey", shader "UI/Grey") draws desaturated, and the
// emoji text material (shader "UI/EmojiText") draws emoji quads from its
// "_EmojiTex" atlas at uv1.

namespace shell {

void DeclareDrawingFeatures();

}  // namespace shell
