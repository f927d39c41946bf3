/*
 * Carries a product id from the layout to the shop: Configure keeps it, OnStart hooks the button's
 * click, and Buy hands the id to the products controller.
 */
#include "game/monetisation/BuyButton.h"

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/monetisation/ProductsController.h"

void BuyButton::Configure(const LayoutProps& props) { product = props.String("product", ""); }

void BuyButton::OnStart() {
    Button* button = Owner()->GetComponent<Button>();
    if (!button) {
        LOG_ERROR("shop: {} buys \"{}\" but has no button", Owner()->Path(), product);
        return;
    }
    subs.Add(button->onClick, this, &BuyButton::Buy);
}

void BuyButton::Buy() {
    // The controller is looked up at each press; without one the press does nothing.
    if (ProductsController* products = ProductsController::instance) products->PurchaseProduct(product);
}
