#pragma once
// An editable line (or block) of text. A click focuses it (the input
// system then sends it typed text and keys); a press elsewhere, Escape or
// Enter on a single line ends the edit. It writes what it shows into its
// text child ("Text"), and shows the placeholder child ("Placeholder")
// while empty. Positions are in characters (code points), not bytes.
#include <string>

#include "engine/core/Signal.h"
#include "engine/widgets/Selectable.h"

class InputField : public Selectable, public ClickHandler, public FocusHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };
    enum class LineType { SingleLine, MultiLine };

    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;                      // 0: no limit; counted in characters
    std::string textPath = "Text";
    std::string placeholderPath = "Placeholder";
    float caretBlinkRate = 0.85f;                // blinks per second; 0: steady

    Signal<void(std::string), InputField> onValueChanged;  // each edit
    Signal<void(std::string), InputField> onEndEdit;       // focus lost (any way)
    Signal<void(std::string), InputField> onSubmit;        // Enter on a single line, before onEndEdit

    const std::string& GetText() const { return text; }
    void SetText(std::string value);                // applies the limit and content type; notifies on change
    void SetTextWithoutNotify(std::string value);   // the same filtering, but onValueChanged stays quiet
    std::string DisplayText() const;                // what is shown: masked for Password and Pin
    int CaretPosition() const { return caret; }     // 0 .. characters
    void SetCaretPosition(int pos);                 // clamped to 0 .. characters
    bool IsFocused() const { return focused; }
    bool CaretVisible() const;                      // focused and in the "on" half of the blink
    void Focus();                                   // through the input system, as a click does
    void Blur();                                    // ends the edit (onEndEdit) if this field has focus

    // Layouts: the selectable's keys, then "contentType", "lineType", "characterLimit" (0 or more),
    // "textObject", "placeholder", "caretBlinkRate", "text".
    void Configure(const LayoutProps& p);

    // Typing, as the input system delivers it (tests call these too).
    void OnTextInput(std::string_view utf8) override;
    void OnKey(const KeyEvent& key) override;
    void OnFocus() override;
    void OnBlur() override;
    void OnPointerClick(const PointerData& e) override;
    void OnShow() override;
    void OnHide() override;

private:
    bool Accepts(char32_t c, const std::u32string& current, size_t at) const;
    std::u32string Filtered(const std::string& value) const;   // value as typed: the limit and content type applied
    void Edit(std::u32string next, int nextCaret);
    void Refresh();                                 // writes the text children
    std::string text;
    Fresh<std::string> editStart;                   // the text when focus came; Escape returns to it
    Fresh<int> caret{0};
    Fresh<bool> focused{false};
    Fresh<double> focusTime{0};
};
