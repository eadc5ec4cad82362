#include "../app_state_fixture.h"

#include "state/store/collection_write_guard.h"

namespace mesavo::test {
namespace {

DeliveryCourier facadeTestCourier(const char* id, const char* name, bool active = true)
{
    DeliveryCourier c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.active = active;
    return c;
}

QStringList facadeCourierNames(const QList<DeliveryCourier>& couriers)
{
    QStringList names;
    for (const auto& c : couriers)
        names.append(c.name);
    return names;
}

class DeliveryCouriersStateFacadeTest : public AppStateFixture {};

// A form opened with [Ana]; a waiter added Bia through the host meanwhile; the form's quick add must not
// write its old copy over her.
TEST_F(DeliveryCouriersStateFacadeTest, SaveReadsTheStoredListRightBeforeWriting)
{
    DeliveryCourierPersistence(store).save({facadeTestCourier("a", "Ana", false)});
    buildAndLoad();
    const auto formCopy = state->deliveryCouriers();
    ASSERT_EQ(facadeCourierNames(formCopy), QStringList{"Ana"});
    DeliveryCourierPersistence(store).save({facadeTestCourier("a", "Ana", false), facadeTestCourier("b", "Bia")});

    const auto written = state->saveDeliveryCourier(facadeTestCourier("n", "Nei"));
    EXPECT_EQ(facadeCourierNames(written), (QStringList{"Ana", "Bia", "Nei"}));
    EXPECT_EQ(DeliveryCourierPersistence(store).load(), written);
    EXPECT_FALSE(written[0].active); // inactive couriers are kept
    EXPECT_EQ(journal()->count(QStringLiteral("notify")), 1);

    // The same id is replaced where it stands.
    const auto renamed = state->saveDeliveryCourier(facadeTestCourier("b", "Bia Souza"));
    EXPECT_EQ(facadeCourierNames(renamed), (QStringList{"Ana", "Bia Souza", "Nei"}));
    EXPECT_EQ(state->deliveryCouriers(), renamed);
}

TEST_F(DeliveryCouriersStateFacadeTest, RefusedAfterAFailedStartUpLoadAndNothingChanges)
{
    DeliveryCourierPersistence(store).save({facadeTestCourier("a", "Ana")});
    store.setString(prefkeys::allowNegativeStock, QStringLiteral("yes")); // another type than the one read
    buildAndLoad();
    ASSERT_TRUE(collectionWriteGuard(store).refused());
    const auto storedBefore = store.getString(prefkeys::deliveryCouriers);
    const auto listBefore = state->deliveryCouriers();

    EXPECT_THROW(state->saveDeliveryCourier(facadeTestCourier("n", "Nei")), CollectionWriteRefused);
    EXPECT_EQ(store.getString(prefkeys::deliveryCouriers), storedBefore);
    EXPECT_EQ(state->deliveryCouriers(), listBefore);
    EXPECT_EQ(journal()->count(QStringLiteral("notify")), 0);
}

} // namespace
} // namespace mesavo::test
