#include "game/play/PlayScreenLink.h"

#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"

TEST(PlayScreenLink, ListensToItsButtonUntilItIsDestroyed) {
    Scene scene(std::make_unique<ManualTimeSource>());
    Object* object = scene.CreateObject("BtnLeave");
    auto* link = object->AddComponent<PlayScreenLink>();
    scene.Step(0.02);  // started: the link made its button and listens to it
    auto* button = object->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->onClick.Count(), 1u);

    link->Destroy();  // the button stays; a press must not reach the dead link
    scene.Step(0.02);
    EXPECT_EQ(button->onClick.Count(), 0u);
}
