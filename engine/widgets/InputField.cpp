/*
 * Keeps an editable UTF-8 string valid for its content type while typing, keys and code change it.
 * Typed text and Filtered both test one code point at a time through Accepts; Edit then stores the
 * result, refreshes the child objects and notifies. The caret counts code points, so editing
 * decodes the text to UTF-32, changes it there and encodes it again. Focus is normally granted by
 * the input system, which calls OnFocus and OnBlur; typing and keys are ignored until that has
 * happened.
 */
#include "engine/widgets/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Utf8.h"

namespace {
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsLetter(char32_t c) { return IsAsciiLetter(c) || c >= 0xC0; }  // accented and other scripts count as letters
char32_t Upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    // 0xF7 is the division sign, not a letter; subtracting 32 would turn it into the
    // multiplication sign. 0xFF is left out because its capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // Latin-1 lower case
    return c;
}
}  // namespace

void InputField::Configure(const LayoutProps& p) {
    Selectable::Configure(p);
    using CT = ContentType;
    contentType = p.Enum("contentType", contentType,
                         {{"standard", CT::Standard}, {"integerNumber", CT::IntegerNumber},
                          {"decimalNumber", CT::DecimalNumber}, {"alphanumeric", CT::Alphanumeric},
                          {"name", CT::Name}, {"emailAddress", CT::EmailAddress},
                          {"password", CT::Password}, {"pin", CT::Pin}});
    lineType = p.Enum("lineType", lineType, {{"singleLine", LineType::SingleLine}, {"multiLine", LineType::MultiLine}});
    characterLimit = p.Int("characterLimit", characterLimit);
    if (characterLimit < 0) p.Fail("characterLimit", "must be 0 (no limit) or more");
    textPath = p.String("textObject", textPath);
    placeholderPath = p.String("placeholder", placeholderPath);
    caretBlinkRate = p.Number("caretBlinkRate", caretBlinkRate);
    // The text comes last because filtering depends on the content type, line type and limit read
    // above, and the refresh depends on the two child paths.
    SetTextWithoutNotify(p.String("text", text));
}

// Judges c against the text before insertion, with `at` as the index it would take. The rules look
// only at neighbours and existing characters, so a half-typed value such as "-" or "a@" is
// accepted; completeness is not checked.
bool InputField::Accepts(char32_t c, const std::u32string& cur, size_t at) const {
    if (c == U'\n') return lineType == LineType::MultiLine && contentType == ContentType::Standard;
    if (c < 0x20 || c == 0x7F) return false;
    switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password: return true;
    case ContentType::Pin: return IsDigit(c);
    case ContentType::IntegerNumber:
        // A digit may not go in front of an existing minus: in "-5" it is refused at 0 and
        // accepted at 1.
        if (IsDigit(c)) return !(at == 0 && !cur.empty() && cur[0] == U'-');
        return c == U'-' && at == 0 && (cur.empty() || cur[0] != U'-');
    case ContentType::DecimalNumber:
        if (IsDigit(c)) return !(at == 0 && !cur.empty() && cur[0] == U'-');
        if (c == U'-') return at == 0 && (cur.empty() || cur[0] != U'-');
        if (c == U'.') return cur.find(U'.') == std::u32string::npos && !(at == 0 && !cur.empty() && cur[0] == U'-');
        return false;
    case ContentType::Alphanumeric: return IsAsciiLetter(c) || IsDigit(c);
    case ContentType::Name:
        if (IsLetter(c)) return true;
        // Refused at the start and beside another space on either side, so inserting in the middle
        // cannot create a double space.
        if (c == U' ') return at > 0 && cur[at - 1] != U' ' && (at >= cur.size() || cur[at] != U' ');
        if (c == U'\'') return cur.find(U'\'') == std::u32string::npos && at > 0 && IsLetter(cur[at - 1]);
        return false;
    case ContentType::EmailAddress: {
        if (IsAsciiLetter(c) || IsDigit(c)) return true;
        if (c == U'@') return cur.find(U'@') == std::u32string::npos;
        if (c == U'.') return !(at > 0 && cur[at - 1] == U'.') && !(at < cur.size() && cur[at] == U'.');
        static const std::u32string extra = U"!#$%&'*+-/=?^_`{|}~";
        return extra.find(c) != std::u32string::npos;
    }
    }
    return false;
}

