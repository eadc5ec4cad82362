#pragma once

#include "models/generic_order_item.h"

#include <QList>
#include <QSet>
#include <functional>
#include <memory>

namespace mesavo {

// The lines one ticket shows, loaded from its owner, and which of its rows are expanded. The expansion is
// kept across reloads: rows are known by their index in the full list.
class TicketController {
public:
    using Loader = std::function<QList<GenericOrderItem>()>;

    explicit TicketController(Loader loadItems);

    // Loads the lines again into the same list.
    void reload();
    // Drops the first line equal to this one (the state removed it; the next reload agrees).
    void removeItem(const GenericOrderItem& line);
    double itemsTotal() const;

    const QList<GenericOrderItem>& items() const { return m_items; }
    const std::shared_ptr<QSet<int>>& expandedIndexes() const { return m_expanded; }

private:
    Loader m_load;
    QList<GenericOrderItem> m_items;
    std::shared_ptr<QSet<int>> m_expanded = std::make_shared<QSet<int>>();
};

} // namespace mesavo
