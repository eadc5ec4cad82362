#include "shell/desktop_quick_search.h"

#include "models/order_enums.h"

#include <QHash>
#include <QVariantList>

namespace mesavo::ui {

namespace {

// Every character whose lower case (as the label's is taken) holds a given character, beyond A to Z: SQLite's
// lower() folds those alone, so the index's labels get these folded by hand for the query's characters.
const QHash<char32_t, QList<char32_t>>& foldedInto()
{
    static const QHash<char32_t, QList<char32_t>> table = [] {
        QHash<char32_t, QList<char32_t>> made;
        for (char32_t u = 0x80; u < 0x20000; ++u) {
            if ((u >= 0xD800 && u < 0xE000) || QChar::toLower(u) == u)
                continue;
            for (const char32_t lowered : QString::fromUcs4(&u, 1).toLower().toUcs4())
                if (!made[lowered].contains(u))
                    made[lowered].append(u);
        }
        return made;
    }();
    return table;
}

} // namespace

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

OrderSelection quickSearchSelection(const QString& query)
{
    if (query.isEmpty())
        return OrderSelection::none();
    // The label lower-cased as the record form does it: A to Z by lower(), and every other character whose
    // lower case holds one of the query's characters by hand. The others cannot take part in a match.
    QString label = QStringLiteral("lower(label)");
    QVariantList folds;
    QList<char32_t> done;
    for (const char32_t c : query.toUcs4()) {
        if (done.contains(c))
            continue;
        done.append(c);
        for (const char32_t source : foldedInto().value(c)) {
            label = QStringLiteral("replace(%1, ?, ?)").arg(label);
            folds << QString::fromUcs4(&source, 1) << QString::fromUcs4(&source, 1).toLower();
        }
    }
    QVariantList binds{query};
    binds += folds;
    binds << query << query;
    return OrderSelection::where_(
        QStringLiteral("(instr(CAST(COALESCE(order_number, 0) AS TEXT), ?) > 0 OR instr(%1, ?) > 0 OR instr(type, ?) > 0)")
            .arg(label),
        binds, [query](const GenericOrder& order) { return matchesOrder(order, query); });
}

QList<GenericOrderPtr> quickSearchOrders(const OrderHistory& history, const QString& query)
{
    if (query.isEmpty())
        return {};
    return history.orders(quickSearchSelection(query), kQuickSearchLimit).orders;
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
