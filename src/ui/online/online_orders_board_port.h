#pragma once

#include "orders/orders_page_neighbours.h"

#include <memory>

namespace mesavo::ui {

struct DesktopScope;

// The board's online port over the state's runtime: the quick access card's inputs, the pending cards and
// the progress strips. Without a runtime (the inert stand-in) it answers as the base port does.
std::shared_ptr<OrdersOnlinePort> makeOnlineOrdersBoardPort(const DesktopScope* scope);

} // namespace mesavo::ui
