/*
 * Finds the ticket line that a displayed row stands for and prepares changed copies of lines.
 * GarcomTicketLines counts a generation up with each change, and garcomFindRealIndex uses it to
 * tell whether a remembered position still holds or the line must be found again by content. That
 * comparison, garcomLinesMatch, rests on the map and pizza helpers here.
 */
#include "lan/client/garcom_line_matching.h"

#include <algorithm>
#include <cmath>

namespace mesavo::lan {

namespace {

constexpr double kPriceTolerance = 1e-9;

// The difference is absolute: 0.1 + 0.2 matches 0.3, while 10.00 and 10.01 stay apart.
bool garcomClose(double a, double b) { return std::abs(a - b) <= kPriceTolerance; }

} // namespace

void GarcomTicketLines::replaceAll(QList<GenericOrderItem> items)
{
    m_items = std::move(items);
    ++m_generation;
}

bool GarcomTicketLines::replaceAt(int position, GenericOrderItem line)
{
    // A refused position leaves the generation as it was, so existing references stay valid.
    if (position < 0 || position >= m_items.size())
        return false;
    m_items[position] = std::move(line);
    ++m_generation;
    return true;
}

bool garcomIntMapsEqual(const OrderedMap<QString, int>& a, const OrderedMap<QString, int>& b)
{
    // With equal sizes it is enough to look up the entries of one map in the other; without this
    // check extra entries in b would go unnoticed. The order of entries does not matter.
    if (a.size() != b.size())
        return false;
    for (const auto& [id, count] : a) {
        const auto other = b.find(id);
        if (!other || *other != count)
            return false;
    }
    return true;
}

bool garcomDoubleMapsEqual(const OrderedMap<QString, double>& a, const OrderedMap<QString, double>& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [id, price] : a) {
        const auto other = b.find(id);
        if (!other || !garcomClose(*other, price))
            return false;
    }
    return true;
}

bool garcomSamePizzaSelection(const std::optional<PizzaSelection>& a, const std::optional<PizzaSelection>& b)
{
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    if (a->variationId != b->variationId || !garcomClose(a->basePrice, b->basePrice))
        return false;
    // No border and a border with an empty id count as the same.
    const QString borderA = a->border ? a->border->borderId : QString();
    const QString borderB = b->border ? b->border->borderId : QString();
    if (borderA != borderB || a->flavors.size() != b->flavors.size())
        return false;
    // Flavours are compared by position, so the same ones in another order make a different pizza.
    for (qsizetype i = 0; i < a->flavors.size(); ++i) {
        const auto& fa = a->flavors[i];
        const auto& fb = b->flavors[i];
        if (fa.flavorId != fb.flavorId || !garcomClose(fa.fraction, fb.fraction) || !garcomClose(fa.price, fb.price))
            return false;
    }
    return true;
}

// A missing note equals an empty one. productionSentQuantity is left out, so a copy from
// garcomLocalCopy still matches its source.
bool garcomLinesMatch(const GenericOrderItem& a, const GenericOrderItem& b)
{
    return a.productId == b.productId && a.note.value_or(QString()) == b.note.value_or(QString())
        && garcomClose(a.unitPrice, b.unitPrice) && garcomSamePizzaSelection(a.pizzaSelection, b.pizzaSelection)
        && garcomIntMapsEqual(a.additions, b.additions) && garcomDoubleMapsEqual(a.additionPrices, b.additionPrices);
}

int garcomFindRealIndex(const GarcomTicketLines& lines, const GenericOrderItem& line,
                        std::optional<GarcomLineRef> ref, bool useHint)
{
    const auto& items = lines.items();
    // A position out of range is ignored and the search below decides. With the current generation
    // the position is returned without looking at the line's content.
    if (ref && ref->position >= 0 && ref->position < items.size()) {
        // The list the row came from is still in place: its position is the line's.
        if (ref->generation == lines.generation())
            return ref->position;
        // A replaced list: the hint counts only while it still names a line like this one.
        if (useHint && garcomLinesMatch(items[ref->position], line))
            return ref->position;
    }
    // Among several matching lines the first is taken; -1 means that none matches.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (garcomLinesMatch(items[i], line))
            return int(i);
    }
    return -1;
}

GenericOrderItem garcomLocalCopy(const GenericOrderItem& line)
{
    GenericOrderItem copy = line;
    copy.productionSentQuantity.reset();
    return copy;
}

// State products take precedence over the choices. One id found in neither list voids the whole
// result, whereas no additions at all give an empty map, not nullopt.
std::optional<OrderedMap<QString, double>> garcomAdditionPrices(const OrderedMap<QString, int>& additions,
                                                                const QList<Product>& stateProducts,
                                                                const QList<Product>& choices)
{
    OrderedMap<QString, double> prices;
    for (const auto& entry : additions) {
        const QString& id = entry.first;
        const auto byId = [&id](const Product& p) { return p.id == id; };
        auto it = std::find_if(stateProducts.begin(), stateProducts.end(), byId);
        if (it == stateProducts.end()) {
            it = std::find_if(choices.begin(), choices.end(), byId);
            if (it == choices.end())
                return std::nullopt;
        }
        prices.insert(id, it->price);
    }
    return prices;
}

QList<GenericOrderItem> garcomWithAdditions(const QList<GenericOrderItem>& items, const GenericOrderItem& edited,
                                            const OrderedMap<QString, int>& additions,
                                            const OrderedMap<QString, double>& prices)
{
    QList<GenericOrderItem> out;
    out.reserve(items.size());
    const QString note = edited.note.value_or(QString());
    for (const auto& line : items) {
        // Only product and note decide, so each line sharing them gets the new additions, whatever
        // it had before. Order and number of lines stay the same.
        if (line.productId == edited.productId && line.note.value_or(QString()) == note) {
            GenericOrderItem copy = garcomLocalCopy(line);
            copy.additions = additions;
            copy.additionPrices = prices;
            out.append(std::move(copy));
        } else {
            out.append(line);
        }
    }
    return out;
}

} // namespace mesavo::lan
