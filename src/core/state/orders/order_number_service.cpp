/*
 * Hands out order numbers that start at 1 each day and repairs the ones orders already carry. The
 * numbering shares m_counters, keyed by dayKey: nextNumber and reconcile raise a day's entry in
 * memory only, and persist or addToBatch writes the counters out as JSON text, which load reads
 * back through decodeText. load replaces the counters, so it belongs before any numbering.
 */
#include "state/orders/order_number_service.h"

#include "state/store/preference_keys.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace mesavo {

QString OrderNumberService::dayKey(const LocalDateTime& time)
{
    return QStringLiteral("%1-%2-%3")
        .arg(time.year(), 4, 10, QLatin1Char('0'))
        .arg(time.month(), 2, 10, QLatin1Char('0'))
        .arg(time.day(), 2, 10, QLatin1Char('0'));
}

QString OrderNumberService::format(int number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')); }

OrderNumberSequences OrderNumberService::decode(const Json& value)
{
    if (value.is_string())
        return decodeText(json::fromUtf8(value.get<std::string>()));
    OrderNumberSequences result;
    if (!value.is_object())
        return result;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!json::isNumber(&it.value()))
            continue;
        // Fractions are cut, 7.9 giving 7, and the range is tested while the value is still a
        // double, because converting an out-of-range double to int is undefined.
        const double number = std::trunc(it.value().get<double>());
        if (number >= 0 && number <= double(INT_MAX))
            result.insert(json::fromUtf8(it.key()), int(number));
    }
    return result;
}

OrderNumberSequences OrderNumberService::decodeText(const QString& text)
{
    if (text.isEmpty())
        return {};
    auto value = json::parse(text.toStdString());
    // A string inside the text is refused, since decode would hand it back here; this limits the
    // unwrapping to one level.
    if (!value || value->is_string())
        return {};
    return decode(*value);
}

int OrderNumberService::nextNumber(const LocalDateTime& time, const QList<GenericOrderPtr>& orders)
{
    const QString key = dayKey(time);
    int c = m_counters.value(key, 0);
    const LocalDateTime day = time.startOfDay();
    // The range runs from midnight up to, not including, the next. With a counter of 4 and a
    // stored highest of 7 the order gets 8, which is also the new counter. Without an answer, the
    // passed orders of that day are scanned instead.
    if (const auto stored = m_storedHighest ? m_storedHighest(day, day.addDays(1)) : std::nullopt) {
        c = std::max(c, *stored);
    } else {
        for (const auto& order : orders)
            if (dayKey(order->createdAt) == key)
                c = std::max(c, order->orderNumber.value_or(0));
    }
    m_counters.insert(key, c + 1);
    return c + 1;
}

bool OrderNumberService::reconcile(const QList<GenericOrderPtr>& orders, QList<GenericOrderPtr>* renumbered)
{
    std::vector<Numbered> plain;
    plain.reserve(size_t(orders.size()));
    for (const auto& order : orders)
        plain.push_back({order->id, order->createdAt, order->orderNumber});
    const auto changed = reconcileNumbers(plain);
    for (size_t k : changed) {
        const auto& order = orders[qsizetype(k)];
        order->orderNumber = plain[k].number;
        if (renumbered)
            renumbered->append(order);
    }
    return !changed.empty();
}

// Takes each day in two passes: the first leaves a valid number with the earliest order holding it
// and clears the others, the second fills the gaps above the highest. With no counter and numbers
// 1, 1, none, 5 in creation order, the result is 1, 6, 7, 5.
std::vector<size_t> OrderNumberService::reconcileNumbers(std::vector<Numbered>& orders)
{
    QList<QString> days;
    QHash<QString, std::vector<size_t>> byDay;
    for (size_t k = 0; k < orders.size(); ++k) {
        const QString key = dayKey(orders[k].createdAt);
        auto it = byDay.find(key);
        if (it == byDay.end()) {
            days << key;
            it = byDay.insert(key, {});
        }
        it->push_back(k);
    }
    std::vector<size_t> changed;
    for (const QString& key : days) {
        auto list = byDay.value(key);
        // Creation time decides who keeps a duplicated number; orders created at the same moment
        // are ranked by id.
        std::stable_sort(list.begin(), list.end(), [&orders](size_t a, size_t b) {
            if (orders[a].createdAt != orders[b].createdAt)
                return orders[a].createdAt < orders[b].createdAt;
            return orders[a].id < orders[b].id;
        });
        const int stored = m_counters.value(key, 0);
        // Starting from the stored counter keeps numbers given earlier that day from coming back,
        // even if their orders are gone: with a counter of 9 and a highest kept number of 5, the
        // next is 10.
        int j = stored;
        QSet<int> used;
        for (size_t k : list) {
            if (!orders[k].number)
                continue;
            const int number = *orders[k].number;
            if (number > 0 && !used.contains(number)) {
                used.insert(number);
                j = std::max(j, number);
            } else {
                orders[k].number.reset();
            }
        }
        for (size_t k : list) {
            if (!orders[k].number) {
                orders[k].number = ++j;
                changed.push_back(k);
            }
        }
        if (j != stored)
            m_counters.insert(key, j);
    }
    // Positions were gathered by day and creation time; this puts them back in the caller's order.
    std::sort(changed.begin(), changed.end());
    return changed;
}

void OrderNumberService::coverNumber(const LocalDateTime& day, int highest)
{
    const QString key = dayKey(day);
    if (highest > m_counters.value(key, 0))
        m_counters.insert(key, highest);
}

namespace {
QString encode(const OrderNumberSequences& counters)
{
    Json object = Json::object();
    for (const auto& [key, value] : counters)
        object[json::utf8(key)] = value;
    return QString::fromStdString(object.dump());
}
} // namespace

void OrderNumberService::persist() { m_store.setString(prefkeys::orderNumberSequences, encode(m_counters)); }

void OrderNumberService::addToBatch(PreferenceBatch& batch) const
{
    batch.setString(prefkeys::orderNumberSequences, encode(m_counters));
}

void OrderNumberService::load()
{
    m_counters = decodeText(m_store.getString(prefkeys::orderNumberSequences).value_or(QString()));
}

bool OrderNumberService::initialize(const QList<GenericOrderPtr>& orders)
{
    load();
    const bool changed = reconcile(orders);
    // Saved even when no order changed, since reconcile may still have raised a counter.
    persist();
    return changed;
}

bool OrderNumberService::replaceAndReconcile(const OrderNumberSequences& counters, const QList<GenericOrderPtr>& orders)
{
    const bool changed = replaceAndReconcileUnsaved(counters, orders);
    persist();
    return changed;
}

bool OrderNumberService::replaceAndReconcileUnsaved(const OrderNumberSequences& counters,
                                                    const QList<GenericOrderPtr>& orders)
{
    // The given counters go in first, because reconcile numbers on top of whatever m_counters
    // holds.
    m_counters = counters;
    return reconcile(orders);
}

void OrderNumberService::clear()
{
    m_counters.clear();
    m_store.remove(prefkeys::orderNumberSequences);
}

} // namespace mesavo
