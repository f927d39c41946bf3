/*
 * Keeps a chosen index into the options and shows that option in the caption children. Show puts
 * two temporary objects under the canvas root, a transparent blocker and then the list, fills the
 * list with a row per option, sizes and places it, and scrolls to the choice. A row's click goes
 * through Choose, which closes the list and then sets the value. The list and blocker pointers are
 * the open state, and Hide destroys and clears both.
 */
#include "engine/widgets/Dropdown.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"

namespace {
void Stretch(Object& o) {
    o.rect.anchorMin = {0, 0};
    o.rect.anchorMax = {1, 1};
    o.rect.sizeDelta = {0, 0};
    o.rect.anchoredPosition = {0, 0};
    o.rect.pivot = {0.5f, 0.5f};
}

std::vector<DropdownOption> ReadOptions(const LayoutProps& p) {
    std::vector<DropdownOption> out;
    const nlohmann::json* v = p.Raw("options");
    if (!v) return out;
    if (!v->is_array()) p.Fail("options", "must be an array of texts or {\"text\", \"sprite\"}");
    for (const auto& o : *v) {
        if (o.is_string()) {
            out.push_back({o.get<std::string>(), ""});
        } else if (o.is_object()) {
            DropdownOption d;
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (!it->is_string()) p.Fail("options", "entry field \"" + it.key() + "\" must be a string");
                if (it.key() == "text") d.text = it->get<std::string>();
                else if (it.key() == "sprite") d.sprite = it->get<std::string>();
                else p.Fail("options", "entry has an unknown field \"" + it.key() + "\" (text, sprite)");
            }
            out.push_back(d);
        } else {
            p.Fail("options", "entries must be texts or {\"text\", \"sprite\"}, not " + JsonKind(o));
        }
    }
    return out;
}
}  // namespace

void Dropdown::Configure(const LayoutProps& p) {
    Selectable::Configure(p);
    captionPath = p.String("caption", captionPath);
    captionIconPath = p.String("captionIcon", captionIconPath);
    templatePath = p.String("template", templatePath);
    itemHeight = p.Number("itemHeight", itemHeight);
    maxVisibleItems = p.Int("maxVisibleItems", maxVisibleItems);
    // Options go first because value is clamped against them: read the other way round, a value of
    // 3 on a dropdown still without options would become 0.
    if (p.Has("options")) options = ReadOptions(p);
    SetValueWithoutNotify(p.Int("value", value));
}

void Dropdown::SetValue(int index) {
    const int before = value;
    SetValueWithoutNotify(index);
    // Compared after clamping: with three options and value 2, SetValue(9) stores 2 again and
    // notifies nobody.
    if (value != before) onValueChanged.Invoke(value);
}

void Dropdown::SetValueWithoutNotify(int index) {
    const int n = static_cast<int>(options.size());
    // The empty case is split off because std::clamp needs an upper bound no lower than the lower
    // one, and n - 1 would be -1.
    value = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (!Owner()) return;
    // The options vector is public and may have shrunk below value; the caption then goes blank
    // and its icon is hidden.
    const bool have = value >= 0 && value < static_cast<int>(options.size());
    const DropdownOption shown = have ? options[static_cast<size_t>(value)] : DropdownOption{};
    if (Object* label = Owner()->Find(captionPath))
        if (auto* t = label->GetComponent<Text>()) t->SetText(shown.text);
    if (Object* icon = Owner()->Find(captionIconPath))
        if (auto* img = icon->GetComponent<Image>()) {
            img->sprite = shown.sprite;
            icon->SetActive(!shown.sprite.empty());
        }
}

