#include "game/cloud/RegisterMyEmail.h"

#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/core/Log.h"

TEST(RegisterMyEmail, AddressesAgainstThePattern) {
    struct Case {
        const char* address;
        bool valid;
    };
    const Case cases[] = {
        {"player@example.com", true},
        {"ana.silva+cards@mail.example.co", true},      // a domain ending in a dot and two to four letters
        {"o'brien_99@sub.domain.info", true},
        {"player@192.168.0.1", true},                   // four dot-separated groups of one to three digits
        {"jo\xC3\xA3o@exemplo.com", true},               // \w takes letters of any script
        {"player@localhost", false},                    // no dot in the domain
        {"a@b@example.com", false},                     // two at signs
        {"player@example.museum", false},               // the last part has five letters
        {"player@example.c", false},                    // and here only one
        {"player@1.2.3", false},                        // three digit groups are no address
        {"player@1234.1.1.1", false},
        {".player@example.com", false},
        {"pla..yer@example.com", false},
        {"player@example.com\n", false},                // \z: a final line break is not the end
        {"player@example.com ", false},
        {"", false},
        {"\xFF\xFE@example.com", false},                 // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(RegisterMyEmail::SaveEmail(c.address), c.valid) << '"' << c.address << '"';
}

TEST(RegisterMyEmail, AnyPresentPasswordPasses) {
    EXPECT_FALSE(RegisterMyEmail::SavePassword(""));
    EXPECT_TRUE(RegisterMyEmail::SavePassword("x"));
    EXPECT_TRUE(RegisterMyEmail::SavePassword("  "));
}

TEST(RegisterMyEmail, TheSaveButtonValidatesTheTypedAddressOnceBound) {
    Scene scene;
    Object* form = scene.CreateObject("Form");
    auto* save = scene.CreateObject("Save", form)->AddComponent<Button>();
    auto* email = scene.CreateObject("Email", form)->AddComponent<InputField>();
    auto* register_ = form->AddComponent<RegisterMyEmail>();
    register_->savebutton = save;
    register_->inputemail = email;
    email->SetText("marina@example.com");
    scene.Step(0.02);  // first run binds the button
    LogCapture log;
    save->onClick.Invoke();
    EXPECT_TRUE(log.Contains("marina@example.com"));
}
