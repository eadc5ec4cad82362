#pragma once

#include "models/cash_session.h"
#include "models/category.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"

#include <QList>
#include <functional>
#include <memory>

namespace mesavo {

// Live views of the state's collections, read anew on every call.
struct ReportsDataProviders {
    std::function<QList<GenericOrderPtr>()> orders;
    std::function<OrderItemsById()> orderItems;
    std::function<QList<Product>()> products;
    std::function<QList<Category>()> categories;
    std::function<QList<CashSession>()> cashSessions;
};

// The report engine as the state sees it: told to drop whatever it derived after every order change.
class ReportsCachePort {
public:
    virtual ~ReportsCachePort() = default;
    virtual void invalidateCache() = 0;
};

using ReportsCacheFactory = std::function<std::shared_ptr<ReportsCachePort>(ReportsDataProviders)>;

} // namespace mesavo
