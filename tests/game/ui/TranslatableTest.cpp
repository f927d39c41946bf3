// Texts on screen follow the language: a Translatable's first showing, the
// price and line-break fills, a switch (and a repeated choice) refreshing
// every text, and the language screen's buttons and check marks.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/NumberText.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/screens/Screens.h"
#include "game/ui/LanguageScreen.h"
#include "game/ui/Translatable.h"
#include "tests/game/ui/LocalizationTestTable.h"
#include "tests/support/UiDriver.h"

namespace {
// Shows texts through a small in-memory table and checks them after each change of language. Each
// row holds a key, then its Portuguese and its English text, and the language_name row gives each
// language's name for itself. Elements are built with their key and stepped once, which translates
// them; choosing a language afterwards refreshes those already on screen. The language screen is
// loaded from its real layout and tapped, so one press is followed through the stored choice, the
// hub's event, the manager and the labels.
const std::string TABLE =
    "language_name,Português (Brasil),English (US)\n"
    "Close,Fechar,Close\n"
    "Price,Por PRICE_PLACEHOLDER,For PRICE_PLACEHOLDER\n"
    R"(Two lines,Uma\nDuas,One\nTwo)" "\n"
    "LANGUAGE,IDIOMA,LANGUAGE\n"
    "DONE,PRONTO,DONE\n";

// A text element with a Translatable under the scene's root.
Text& Element(LocalizationScene& s, const std::string& text, const std::string& message = "", float price = 0) {
    Object* o = s.scene.CreateObject("Element");
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    auto* tr = o->AddComponent<Translatable>();  // created: an empty key took the text
    // Replaces the key taken from the text, and must happen before the step below, which does the
    // first translation.
    if (!message.empty()) tr->message = message;
    tr->price = price;
    s.scene.Step(1.0 / 60);  // first run
    // The scene owns the component, so the reference is good only as long as the scene and its
    // element live.
    return *t;
}

// The device's number format is shared by the whole process. Leaving the scope sets the invariant
// format, whatever was in force before, so later tests see a point as the decimal mark.
struct NumberCultureScope {
    explicit NumberCultureScope(NumberCulture c) { NumberCulture::SetDevice(std::move(c)); }
    ~NumberCultureScope() { NumberCulture::SetDevice(NumberCulture::Invariant()); }
};
}  // namespace

TEST(Translatable, ShowsItsKeyInTheLanguageFromItsFirstRunAndOnEveryChange) {
    LocalizationScene s(TABLE, "pt_br");
    Text& byText = Element(s, "Close");
    // The visible text and the key differ here, which shows that a given key wins over the
    // element's text.
    Text& byKey = Element(s, "placeholder", "Close");
    EXPECT_EQ(byText.GetText(), "Fechar") << "an empty key takes the element's text";
    EXPECT_EQ(byKey.GetText(), "Fechar");
    s.Select("en_us");
    EXPECT_EQ(byText.GetText(), "Close");
    EXPECT_EQ(byKey.GetText(), "Close");

    // The same language again still refreshes (a text changed meanwhile is put back).
    byText.SetText("scribble");
    s.Select("en_us");
    EXPECT_EQ(byText.GetText(), "Close");
}

TEST(Translatable, FillsThePriceInTheDeviceFormatAndBreaksLines) {
    // The filled text is the number followed by this constant, so a price of 2.5 reads "For 2.5"
    // and then the constant.
    const std::string gem = Translatable::PRICE_PLACEHOLDER;
    LocalizationScene s(TABLE, "en_us");
    EXPECT_EQ(Element(s, "Price", "", 2.5f).GetText(), "For 2.5" + gem);
    // Widened to a double, 0.99f is about 0.9900000095, so the digits have to be worked out from
    // the float itself.
    EXPECT_EQ(Element(s, "Price", "", 0.99f).GetText(), "For 0.99" + gem) << "the float's digits, not a double's";
    // The table holds a backslash and the letter n as two characters; the shown text has a real
    // line break in their place.
    EXPECT_EQ(Element(s, "Two lines").GetText(), "One\nTwo");
    {
        // Set before the elements are made, because the price is formatted when the text is
        // filled: 2.5 now reads 2,5.
        NumberCultureScope brazil(NumberCulture::PortugueseBrazil());
        s.Select("pt_br");
        EXPECT_EQ(Element(s, "Price", "", 2.5f).GetText(), "Por 2,5" + gem);
        EXPECT_EQ(Element(s, "Two lines").GetText(), "Uma\nDuas");
    }
}

TEST(Translatable, WithoutAManagerTheKeyShows) {
    // Game state is there but no LocalizationManager is created, so no table can answer. The key
    // itself is shown, and its written line break is still turned into a real one.
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* o = scene.CreateObject("Element");
    auto* t = o->AddComponent<Text>();
    t->SetText(R"(Plain\ntext)");
    o->AddComponent<Translatable>();
    scene.Step(1.0 / 60);
    EXPECT_EQ(t->GetText(), "Plain\ntext");
}

TEST(LanguageScreen, ItsButtonsChooseTheLanguageAndMarkIt) {
    LocalizationScene s(TABLE, "en_us");
    InputSystem input(s.scene);
    Object* canvas = s.scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    // Must come before the layout is loaded, which builds its components through this registry.
    Screens::RegisterComponents(ComponentRegistry::Global());
    Object* screen = Screens::LoadLayout(*canvas, Screens::LayoutDir() + "/language.json", nullptr);
    ASSERT_NE(screen, nullptr);
    screen->SetActive(true);
    s.scene.Step(1.0 / 60);
    int selections = 0;
    // Declared after the counter its callback changes, so it is destroyed first.
    Subscriptions subs;
    subs.Add(s.state.Hub().OnLanguageSelected, &selections, [&] { ++selections; });

    // Both helpers look from the screen object, whereas the taps below give the full path from the
    // canvas.
    auto text = [&](const char* path) { return screen->Find(path)->GetComponent<Text>()->GetText(); };
    auto checked = [&](const char* path) { return screen->Find(path)->IsActive(); };
    EXPECT_EQ(text("Panel/Languages/PtBr/Label"), "Português (Brasil)") << "each language in its own words";
    EXPECT_EQ(text("Panel/Languages/EnUs/Label"), "English (US)");
    EXPECT_EQ(text("Panel/Title"), "LANGUAGE");
    EXPECT_TRUE(checked("Panel/Languages/EnUs/Check"));
    EXPECT_FALSE(checked("Panel/Languages/PtBr/Check"));

    UiDriver ui(s.scene, input);
    // The tap has to reach the stored language, the event, the manager, the labels and the marks
    // together; the checks follow it through each in turn.
    ASSERT_TRUE(ui.Tap("Canvas/LanguageScreen/Panel/Languages/PtBr"));
    EXPECT_EQ(s.state.State().language, "pt_br");
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(s.manager->currentLanguage, "pt_br");
    EXPECT_EQ(text("Panel/Title"), "IDIOMA");
    EXPECT_EQ(text("Panel/BtnClose/Text"), "PRONTO");
    EXPECT_TRUE(checked("Panel/Languages/PtBr/Check"));
    EXPECT_FALSE(checked("Panel/Languages/EnUs/Check"));

    // The language does not change, yet the event must fire again, taking the count from 1 to 2.
    ASSERT_TRUE(ui.Tap("Canvas/LanguageScreen/Panel/Languages/PtBr"));
    EXPECT_EQ(selections, 2) << "the current language chosen again is stored again";

    ASSERT_TRUE(ui.Tap("Canvas/LanguageScreen/Panel/BtnClose"));
    EXPECT_FALSE(screen->IsActive());
}