// The common end of typing, deleting and SetText. Capitalising replaces characters one for one, so
// the caller's caret index stays valid.
void InputField::Edit(std::u32string next, int nextCaret) {
    if (contentType == ContentType::Name)  // each word starts with a capital
        for (size_t i = 0; i < next.size(); ++i)
            if (i == 0 || next[i - 1] == U' ') next[i] = Upper(next[i]);
    std::string encoded = EncodeUtf8(next);
    caret = std::clamp(nextCaret, 0, static_cast<int>(next.size()));
    // The caret and children are still updated when the text is unchanged, but listeners hear
    // nothing.
    if (encoded == text) {
        Refresh();
        return;
    }
    text = std::move(encoded);
    Refresh();
    // Text, caret and children are already up to date here, so a listener that reads the field
    // sees the new value.
    onValueChanged.Invoke(text);
}

// Filtered as if typed, so a field never holds what it would refuse from the keyboard.
std::u32string InputField::Filtered(const std::string& value) const {
    std::u32string out;
    // Refused characters are skipped and the rest is kept: "12a-3" in an IntegerNumber field
    // becomes "123", the minus being refused because it is no longer first.
    for (char32_t c : DecodeUtf8(value)) {
        if (characterLimit > 0 && static_cast<int>(out.size()) >= characterLimit) break;
        if (Accepts(c, out, out.size())) out.push_back(c);
    }
    return out;
}

void InputField::SetText(std::string value) {
    std::u32string out = Filtered(value);
    const int length = static_cast<int>(out.size());   // read before out is moved into the argument
    Edit(std::move(out), std::min<int>(caret, length));
}

void InputField::SetTextWithoutNotify(std::string value) {
    const std::u32string out = Filtered(value);
    text = EncodeUtf8(out);
    caret = std::min<int>(caret, static_cast<int>(out.size()));
    Refresh();
}

std::string InputField::DisplayText() const {
    // One asterisk per code point rather than per byte, so caret positions match the masked text.
    if (contentType == ContentType::Password || contentType == ContentType::Pin)
        return std::string(CountCodePoints(text), '*');
    return text;
}

void InputField::SetCaretPosition(int pos) { caret = std::clamp(pos, 0, static_cast<int>(CountCodePoints(text))); }

bool InputField::CaretVisible() const {
    if (!focused) return false;
    if (caretBlinkRate <= 0) return true;
    // At 0.85 blinks per second the period is about 1.18 s, with the caret shown for the first
    // 0.59 s. Time counts from focusTime, so resetting that shows the caret at once.
    const double period = 1.0 / caretBlinkRate;
    return std::fmod(Time().time - focusTime, period) < period * 0.5;
}

void InputField::Focus() {
    if (!IsInteractable()) return;
    // With an input system, focus goes through it so that the previous holder is blurred and keys
    // arrive here. Without one, the field focuses itself.
    if (InputSystem* input = InputSystem::Current())
        input->SetFocus(this);
    else if (!focused)
        OnFocus();
}

void InputField::Blur() {
    InputSystem* input = InputSystem::Current();
    // Goes through the input system when it holds this field, so its focus pointer is cleared as
    // well; that leads back to OnBlur.
    if (input && input->Focused() == this)
        input->SetFocus(nullptr);
    else if (focused)
        OnBlur();
}

void InputField::OnFocus() {
    focused = true;
    focusTime = Time().time;
    // The snapshot Escape returns to. It is taken once per focus, so Escape undoes the whole edit,
    // not the last key.
    editStart = text;
    caret = static_cast<int>(CountCodePoints(text));
}

