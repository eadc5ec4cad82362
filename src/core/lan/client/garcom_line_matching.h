#pragma once

// How a waiter terminal names an order line to the host. The host knows a line only by its position in
// the order's list, and its detail can replace the terminal's list at any moment, so a row's position is
// trusted only while the list it was built from is still in place; otherwise the line is looked up again.

#include "models/generic_order_item.h"
#include "models/product.h"

#include <QList>
#include <optional>

namespace mesavo::lan {

// Where a row stood when it was built: its position and the generation of the list it came from.
struct GarcomLineRef {
    int position = -1;
    quint64 generation = 0;
};

// The terminal's copy of the order's lines, in the host's order. Every replacement, a host detail or a
// local edit, raises the generation.
class GarcomTicketLines {
public:
    const QList<GenericOrderItem>& items() const { return m_items; }
    quint64 generation() const { return m_generation; }
    void replaceAll(QList<GenericOrderItem> items);
    // False when the position is outside the list.
    bool replaceAt(int position, GenericOrderItem line);
    GarcomLineRef refAt(int position) const { return {position, m_generation}; }

private:
    QList<GenericOrderItem> m_items;
    quint64 m_generation = 0;
};

bool garcomIntMapsEqual(const OrderedMap<QString, int>& a, const OrderedMap<QString, int>& b);
bool garcomDoubleMapsEqual(const OrderedMap<QString, double>& a, const OrderedMap<QString, double>& b);
bool garcomSamePizzaSelection(const std::optional<PizzaSelection>& a, const std::optional<PizzaSelection>& b);
// Product, note (none as empty), unit price, pizza, additions and their prices; quantity, weight, served,
// sale mode and production fields are not compared.
bool garcomLinesMatch(const GenericOrderItem& a, const GenericOrderItem& b);

// The line's index in the list, −1 when it is not there. With useHint, the row's position answers while
// its list is in place, or when the line now at that position still matches; otherwise (and without a
// hint, except for an unchanged list) the first matching line answers.
int garcomFindRealIndex(const GarcomTicketLines& lines, const GenericOrderItem& line,
                        std::optional<GarcomLineRef> ref, bool useHint);

// A line's local stand-in until the host's next detail: its production count is left empty.
GenericOrderItem garcomLocalCopy(const GenericOrderItem& line);

// Each addition's price: the state's product of that id first, else the sheet's choice; none when one
// of them is in neither.
std::optional<OrderedMap<QString, double>> garcomAdditionPrices(const OrderedMap<QString, int>& additions,
                                                                const QList<Product>& stateProducts,
                                                                const QList<Product>& choices);
// Every line of the same product and note as the edited one gets the new additions and prices.
QList<GenericOrderItem> garcomWithAdditions(const QList<GenericOrderItem>& items, const GenericOrderItem& edited,
                                            const OrderedMap<QString, int>& additions,
                                            const OrderedMap<QString, double>& prices);

} // namespace mesavo::lan
