#pragma once
// The one description of each mesh-effect component type (VHGradient,
// VHSkewedImage, VHGreyImageAndText) and of UIText, for templates and
// scripts. Idempotent; the shell's Install runs it.
namespace shell {

void RegisterEffectComponents();

}  // namespace shell
