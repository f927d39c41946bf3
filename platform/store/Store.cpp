/*
 * Keeps one unowned, process-wide pointer to the current store service, and looks products up by
 * exact name with a linear scan over whatever Products() returns at that moment.
 */
#include "platform/store/Store.h"

namespace {
StoreService* installed = nullptr;
}

const StoreProduct* StoreService::Find(const std::string& productName) const {
    for (const StoreProduct& product : Products())
        if (product.name == productName) return &product;
    return nullptr;
}

std::string StoreService::LocalizedPrice(const std::string& productName) const {
    const StoreProduct* product = Find(productName);
    return product ? product->localizedPrice : "";
}

namespace Store {
void Install(StoreService* service) { installed = service; }
StoreService* Get() { return installed; }
}  // namespace Store
