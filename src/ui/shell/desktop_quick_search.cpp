#include "shell/desktop_quick_search.h"

#include "models/order_enums.h"

namespace mesavo::ui {

QString normalizeQuickSearchQuery(const QString& text) { return text.trimmed().toLower(); }

bool matchesOrder(const GenericOrder& order, const QString& query)
{
    if (query.isEmpty())
        return false;
    if (QString::number(order.orderNumber.value_or(0)).contains(query))
        return true;
    if (order.label.toLower().contains(query))
        return true;
    return toStorage(order.type).contains(query);
}

QList<GenericOrderPtr> quickSearchOrders(const QList<GenericOrderPtr>& orders, const QString& query)
{
    QList<GenericOrderPtr> found;
    for (const auto& order : orders) {
        if (found.size() == kQuickSearchLimit)
            break;
        if (order && matchesOrder(*order, query))
            found.append(order);
    }
    return found;
}

QList<Product> quickSearchProducts(const QList<Product>& products, const QString& query)
{
    QList<Product> found;
    if (query.isEmpty())
        return found;
    for (const auto& product : products) {
        if (found.size() == kQuickSearchLimit)
            break;
        if (product.active && product.name.toLower().contains(query))
            found.append(product);
    }
    return found;
}

QString quickSearchOrderTitle(const GenericOrder& order)
{
    const QString label = order.label.trimmed();
    if (!label.isEmpty())
        return label;
    switch (order.type) {
    case GenericOrderType::mesa: return QStringLiteral("Mesa");
    case GenericOrderType::balcao: return QStringLiteral("Balcao");
    case GenericOrderType::delivery: return QStringLiteral("Delivery");
    }
    return QString();
}

QString quickSearchOrderSubtitle(const GenericOrder& order)
{
    return u'#' + QStringLiteral("%1").arg(order.orderNumber.value_or(0), 3, 10, QLatin1Char('0'));
}

} // namespace mesavo::ui
