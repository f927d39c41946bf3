#pragma once
// A buy button: its press asks the products controller for its product.
//
// Layout: {"type": "BuyButton", "product": "coins1"} on a button's object.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;

class BuyButton : public Component {
public:
    std::string product;   // an id of the product table, e.g. "gemsbanner"

    void Configure(const LayoutProps& props);
    void OnStart() override;   // listens to the button on its object
    void Buy();                // ProductsController::PurchaseProduct(product)

private:
    Subscriptions subs;
};
