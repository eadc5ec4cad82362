/*
 * Holds a ticket's lines between visits to their owner: the loader fills them at construction and
 * again at each reload, and a removed line can be dropped in between without loading.
 */
#include "ticket/ticket_controller.h"

#include "models/order_amounts.h"

#include <QDebug>

namespace mesavo {

TicketController::TicketController(Loader loadItems) : m_load(std::move(loadItems))
{
    if (m_load)
        m_items = m_load();
}

void TicketController::reload()
{
    const auto before = m_items.size();
    // Loading ends before the list is cleared, so a loader that throws leaves the old lines in
    // place.
    QList<GenericOrderItem> loaded = m_load ? m_load() : QList<GenericOrderItem>();
    m_items.clear();
    m_items.append(loaded);
    qDebug().noquote() << QStringLiteral("[TicketController] reload: %1 -> %2 itens").arg(before).arg(m_items.size());
}

void TicketController::removeItem(const GenericOrderItem& line)
{
    const auto at = m_items.indexOf(line);
    if (at >= 0)
        m_items.removeAt(at);
}

double TicketController::itemsTotal() const
{
    return OrderAmounts::itemsOf(m_items).toReal();
}

} // namespace mesavo
