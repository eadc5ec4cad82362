/*
 * Compares the JSON text that OrderJsonTexts returns for an order's lines with a fresh encoding of
 * the same list, after each of a chain of edits made under one order id, so that a stale line
 * shows as a difference in the text.
 */
#include "models/order_json_texts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mesavo;

namespace {

// The reference text: compact, without line breaks, and with invalid UTF-8 replaced instead of
// throwing. The comparison is exact, so these settings have to match those behind OrderJsonTexts.
std::string fullEncoding(const QList<GenericOrderItem>& items)
{
    Json array = Json::array();
    for (const auto& item : items)
        array.push_back(item.toJson());
    return array.dump(-1, ' ', false, Json::error_handler_t::replace);
}

GenericOrderItem line(const char* productId, int quantity)
{
    GenericOrderItem item;
    item.productId = QString::fromLatin1(productId);
    item.quantity = quantity;
    item.unitPrice = 12.5;
    return item;
}

// Each line's text is reused only while that very line is unchanged: after every kind of edit the text is
// the one a full encoding gives.
TEST(OrderJsonTextsTest, LinesAreTheFullEncodingAfterEveryEdit)
{
    // The edits build on each other, so their order matters: the swap needs the two lines left
    // after the removal, and last() needs a list that has not been cleared yet.
    const std::vector<std::pair<const char*, std::function<void(QList<GenericOrderItem>&)>>> edits = {
        {"append", [](auto& l) { l.append(line("p3", 1)); }},
        {"edit a middle line in place", [](auto& l) { l[1].note = QStringLiteral("sem cebola"); }},
        {"remove the first", [](auto& l) { l.removeFirst(); }},
        {"swap two", [](auto& l) { l.swapItemsAt(0, 1); }},
        {"same size, other line", [](auto& l) { l[0] = line("p9", 4); }},
        {"quantity of the last", [](auto& l) { l.last().quantity = 7; }},
        {"empty", [](auto& l) { l.clear(); }},
        {"again", [](auto& l) { l.append(line("p1", 2)); }},
    };
    auto& texts = OrderJsonTexts::local();
    QList<GenericOrderItem> items{line("p1", 2), line("p2", 1)};
    const QString orderId = QStringLiteral("order-texts-1");
    // This first call stores the texts, so the first edit already meets earlier ones.
    EXPECT_EQ(texts.lines(orderId, items), fullEncoding(items));
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit(items);
        EXPECT_EQ(texts.lines(orderId, items), fullEncoding(items));
    }
}

} // namespace
