#include "shell/desktop_quick_search.h"

#include "items/picker_sections.h"
#include "l10n/app_localizations.h"
#include "models/order_enums.h"
#include "orders/creation/customer_search.h"

#include <QHash>
#include <QVariantList>

namespace mesavo::ui {

namespace {

// Every character whose folded form (lower case, accents of a, e, i, o, u and c removed, as the label's is
// taken) holds a given character, beyond A to Z: SQLite's lower() folds those alone, so the index's labels
// get these folded by hand for the query's characters.
const QHash<char32_t, QList<char32_t>>& foldedInto()
{
    static const QHash<char32_t, QList<char32_t>> table = [] {
        QHash<char32_t, QList<char32_t>> made;
        for (char32_t u = 0x80; u < 0x20000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const QString source = QString::fromUcs4(&u, 1);
            const QString folded = foldSearchText(source);
            if (folded == source)
                continue;
            for (const char32_t c : folded.toUcs4())
                if (!made[c].contains(u))
                    made[c].append(u);
        }
        return made;
    }();
    return table;
}

bool ofCustomer(const GenericOrder& order, const QStringList& customerIds)
{
    return order.customerId && customerIds.contains(*order.customerId);
}

} // namespace

QString normalizeQuickSearchQuery(const QString& text) { return foldSearchText(text.trimmed()); }

QString quickSearchPhoneDigits(const QString& query)
{
    for (const QChar c : query)
        if (c.isLetter())
            return {};
    const QString digits = customerSearchDigits(query);
    return digits.size() >= kQuickSearchPhoneDigitsFrom ? digits : QString();
}

QStringList quickSearchCustomerIds(const QList<Customer>& customers, const QString& query)
{
    const QString digits = quickSearchPhoneDigits(query);
    QStringList ids;
    if (digits.isEmpty())
        return ids;
    for (const auto& customer : customers)
        if (customerPhoneMatches(customer, digits) && !customer.id.isEmpty())
            ids.append(customer.id);
    return ids;
}

bool matchesOrder(const GenericOrder& order, const QString& query)
{
    if (query.isEmpty())
        return false;
    if (QString::number(order.orderNumber.value_or(0)).contains(query))
        return true;
    if (foldSearchText(order.label).contains(query))
        return true;
    return toStorage(order.type).contains(query);
}

QList<GenericOrderPtr> quickSearchOrders(const QList<GenericOrderPtr>& orders, const QString& query,
                                         const QStringList& customerIds)
{
    QList<GenericOrderPtr> found;
    for (const auto& order : orders) {
        if (found.size() == kQuickSearchLimit)
            break;
        if (order && (matchesOrder(*order, query) || ofCustomer(*order, customerIds)))
            found.append(order);
    }
    return found;
}

OrderSelection quickSearchSelection(const QString& query, const QStringList& customerIds)
{
    if (query.isEmpty())
        return OrderSelection::none();
    // The label folded as the record form does it: A to Z by lower(); every other character whose folded form
    // is one of the query's characters stands beside it in a GLOB class (nested replace() calls, one per accented
    // letter, overflow SQLite's parser); the few whose folded form is longer are replaced first. The others
    // cannot take part in a match.
    QString label = QStringLiteral("lower(label)");
    QVariantList replacements;
    QList<char32_t> replaced;
    QString pattern = QStringLiteral("*");
    for (const char32_t c : query.toUcs4()) {
        const QString typed = QString::fromUcs4(&c, 1);
        QString alike;
        for (const char32_t source : foldedInto().value(c)) {
            const QString written = QString::fromUcs4(&source, 1);
            const QString folded = foldSearchText(written);
            if (folded.toUcs4().size() == 1) {
                alike += written;
            } else if (!replaced.contains(source)) {
                replaced.append(source);
                label = QStringLiteral("replace(%1, ?, ?)").arg(label);
                replacements << written << folded;
            }
        }
        if (!alike.isEmpty())
            pattern += u'[' + typed + alike + u']';
        else if (c == U'*' || c == U'?' || c == U'[')
            pattern += u'[' + typed + u']'; // GLOB's own characters, taken literally
        else
            pattern += typed;
    }
    pattern += u'*';
    QVariantList binds{query};
    binds += replacements;
    binds << pattern << query;
    const OrderSelection byText = OrderSelection::where_(
        QStringLiteral("(instr(CAST(COALESCE(order_number, 0) AS TEXT), ?) > 0 OR %1 GLOB ? OR instr(type, ?) > 0)").arg(label),
        binds, [query](const GenericOrder& order) { return matchesOrder(order, query); });
    if (customerIds.isEmpty())
        return byText;
    // A phone finds its customers' orders by their ids, which the index holds.
    return byText || OrderSelection::inList(QStringLiteral("customer_id"), customerIds,
                                            [](const GenericOrder& order) { return order.customerId; });
}

QList<GenericOrderPtr> quickSearchOrders(const OrderHistory& history, const QString& query, const QStringList& customerIds)
{
    if (query.isEmpty())
        return {};
    return history.orders(quickSearchSelection(query, customerIds), kQuickSearchLimit).orders;
}

QList<Product> quickSearchProducts(const QList<Product>& products, const QString& query)
{
    QList<Product> found;
    if (query.isEmpty())
        return found;
    for (const auto& product : products) {
        if (found.size() == kQuickSearchLimit)
            break;
        if (product.active && foldSearchText(product.name).contains(query))
            found.append(product);
    }
    return found;
}

QString quickSearchOrderTitle(const AppLocalizations& l10n, const GenericOrder& order)
{
    const QString label = order.label.trimmed();
    if (!label.isEmpty())
        return label;
    switch (order.type) {
    case GenericOrderType::mesa: return l10n.table();
    case GenericOrderType::balcao: return l10n.counter();
    case GenericOrderType::delivery: return l10n.delivery();
    }
    return QString();
}

QString quickSearchOrderSubtitle(const GenericOrder& order)
{
    return u'#' + QStringLiteral("%1").arg(order.orderNumber.value_or(0), 3, 10, QLatin1Char('0'));
}

} // namespace mesavo::ui