// The names and nesting have to match what Show looks up: Viewport/Content/Item, with Item Label
// and Item Icon inside.
Object* Dropdown::BuildDefaultTemplate(Object& parent) const {
    Object* l = parent.AddChild("Dropdown List");
    l->AddComponent<Image>()->color = Color::Rgb(0xF4F2FA);
    auto* sv = l->AddComponent<ScrollView>();
    sv->movement = ScrollView::Movement::Clamped;
    Object* viewport = l->AddChild("Viewport");
    Stretch(*viewport);
    viewport->AddComponent<RectMask>();
    Object* content = viewport->AddChild("Content");
    content->rect.anchorMin = {0, 0};
    content->rect.anchorMax = {1, 0};
    content->rect.pivot = {0.5f, 0};
    content->rect.sizeDelta = {0, itemHeight};
    Object* item = content->AddChild("Item");
    item->SetActive(false);
    item->rect.anchorMin = {0, 0};
    item->rect.anchorMax = {1, 0};
    item->rect.pivot = {0.5f, 0};
    item->rect.sizeDelta = {0, itemHeight};
    item->AddComponent<Image>()->color = Color::Rgb(0xFFFFFF);
    item->AddComponent<Button>();
    Object* icon = item->AddChild("Item Icon");
    icon->rect.anchorMin = {0, 0.5f};
    icon->rect.anchorMax = {0, 0.5f};
    icon->rect.pivot = {0, 0.5f};
    icon->rect.anchoredPosition = {16, 0};
    icon->rect.sizeDelta = {itemHeight * 0.7f, itemHeight * 0.7f};
    auto* iconImage = icon->AddComponent<Image>();
    iconImage->preserveAspect = true;
    iconImage->raycastTarget = false;
    Object* label = item->AddChild("Item Label");
    Stretch(*label);
    // The pivot is centred, so a shift of half the lost width moves only the left edge. At
    // itemHeight 90 the shift is 52 and the width shrinks by 104: the label runs from 104 to the
    // row's right end, clear of the icon, which ends at 79.
    label->rect.anchoredPosition = {itemHeight * 0.4f + 16, 0};
    label->rect.sizeDelta = {-(itemHeight * 0.8f + 32), 0};
    auto* text = label->AddComponent<Text>();
    text->color = Color::Rgb(0x222033);
    text->SetFontSize(itemHeight * 0.45f);
    text->SetWrap(false);
    text->raycastTarget = false;
    return l;
}

