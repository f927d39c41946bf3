/*
 * Exercises an InputField through the same input path a player uses: taps give focus, fed text and
 * keys are handled by stepping the scene, and the results are read back from the field and its
 * child Text. The field's three events are recorded separately, so the tests can tell a change
 * from an ended edit and from a submit. Text is UTF-8, and the accented samples check that editing
 * and limits work on characters rather than bytes.
 */
#include "engine/widgets/InputField.h"

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "tests/engine/widgets/UiFixture.h"

namespace {
struct Heard {  // outlives the scene: teardown still ends the edit
    std::vector<std::string> changes, ends, submits;
};

struct InputFieldTest : Heard, UiTest {
    InputField* field = nullptr;
    InputFieldTest() {
        Object* o = Box(canvas, "Name", 100, 100, 600, 100);
        o->AddComponent<Image>();
        Box(o, "Text", 0, 0, 600, 100)->AddComponent<Text>();
        Box(o, "Placeholder", 0, 0, 600, 100)->AddComponent<Text>()->SetText("Your name");
        // Somewhere to press outside the field; (150, 550) is its centre.
        Box(canvas, "Elsewhere", 100, 500, 100, 100)->AddComponent<Image>();
        field = o->AddComponent<InputField>();
        field->onValueChanged.Subscribe(this, [this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.Subscribe(this, [this](const std::string& s) { ends.push_back(s); });
        field->onSubmit.Subscribe(this, [this](const std::string& s) { submits.push_back(s); });
    }
    std::string Shown() const { return field->Find("Text")->GetComponent<Text>()->GetText(); }
    // Steps one frame after feeding, so the field can be checked as soon as this returns.
    void Type(const std::string& s) {
        input.FeedText(s);
        scene.Step(1.0 / 60);
    }
    void Press(Key k) {
        input.Feed(KeyEvent{k});
        scene.Step(1.0 / 60);
    }
};
}  // namespace

TEST_F(InputFieldTest, AClickFocusesTypingEditsAtTheCaretAndAPressElsewhereEnds) {
    Type("ignored");  // not focused yet
    EXPECT_EQ(field->GetText(), "");
    ui.Tap({200, 150});
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(input.WantsTextInput());
    EXPECT_TRUE(field->CaretVisible());
    Type("Joa");
    Type("ão");
    EXPECT_EQ(field->GetText(), "Joaão");
    // Five characters, though the text takes six bytes because "ã" needs two.
    EXPECT_EQ(field->CaretPosition(), 5);
    // Moves the caret from 5 to 3, between "a" and "ã", so Backspace removes the "a" before it.
    Press(Key::Left);
    Press(Key::Left);
    Press(Key::Backspace);  // removes the whole "a", not one byte
    EXPECT_EQ(field->GetText(), "João");
    // The caret was left at 2, so without this the next text would land in the middle of the name.
    Press(Key::End);
    Type(" <b>");
    EXPECT_EQ(Shown(), "João <b>");  // typed tags are shown as typed
    EXPECT_FALSE(field->Find("Placeholder")->IsActiveSelf());
    ui.Tap({150, 550});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"João <b>"}));
    // The first event carries the whole first piece, so a fed string is announced once and not
    // letter by letter; the text typed before focus raised nothing.
    EXPECT_EQ(changes.front(), "Joa");
    scene.Advance(0.6);
    EXPECT_FALSE(field->CaretVisible());
}

TEST_F(InputFieldTest, LimitsAndContentTypesFilterWhatIsTyped) {
    struct Case {
        InputField::ContentType type;
        int limit;
        const char* typed;
        const char* kept;
        const char* shown;
    };
    // A limit of 0 means unlimited. Rejected characters do not use up the limit: the Pin row drops
    // "a" from "12a345" and still keeps four digits. A minus is kept only at the start and a
    // second decimal point is dropped, so "1.5.2,x" gives "1.52". Name capitalises each word and
    // merges the double space.
    const std::vector<Case> cases = {
        {InputField::ContentType::Standard, 5, "abcdefg", "abcde", "abcde"},
        {InputField::ContentType::Standard, 3, "çãõé", "çãõ", "çãõ"},
        {InputField::ContentType::IntegerNumber, 0, "-12-3a4", "-1234", "-1234"},
        {InputField::ContentType::DecimalNumber, 0, "1.5.2,x", "1.52", "1.52"},
        {InputField::ContentType::Alphanumeric, 0, "a b_1!", "ab1", "ab1"},
        {InputField::ContentType::Name, 0, "ana  maria1", "Ana Maria", "Ana Maria"},
        {InputField::ContentType::EmailAddress, 0, "a@b@c..d", "a@bc.d", "a@bc.d"},
        {InputField::ContentType::Password, 0, "s3cr3t", "s3cr3t", "******"},
        {InputField::ContentType::Pin, 4, "12a345", "1234", "****"},
    };
    for (const Case& c : cases) {
        field->SetText("");
        field->contentType = c.type;
        field->characterLimit = c.limit;
        field->Focus();
        Type(c.typed);
        EXPECT_EQ(field->GetText(), c.kept) << c.typed;
        // Masking affects only the display: the stored password stays readable to code while one
        // asterisk is shown per character.
        EXPECT_EQ(Shown(), c.shown) << c.typed;
        // Ends this edit so the next row's Focus() begins a new one under its own type and limit.
        field->Blur();
    }
    field->contentType = InputField::ContentType::IntegerNumber;
    field->characterLimit = 0;
    field->SetText("12ab3");  // set from code: filtered the same way
    EXPECT_EQ(field->GetText(), "123");
}

TEST_F(InputFieldTest, EnterSubmitsEscapeGivesUpAndHiddenFieldsLetGo) {
    field->SetText("Ana");
    field->Focus();
    Type("x");
    Press(Key::Enter);
    EXPECT_EQ(submits, (std::vector<std::string>{"Anax"}));
    // Enter raises both events, the submit and the end of the edit.
    EXPECT_EQ(ends, (std::vector<std::string>{"Anax"}));
    EXPECT_FALSE(field->IsFocused());

    field->Focus();
    Type("yz");
    Press(Key::Escape);
    // Escape brings back the text held when focus was gained, so "Anaxyz" returns to "Anax".
    EXPECT_EQ(field->GetText(), "Anax");
    // Escape also ends the edit, so an end event alone does not mean the typing was kept.
    EXPECT_EQ(ends.size(), 2u);

    field->Focus();
    field->Owner()->SetActive(false);
    EXPECT_FALSE(field->IsFocused());
    // The input system must drop its focus too, or keys would still be aimed at a hidden field.
    EXPECT_EQ(input.Focused(), nullptr);
    field->Owner()->SetActive(true);

    field->SetInteractable(false);
    ui.Tap({200, 150});
    EXPECT_FALSE(field->IsFocused());
    field->SetText("");
    EXPECT_TRUE(field->Find("Placeholder")->IsActiveSelf());
}
