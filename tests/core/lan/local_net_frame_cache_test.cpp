/*
 * Checks that the frames served by LocalNetFrameCache equal, text for text, what LocalNetProtocol
 * encodes from the same records at that moment. A Sample holds an order and its lines, and an Edit
 * is applied to one Sample between two rounds of comparison, so the second round meets a cache
 * that the first has already filled. The later tests change the list of summaries instead, or drop
 * kept details before an edit.
 */
#include "lan/local_net_frame_cache.h"
#include "lan/local_net_protocol.h"

#include "models/clock.h"

#include <gtest/gtest.h>

#include <functional>

namespace mesavo::lan {
namespace {

// One order with its lines and its snapshot entry, edited the ways the state edits them.
struct Sample {
    GenericOrder order;
    QList<GenericOrderItem> items;
    // Starts from the order's own summary and puts in what the lines contribute. totalItems counts
    // lines, not units: the one line of quantity 2 made by sample() gives 1.
    GarcomOrderSummary summary() const
    {
        auto s = GarcomOrderSummary::fromOrder(order);
        s.totalItems = int(items.size());
        for (const auto& item : items)
            s.total += item.total().toReal();
        return s;
    }
};

Sample sample(const char* id, const char* label)
{
    GenericOrder::CreateArgs args;
    args.createdAt = LocalDateTime::fromParts(2026, 3, 1, 12, 0, 0);
    args.label = QString::fromLatin1(label);
    Sample s{GenericOrder::create(args), {}};
    s.order.id = QString::fromLatin1(id);
    GenericOrderItem line;
    line.productId = QStringLiteral("p1");
    line.quantity = 2;
    line.unitPrice = 8;
    s.items.append(line);
    return s;
}

struct Edit {
    const char* name;
    std::function<void(Sample&)> apply;
};

class FrameCacheEditTest : public ::testing::TestWithParam<Edit> {};

// After every kind of edit, the cached frames are the encoder's frames for the records as they are now:
// never the text of the records as they were.
TEST_P(FrameCacheEditTest, FramesMatchTheEncoderAfterTheEdit)
{
    LocalNetFrameCache cache;
    Sample a = sample("o1", "Mesa 1");
    Sample b = sample("o2", "Mesa 2");
    // Captures by reference, so the call after the edit builds its summaries and expectations from
    // the edited a. The untouched b is compared again as well, since a change to one order must
    // not disturb the frames of another.
    const auto check = [&] {
        const QList<GarcomOrderSummary> summaries = {a.summary(), b.summary()};
        EXPECT_EQ(cache.ordersSnapshot(summaries, true).toStdString(),
                  LocalNetProtocol::encodeOrdersSnapshot(summaries, true).toStdString());
        for (const Sample* s : {&a, &b}) {
            EXPECT_EQ(cache.orderDetail(s->order, s->items).toStdString(),
                      LocalNetProtocol::encodeOrderDetail(s->order, s->items).toStdString());
            EXPECT_EQ(cache.orderUpdatedAck(s->order, s->items, s->summary()).toStdString(),
                      LocalNetProtocol::encodeOrderUpdatedAck(s->order.id, &s->order, s->items, s->summary())
                          .toStdString());
        }
    };
    check();
    GetParam().apply(a);
    check();
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FrameCacheEditTest,
    ::testing::Values(
        Edit{"nothing", [](Sample&) {}},
        Edit{"label_in_place", [](Sample& s) { s.order.label = QStringLiteral("Mesa 9"); }},
        Edit{"version_and_history",
             [](Sample& s) {
                 s.order.incrementVersion();
                 s.order.addHistoryEntry(OrderHistoryAction::itemAdded, QStringLiteral("1x Suco"), QStringLiteral("Ana"));
             }},
        Edit{"line_appended", [](Sample& s) { s.items.append(s.items.first()); }},
        Edit{"line_served_in_place", [](Sample& s) { s.items[0].served = true; }},
        Edit{"line_sent_in_place", [](Sample& s) { s.items[0].productionSentQuantity = 2; }},
        Edit{"addition_count", [](Sample& s) { s.items[0].additions.insert(QStringLiteral("a1"), 1); }},
        Edit{"lines_cleared", [](Sample& s) { s.items.clear(); }},
        Edit{"discount", [](Sample& s) { s.order.discountValue = 3.5; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCacheTest, SnapshotFollowsTheListAsItChanges)
{
    LocalNetFrameCache cache;
    const Sample a = sample("o1", "Mesa 1");
    const Sample b = sample("o2", "Mesa 2");
    const QList<QList<GarcomOrderSummary>> lists = {
        {a.summary(), b.summary()}, {b.summary(), a.summary()}, {b.summary()}, {}, {a.summary()}};
    for (const auto& list : lists)
        for (const bool open : {true, false})
            EXPECT_EQ(cache.ordersSnapshot(list, open).toStdString(),
                      LocalNetProtocol::encodeOrdersSnapshot(list, open).toStdString());
}

TEST(FrameCacheTest, ForgottenDetailsAreEncodedAgain)
{
    LocalNetFrameCache cache;
    Sample a = sample("o1", "Mesa 1");
    const Sample b = sample("o2", "Mesa 2");
    cache.orderDetail(a.order, a.items);
    cache.orderDetail(b.order, b.items);
    cache.keepDetailsOf({b.summary()});
    // a was left out of the kept summaries, so its next frame must be built from the new label;
    // the text from the first call still says Mesa 1.
    a.order.label = QStringLiteral("Mesa 5");
    EXPECT_EQ(cache.orderDetail(a.order, a.items), LocalNetProtocol::encodeOrderDetail(a.order, a.items));
}

} // namespace
} // namespace mesavo::lan