void Dropdown::Show() {
    if (list || !Owner() || !IsInteractable()) return;
    Object* root = Canvas::RootOf(*Owner());
    const Rect own = RectMath::WorldRect(*Owner());

    // Behind the list, over everything else: a press outside closes it.
    blocker = root->AddChild("Blocker");
    Stretch(*blocker);
    auto* shade = blocker->AddComponent<Image>();
    shade->color = Color::Clear();
    blocker->AddComponent<Button>()->onClick.Subscribe(this, [this] { Hide(); });

    Object* tmpl = templatePath.empty() ? nullptr : Owner()->Find(templatePath);
    Rect place{own.x, own.y + own.height, own.width, 0};
    if (tmpl) {
        place = RectMath::WorldRect(*tmpl);
        // Added to the root after the blocker, so as a later sibling it draws over it.
        list = tmpl->Clone(root);
        list->SetName("Dropdown List");
    } else {
        list = BuildDefaultTemplate(*root);
    }
    list->SetActive(true);

    Object* content = list->Find("Viewport/Content");
    Object* item = content ? content->Find("Item") : nullptr;
    if (!content || !item) {
        LOG_WARN("widgets: dropdown \"{}\" has a list without Viewport/Content/Item; nothing to choose from", Owner()->Path());
    }
    const float rowH = item && RectMath::Size(*item).y > 0 ? RectMath::Size(*item).y : itemHeight;
    const int n = static_cast<int>(options.size());
    if (content && item) {
        const bool laidOut = content->GetComponent<LayoutGroup>() != nullptr;
        item->SetActive(false);  // the row template itself is not a row
        for (int i = 0; i < n; ++i) {
            const DropdownOption& opt = options[static_cast<size_t>(i)];
            Object* row = item->Clone(content);
            row->SetName("Item " + std::to_string(i) + ": " + opt.text);
            if (!laidOut) {
                row->rect.anchorMin = {0, 0};
                row->rect.anchorMax = {1, 0};
                row->rect.pivot = {0.5f, 0};
                row->rect.anchoredPosition = {0, rowH * static_cast<float>(i)};
                // sizeDelta.x is an inset when the template's anchors are stretched but a full
                // width when they are not; the row is stretched, so only an inset may carry over.
                row->rect.sizeDelta = {item->rect.anchorMax.x > item->rect.anchorMin.x ? item->rect.sizeDelta.x : 0, rowH};
            }
            if (Object* l = row->Find("Item Label"))
                if (auto* t = l->GetComponent<Text>()) t->SetText(opt.text);
            if (Object* ic = row->Find("Item Icon")) {
                if (auto* img = ic->GetComponent<Image>()) img->sprite = opt.sprite;
                ic->SetActive(!opt.sprite.empty());
            }
            if (Object* check = row->Find("Item Checkmark")) check->SetActive(i == value);
            auto* b = row->GetComponent<Button>();
            if (!b) b = row->AddComponent<Button>();
            // i is copied into the lambda, so each row keeps its own index after the loop moves
            // on.
            b->onClick.Subscribe(this, [this, i] { Choose(i); });
            row->SetActive(true);
        }
        if (!laidOut) {
            content->rect.anchorMin.y = content->rect.anchorMax.y = 0;
            content->rect.pivot.y = 0;
            content->rect.anchoredPosition.y = 0;
            // These rows were placed by hand, so the content has to be given their total height
            // here.
            content->rect.sizeDelta.y = rowH * static_cast<float>(n);
        }
    }
    // The list keeps its template's place; a plain list drops below the caption.
    const float viewExtra = tmpl && list->Find("Viewport") ? place.height - RectMath::Size(*list->Find("Viewport")).y : 0;
    // Ten rows of 90 with six visible and 20 extra give 560; two rows give 200. A maxVisibleItems
    // of 0 counts as 1.
    float height = rowH * static_cast<float>(std::min(n, std::max(1, maxVisibleItems))) + std::max(0.0f, viewExtra);
    if (tmpl && place.height > 0) height = std::min(height, place.height);
    // Fixed corner anchors and pivot let anchoredPosition and sizeDelta be plain root coordinates,
    // whatever the template used.
    list->rect.anchorMin = list->rect.anchorMax = {0, 0};
    list->rect.pivot = {0, 0};
    list->rect.localScale = {1, 1};
    list->rect.rotation = 0;
    list->rect.sizeDelta = {place.width, height};
    float top = place.y;
    // On a canvas 1000 high, a dropdown at y 800 and 90 high with a list of 540 would reach 1430,
    // so the list starts at 260 instead.
    if (top + height > RectMath::Size(*root).y) top = std::max(0.0f, own.y - height);  // no room below: open upwards
    list->rect.anchoredPosition = {place.x, top};
    // Show the chosen row.
    if (auto* sv = list->GetComponent<ScrollView>()) {
        // The viewport's size is read just below and can depend on the list size set above, so
        // layout has to run now.
        LayoutRebuilder::ForceRebuildLayoutImmediate(*list);
        if (n > 0 && sv->Content()) {
            const float viewH = RectMath::Size(*sv->Viewport()).y;
            // Centres the chosen row but keeps the offset within the content. With 20 rows of 90
            // in a view of 540, row 8 gives 720 - 225 = 495; row 1 would give -135 and is held at
            // 0.
            const float wanted = std::clamp(rowH * static_cast<float>(value) - (viewH - rowH) * 0.5f, 0.0f,
                                            std::max(0.0f, rowH * static_cast<float>(n) - viewH));
            sv->SetContentPosition({sv->ContentPosition().x, -wanted});
        }
    }
}

void Dropdown::Hide() {
    if (list) list->Destroy();
    if (blocker) blocker->Destroy();
    // Cleared so that IsExpanded turns false and a second Hide does nothing.
    list = nullptr;
    blocker = nullptr;
}

void Dropdown::Choose(int index) {
    // Closed first, so onValueChanged listeners find the dropdown closed and may open it again.
    Hide();
    SetValue(index);
}

void Dropdown::OnPointerClick(const PointerData&) {
    if (!IsInteractable()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::OnShow() {
    Selectable::OnShow();
    RefreshShownValue();
}

void Dropdown::OnHide() {
    Selectable::OnHide();
    // The list and blocker hang from the canvas root, so hiding the dropdown's own object would
    // leave them on screen.
    Hide();
}

// The blocker and the rows hold handlers that capture this, so they must not outlive the dropdown.
void Dropdown::OnDestroy() { Hide(); }
