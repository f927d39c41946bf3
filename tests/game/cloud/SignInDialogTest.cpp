#include "game/cloud/SignInDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"

TEST(SignInDialog, TypesANameOrCancels) {
    MainThread::Drain();
    Scene scene{std::make_unique<ManualTimeSource>()};
    const std::string layout = std::string(SCRATCH_SOURCE_DIR) + "/assets/layout/gameservices-signin.json";
    Object* canvas = scene.CreateObject("Canvas");

    std::vector<std::optional<std::string>> answers;
    ASSERT_TRUE(SignInDialog::Open(*canvas, layout, [&](std::optional<std::string> a) { answers.push_back(a); }));
    Object* dialog = canvas->Find("GameServicesSignIn");
    ASSERT_TRUE(dialog);
    auto* field = dialog->Find("Panel/Account")->GetComponent<InputField>();
    // The field is a nine-sliced frame: a round picture stretched to its
    // width reads as an oval, not a field.
    EXPECT_TRUE(dialog->Find("Panel/Account")->GetComponent<Image>()->Sliced());
    auto* ok = dialog->Find("Panel/Ok")->GetComponent<Button>();
    scene.Step(0.02);
    ok->onClick.Invoke();  // OK without a name does nothing
    EXPECT_TRUE(answers.empty());
    field->OnTextInput("dora");
    ok->onClick.Invoke();
    ok->onClick.Invoke();  // one answer per dialog
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "dora");
    scene.Step(0.02);
    EXPECT_FALSE(canvas->Find("GameServicesSignIn")) << "the dialog closes";

    ASSERT_TRUE(SignInDialog::Open(*canvas, layout, [&](std::optional<std::string> a) { answers.push_back(a); }));
    scene.Step(0.02);
    canvas->Find("GameServicesSignIn/Panel/Cancel")->GetComponent<Button>()->onClick.Invoke();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::nullopt);

    // A layout that does not load answers none at once.
    EXPECT_FALSE(SignInDialog::Open(*canvas, layout + ".missing", [&](std::optional<std::string> a) { answers.push_back(a); }));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], std::nullopt);

    // As the provider's prompt: the dialog opens on the current scene's canvas.
    SandboxGameServices::Prompt prompt = SignInDialog::OnCurrentScene(layout);
    prompt([&](std::optional<std::string> a) { answers.push_back(a); });
    scene.Step(0.02);
    Object* asked = canvas->Find("GameServicesSignIn");
    ASSERT_TRUE(asked);
    asked->Find("Panel/Account")->GetComponent<InputField>()->OnTextInput("eva");
    asked->Find("Panel/Ok")->GetComponent<Button>()->onClick.Invoke();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3], "eva");
}