void InputField::OnBlur() {
    if (!focused) return;
    // Cleared before the signal, so a listener that calls Blur does not end the edit a second
    // time.
    focused = false;
    onEndEdit.Invoke(text);
}

// A whole chunk, such as a paste, goes through one Edit and so raises at most one onValueChanged.
// Refused characters are skipped, while reaching the limit drops the rest.
void InputField::OnTextInput(std::string_view utf8) {
    if (!focused || !IsInteractable()) return;
    std::u32string cur = DecodeUtf8(text);
    size_t at = static_cast<size_t>(std::clamp<int>(caret, 0, static_cast<int>(cur.size())));
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c == U'\r') c = U'\n';
        if (characterLimit > 0 && static_cast<int>(cur.size()) >= characterLimit) break;
        if (!Accepts(c, cur, at)) continue;
        cur.insert(cur.begin() + static_cast<std::ptrdiff_t>(at), c);
        ++at;
    }
    focusTime = Time().time;  // the caret shows while typing
    Edit(std::move(cur), static_cast<int>(at));
}

// Caret moves set the caret directly and raise no signal; Up and Down jump to the ends even in a
// multi-line field. Backspace and Delete also need the field to be interactable.
void InputField::OnKey(const KeyEvent& key) {
    if (!focused) return;
    std::u32string cur = DecodeUtf8(text);
    const int n = static_cast<int>(cur.size());
    int at = std::clamp<int>(caret, 0, n);
    focusTime = Time().time;
    switch (key.key) {
    case Key::Backspace:
        if (at > 0 && IsInteractable()) {
            cur.erase(static_cast<size_t>(at - 1), 1);
            Edit(std::move(cur), at - 1);
        }
        break;
    case Key::Delete:
        if (at < n && IsInteractable()) {
            cur.erase(static_cast<size_t>(at), 1);
            Edit(std::move(cur), at);
        }
        break;
    case Key::Left: caret = std::max(0, at - 1); break;
    case Key::Right: caret = std::min(n, at + 1); break;
    case Key::Home:
    case Key::Up: caret = 0; break;
    case Key::End:
    case Key::Down: caret = n; break;
    case Key::Enter:
        // Shift+Enter submits in a multi-line field. The line break goes through Accepts, which
        // takes it only for the Standard content type.
        if (lineType == LineType::MultiLine && !key.shift) {
            OnTextInput("\n");
        } else {
            onSubmit.Invoke(text);
            Blur();
        }
        break;
    case Key::Escape:
        // Escape gives up the edit: the text goes back to what it was when focused.
        if (text != editStart) {
            text = editStart;
            caret = static_cast<int>(CountCodePoints(text));
            Refresh();
            onValueChanged.Invoke(text);
        }
        // Runs after the text is restored, so onEndEdit reports the old text, not the abandoned
        // one.
        Blur();
        break;
    case Key::Tab: break;
    }
}

void InputField::OnPointerClick(const PointerData&) { Focus(); }

// The children are looked up by path on each refresh, so they may be missing or replaced without
// leaving a stale pointer here.
void InputField::Refresh() {
    if (!Owner()) return;
    if (Object* t = Owner()->Find(textPath))
        if (auto* label = t->GetComponent<Text>()) {
            label->SetRichText(false);  // typed "<" stays "<"
            label->SetText(DisplayText());
        }
    // Depends on the stored text alone: the placeholder returns as soon as the field is empty,
    // focused or not.
    if (Object* p = Owner()->Find(placeholderPath)) p->SetActive(text.empty());
}

void InputField::OnShow() {
    Selectable::OnShow();
    Refresh();
}

void InputField::OnHide() {
    Selectable::OnHide();
    // Hiding a focused field ends its edit with the text as it stands; unlike Escape, it restores
    // nothing.
    Blur();
}
