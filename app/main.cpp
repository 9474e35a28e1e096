#include "engine/player.h"
int main() { engine::Player p(std::make_unique<engine::RealClock>()); p.Run({3, -1, false}); return 0; }
