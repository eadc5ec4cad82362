#include "app_state_fixture.h"

#include "models/clock.h"
#include "state/orders/orders_repository.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

namespace mesavo {
namespace {

using test::AppStateFixture;

class AppStateTest : public AppStateFixture {};

TEST_F(AppStateTest, StartUpInstallsTheStoredRecordsAndDefersSectorsTeamAndMarks)
{
    auto o1 = order(QStringLiteral("o1"));
    OrderItemsById items;
    items.insert(QStringLiteral("o1"), {line(QStringLiteral("p1"), 1, 4.0)});
    OrdersRepository(store).saveNow({o1}, items);
    Category drinks;
    drinks.id = QStringLiteral("c1");
    drinks.name = QStringLiteral("Bebidas");
    drinks.productionDestination = ProductionPrintDestination::beverages;
    SharedPrefsCatalogPersistence(store).saveCategoryOrders({drinks});
    CashSession session;
    session.id = QStringLiteral("s1");
    CashSessionsRepository(store).save({session});
    store.setString(prefkeys::pendingGarcomUpdates, QStringLiteral(R"({"o1":[{"type":0,"ts":1}]})"));

    build();
    // What each notification found in place.
    QList<std::tuple<qsizetype, qsizetype, bool>> seen; // sectors, orders, waiter mark
    state->addListener([&] {
        seen.append({state->productionSectors().size(), state->genericOrders().size(),
                     state->hasGarcomUpdate(QStringLiteral("o1"))});
    });
    QCoro::waitFor(state->initialize());
    drain();

    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first(), std::make_tuple(qsizetype(0), qsizetype(1), false));
    EXPECT_EQ(state->productionSectors().size(), 2);
    EXPECT_TRUE(state->hasGarcomUpdate(QStringLiteral("o1")));
    ASSERT_EQ(state->categories().size(), 1);
    EXPECT_EQ(state->categories().first().productionSectorId, QStringLiteral("beverages"));
    EXPECT_TRUE(store.getString(prefkeys::categoriesFull)->contains(QStringLiteral("beverages")));
    EXPECT_EQ(state->orderNumberSequences().size(), 1); // the reconciliation numbered the order
    ASSERT_TRUE(state->currentCashSession());
    EXPECT_EQ(state->currentCashSession()->id, QStringLiteral("s1"));
}

TEST_F(AppStateTest, ScreensHoldTheStateOwnRecords)
{
    OrdersRepository(store).saveNow({order(QStringLiteral("o1"))}, {});
    buildAndLoad();
    const auto held = state->genericOrders();
    held.first()->label = QStringLiteral("Balcao 2");
    EXPECT_EQ(state->genericOrders().first()->label, QStringLiteral("Balcao 2"));

    // A copy taken earlier keeps its length; the removed record stays valid for whoever holds it.
    state->replaceBackupOrdersData({}, {});
    EXPECT_EQ(held.size(), 1);
    EXPECT_EQ(held.first()->id, QStringLiteral("o1"));
    EXPECT_TRUE(state->genericOrders().isEmpty());
}

TEST_F(AppStateTest, SecondInitializeKeepsWhatWasLoaded)
{
    OrdersRepository(store).saveNow({order(QStringLiteral("o1"))}, {});
    buildAndLoad();
    OrdersRepository(store).saveNow({order(QStringLiteral("o1")), order(QStringLiteral("o2"))}, {});
    QCoro::waitFor(state->initialize());
    drain();
    EXPECT_EQ(state->genericOrders().size(), 1);
}

TEST_F(AppStateTest, CurrentUserNameFollowsTheModeAndTheWaiterName)
{
    struct Case {
        const char* mode;
        std::optional<QString> name;
        QString expected;
    };
    const Case cases[] = {
        {"servidor", QStringLiteral("Ana"), QStringLiteral("Servidor")},
        {"garcom", QStringLiteral("  Ana  "), QStringLiteral("Ana")},
        {"garcom", QStringLiteral("   "), QStringLiteral("Garcom")},
        {"garcom", std::nullopt, QStringLiteral("Garcom")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.name.value_or(QStringLiteral("<none>")).toStdString());
        store.setString(prefkeys::appMode, QString::fromLatin1(c.mode));
        if (c.name)
            store.setString(prefkeys::garcomName, *c.name);
        else
            store.remove(prefkeys::garcomName);
        buildAndLoad();
        EXPECT_EQ(QCoro::waitFor(state->currentUserName()), c.expected);
    }
}

TEST_F(AppStateTest, OnlineRuntimeIsMadeOnceOnFirstUseAndDisposedWithTheState)
{
    buildAndLoad();
    auto* first = &state->onlineOrders();
    EXPECT_EQ(first, &state->onlineOrders());
    EXPECT_EQ(fakes.onlineRuntimesMade, 1);
    state->dispose();
    EXPECT_EQ(fakes.onlineRuntimesDisposed, 1);

    build();
    state->dispose();
    EXPECT_EQ(fakes.onlineRuntimesMade, 1);
}

TEST_F(AppStateTest, ReportsReadTheCollectionsLive)
{
    buildAndLoad();
    const auto range = reports::DateRange::today();
    EXPECT_EQ(state->reportsManager().getSalesReport(range).orders, 0);
    auto closed = order(QStringLiteral("o5"), GenericOrderType::balcao, GenericOrderStatus::closed);
    closed->closedAt = Clock::now();
    closed->payments.append(OrderPayment(QStringLiteral("Pix"), 12.5));
    OrderItemsById items;
    items.insert(QStringLiteral("o5"), {line(QStringLiteral("p1"), 1, 12.5)});
    state->replaceBackupOrdersData(items, {closed});
    const auto report = state->reportsManager().getSalesReport(range);
    EXPECT_EQ(report.orders, 1);
    EXPECT_DOUBLE_EQ(report.totalSold, 12.5);
    EXPECT_DOUBLE_EQ(report.receivedByMethod.value(QStringLiteral("Pix")), 12.5);
}

} // namespace
} // namespace mesavo
