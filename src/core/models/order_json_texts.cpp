#include "models/order_json_texts.h"

namespace mesavo {

namespace {

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

template <typename Map>
void makeRoom(Map& map, qsizetype kept)
{
    if (map.size() >= kept)
        map.clear();
}

} // namespace

OrderJsonTexts& OrderJsonTexts::local()
{
    thread_local OrderJsonTexts texts;
    return texts;
}

std::string OrderJsonTexts::order(const GenericOrder& order)
{
    if (auto it = m_orders.constFind(order.id); it != m_orders.cend() && it->order.sameContent(order))
        return it->text;
    makeRoom(m_orders, kKept);
    return m_orders.insert(order.id, OrderEntry{order, compact(order.toJson())})->text;
}

std::string OrderJsonTexts::lines(const QString& orderId, const QList<GenericOrderItem>& items)
{
    if (auto it = m_lines.constFind(orderId); it != m_lines.cend() && it->items == items)
        return it->text;
    Json array = Json::array();
    for (const auto& item : items)
        array.push_back(item.toJson());
    makeRoom(m_lines, kKept);
    return m_lines.insert(orderId, LinesEntry{items, compact(array)})->text;
}

} // namespace mesavo
