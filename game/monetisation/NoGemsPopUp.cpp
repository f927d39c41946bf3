/*
 * Fills the buy button of the gem banner offer from the products controller, both on creation and
 * at each showing; a missing text is skipped, and without a controller the layout's own texts
 * stay.
 */
#include "game/monetisation/NoGemsPopUp.h"

#include "engine/scene/Object.h"
#include "engine/widgets/Text.h"
#include "game/monetisation/ProductsController.h"

void NoGemsPopUp::OnCreate() { Fill(); }

void NoGemsPopUp::OnShow() { Fill(); }

void NoGemsPopUp::Fill() {
    if (Object* o = Owner()->Find("Panel/BtnBuy/Price")) btnValueTxt = o->GetComponent<Text>();
    if (Object* o = Owner()->Find("Panel/BtnBuy/Desc")) btnDescTxt = o->GetComponent<Text>();
    const ProductsController* products = ProductsController::instance;
    if (!products) return;
    if (btnValueTxt) btnValueTxt->SetText(products->LocalizedPrice("Gems Banner"));
    if (btnDescTxt) btnDescTxt->SetText(std::to_string(products->gemsBannerValue) + " GEMS");
}
