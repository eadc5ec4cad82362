#include "order_engine_fixture.h"

#include "l10n/app_localizations_lookup.h"

#include <limits>

namespace mesavo::test {
namespace {

class OrderDeliveryEditTest : public OrderEngineFixture {
public:
    GenericOrderPtr delivery;

    void SetUp() override
    {
        OrderEngineFixture::SetUp();
        delivery = create(GenericOrderType::delivery, QStringLiteral("Rua A"), 5);
        add(delivery->id, QStringLiteral("burger"));
        drain();
    }

    DeliveryEdit sample() const
    {
        DeliveryEdit edit;
        edit.deliveryAddress = QStringLiteral("Rua B, 10");
        edit.deliveryFee = 7.5;
        edit.customerId = QStringLiteral("cust_1");
        edit.courierId = QStringLiteral("c1");
        edit.courierName = QStringLiteral("João");
        edit.courierCost = 4;
        edit.courierAssignedAt = LocalDateTime::fromParts(2026, 3, 7, 12, 5);
        return edit;
    }
};

TEST_F(OrderDeliveryEditTest, RefusalsChangeNothingInMemoryOrStore)
{
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    EXPECT_REFUSED_UNCHANGED(*this, state->updateGenericOrderDelivery(QStringLiteral("nope"), sample()),
                             l10n->errorOrderNotFound());
    struct Case {
        const char* name;
        double fee;
        double cost;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{"fee nan", nan, 1}, Case{"fee inf", inf, 1}, Case{"cost -inf", 1, -inf}, Case{"cost nan", 1, nan}}) {
        SCOPED_TRACE(c.name);
        auto edit = sample();
        edit.deliveryFee = c.fee;
        edit.courierCost = c.cost;
        EXPECT_REFUSED_UNCHANGED(*this, state->updateGenericOrderDelivery(delivery->id, edit),
                                 l10n->errorInvalidAdjustmentValue());
    }
}

TEST_F(OrderDeliveryEditTest, WritesEveryFieldClampedInOneStepAndARestartKeepsIt)
{
    struct Case {
        const char* name;
        double fee, cost;
        double storedFee, storedCost;
    };
    const Case cases[] = {
        {"in range", 7.5, 4, 7.5, 4},
        {"above the limits", 12000, 1'500'000, 9999, 999999},
        {"negative", -3, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto edit = sample();
        edit.deliveryFee = c.fee;
        edit.courierCost = c.cost;
        const int version = delivery->syncVersion;
        const int entries = delivery->history.size();
        int notified = 0;
        const auto listener = state->addListener([&] { ++notified; });
        state->updateGenericOrderDelivery(delivery->id, edit);
        state->removeListener(listener);
        drain();
        EXPECT_EQ(delivery->syncVersion, version + 1);
        EXPECT_EQ(delivery->history.size(), entries);
        EXPECT_GE(notified, 1);
        EXPECT_EQ(delivery->deliveryAddress, edit.deliveryAddress);
        EXPECT_EQ(delivery->deliveryFee, c.storedFee);
        EXPECT_EQ(delivery->courierCost, c.storedCost);
        EXPECT_EQ(delivery->courierName, QStringLiteral("João"));
        EXPECT_EQ(delivery->courierNameSnapshot, QStringLiteral("João"));

        // What a restart reads.
        AppState reloaded(store);
        QCoro::waitFor(reloaded.initialize());
        const auto stored = reloaded.findGenericOrder(delivery->id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->deliveryAddress, edit.deliveryAddress);
        EXPECT_EQ(stored->deliveryFee, c.storedFee);
        EXPECT_EQ(stored->customerId, edit.customerId);
        EXPECT_EQ(stored->courierId, edit.courierId);
        EXPECT_EQ(stored->courierName, edit.courierName);
        EXPECT_EQ(stored->courierNameSnapshot, edit.courierName);
        EXPECT_EQ(stored->courierCost, c.storedCost);
        EXPECT_EQ(stored->courierAssignedAt, edit.courierAssignedAt);
    }
}

TEST_F(OrderDeliveryEditTest, AClosedOrderIsCorrectedAndTheWaitersSeeAnOpenOne)
{
    const int snapshots = host->snapshots.size();
    auto edit = sample();
    state->updateGenericOrderDelivery(delivery->id, edit);
    drain();
    ASSERT_GT(host->snapshots.size(), snapshots);
    const auto& last = host->snapshots.last();
    const auto it = std::find_if(last.begin(), last.end(), [&](const GarcomOrderSummary& s) { return s.id == delivery->id; });
    ASSERT_NE(it, last.end());
    EXPECT_EQ(it->deliveryFee, 7.5);

    PaymentsStateFacade::AddPaymentArgs payment;
    payment.orderId = delivery->id;
    payment.method = QStringLiteral("Dinheiro");
    payment.amount = 32.5; // the burger and the fee
    waitOrThrow(state->addGenericOrderPayment(payment));
    waitOrThrow(state->closeGenericOrder(delivery->id));
    edit.deliveryAddress.reset();
    edit.courierId.reset();
    edit.courierName.reset();
    edit.courierAssignedAt.reset();
    state->updateGenericOrderDelivery(delivery->id, edit);
    drain();
    AppState reloaded(store);
    QCoro::waitFor(reloaded.initialize());
    const auto stored = reloaded.findGenericOrder(delivery->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, GenericOrderStatus::closed);
    EXPECT_FALSE(stored->deliveryAddress);
    EXPECT_FALSE(stored->courierId);
    EXPECT_FALSE(stored->courierNameSnapshot);
    EXPECT_FALSE(stored->courierAssignedAt);
}

} // namespace
} // namespace mesavo::test
