// appcradle-emoji-atlas FONT OUT_FOLDER [CELL]: writes OUT_FOLDER/emoji_atlas.png
// and OUT_FOLDER/emoji.txt for the demo's emoji (scripts/make-emoji-atlas).
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/assets/asset_types.h"
#include "tools/emoji_atlas/emoji_atlas.h"

// Checks the command line, builds the demo atlas four cells wide and writes the image and its
// table into the given folder. Exit code 2 means wrong arguments and 1 a font or output failure,
// with the reason on standard error.
int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: appcradle-emoji-atlas FONT OUT_FOLDER [CELL_PIXELS]\n";
    return 2;
  }
  int cell = 64;
  if (argc == 4) {
    const std::string v = argv[3];
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), cell);
    // from_chars stops at the first character that is no digit, so the end check is what refuses
    // "64px".
    if (ec != std::errc() || end != v.data() + v.size() || cell < 8 || cell > 512) {
      std::cerr << "appcradle-emoji-atlas: \"" << v << "\" is not a cell size from 8 to 512 pixels\n";
      return 2;
    }
  }
  try {
    const auto atlas = devtools::MakeEmojiAtlas(argv[1], devtools::DemoEmoji(), cell, 4);
    const std::string folder = argv[2];
    std::ofstream(folder + "/emoji_atlas.png", std::ios::binary) << atlas.texture->EncodeToPNG();
    std::ofstream(folder + "/emoji.txt", std::ios::binary) << atlas.table;
    // Append mode lets this check open the table without emptying what was just written.
    if (!std::ofstream(folder + "/emoji.txt", std::ios::app)) throw std::runtime_error("cannot write to " + folder);
    std::cout << "wrote " << folder << "/emoji_atlas.png (" << atlas.texture->width() << " x "
              << atlas.texture->height() << ") and " << folder << "/emoji.txt\n";
  } catch (const std::exception& e) {
    std::cerr << "appcradle-emoji-atlas: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
