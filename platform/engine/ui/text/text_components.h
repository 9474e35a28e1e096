#pragma once

namespace engine {

// The descriptions of Text and RichTextLabel and their enums; run by
// RegisterUiComponents().
void RegisterTextComponents();

}  // namespace engine
