/*
 * Checks that Find returns the very object that Create made.
 */
#include "engine/game_object.h"
#include "support/test_player.h"
using ObjectTest = testsupport::PlayerTest;
TEST_F(ObjectTest, CreatesRoot) { auto* go = engine::GameObject::Create("a"); EXPECT_EQ(engine::GameObject::Find("a"), go); }
