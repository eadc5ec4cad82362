/*
 * Drives sector, commission and customer changes through a loaded AppState and checks the result
 * twice, in memory and again through repositories opened on the same store. Tests that need
 * starting data write it to the store first, then call buildAndLoad and drain, because state takes
 * up stored data when it is loaded. The clock is fixed, so ids built from the time can be
 * predicted, and two records made at the same instant show whether their ids still differ. The
 * commission tests follow one rule: a rate change stamps a member's unrated orders with the rate
 * in force before it.
 */
#include "../app_state_fixture.h"
#include "support/task_wait.h"
#include "core/state/store/refused_writes.h"

#include "models/clock.h"
#include "state/orders/orders_repository.h"
#include "state/orders/stored_order_index.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "state/state_argument_error.h"

namespace mesavo {
namespace {

// The sector and waiter ids expected below are a prefix plus this instant in microseconds, so
// changing it changes both sides of those comparisons together.
const LocalDateTime kSectorsNow = LocalDateTime::fromParts(2026, 3, 7, 12, 0);

// Adds the fixed clock, small builders and readers to the shared fixture. The readers look at
// either state's memory or the store, and the tests compare the two.
class AppStateSectorsTest : public test::AppStateFixture {
protected:
    ScopedManualClock clock{kSectorsNow};

    // Gives "id:sortOrder" in list order, so one comparison covers which sectors exist, where they
    // stand and how they are numbered.
    QStringList sectorIds() const
    {
        QStringList ids;
        for (const auto& s : state->productionSectors())
            ids.append(s.id + QLatin1Char(':') + QString::number(s.sortOrder));
        return ids;
    }
    // Loads through a new repository on each call, so the result comes from the store and not from
    // the list state holds.
    QList<ProductionSector> storedSectors() { return ProductionSectorRepository(store).load(); }
    // The name is set equal to the id; pass distinct ids, since the tests tell sectors apart by
    // id.
    static ProductionSector sector(const char* id, int sortOrder)
    {
        ProductionSector s;
        s.id = QString::fromUtf8(id);
        s.name = s.id;
        s.sortOrder = sortOrder;
        return s;
    }
    // A closed order carrying the waiter's name in createdBy, with no commission member or rate
    // set. That is the unrated condition the rate saves look for.
    static GenericOrderPtr soldBy(const QString& id, const QString& waiter)
    {
        auto o = order(id, GenericOrderType::mesa, GenericOrderStatus::closed);
        o->createdBy = waiter;
        return o;
    }
    // Returns null when memory does not hold the order. Callers that dereference the result do so
    // for orders they expect to be loaded; one test relies on the null itself.
    GenericOrderPtr inMemory(const QString& id) const
    {
        for (const auto& o : state->genericOrders())
            if (o->id == id)
                return o;
        return nullptr;
    }
};

TEST_F(AppStateSectorsTest, SectorsAreAddedRenamedMovedAndStored)
{
    buildAndLoad();
    drain();
    // This test stores no sectors beforehand, so these two are what a load gives on its own.
    ASSERT_EQ(sectorIds(), QStringList({"kitchen:0", "beverages:1"}));

    // A name of spaces only is dropped without an exception: the call completes and the count
    // stays at 2.
    test::waitOrThrow(state->addProductionSector(QStringLiteral("   ")));
    EXPECT_EQ(state->productionSectors().size(), 2);
    test::waitOrThrow(state->addProductionSector(QStringLiteral("  Forno  ")));
    const auto added = state->productionSectors().last();
    // The id comes from the clock, the name is stored trimmed, and the sort order follows the
    // existing 0 and 1.
    EXPECT_EQ(added.id, QStringLiteral("sector_") + QString::number(kSectorsNow.toEpochMicroseconds()));
    EXPECT_EQ(added.name, QStringLiteral("Forno"));
    EXPECT_EQ(added.sortOrder, 2);

    // A blank name on update means "keep the current one", while the active flag in the same call
    // still takes effect.
    test::waitOrThrow(state->updateProductionSector(added.id, QStringLiteral("  "), false));
    EXPECT_EQ(state->productionSectors().last().name, QStringLiteral("Forno"));
    EXPECT_FALSE(state->productionSectors().last().active);

    test::waitOrThrow(state->reorderProductionSector(2, 0));
    EXPECT_EQ(sectorIds(), QStringList({added.id + ":0", "kitchen:1", "beverages:2"}));
    // The target index counts positions before the sector is taken out. Moving 0 to 3 in a list of
    // three therefore means the end, and the sector lands at index 2 once the others have closed
    // up.
    test::waitOrThrow(state->reorderProductionSector(0, 3));
    EXPECT_EQ(sectorIds(), QStringList({"kitchen:0", "beverages:1", added.id + ":2"}));
    // Index 5 is outside the list of three. The call must neither throw nor leave memory and store
    // different.
    test::waitOrThrow(state->reorderProductionSector(5, 0));
    EXPECT_EQ(storedSectors(), state->productionSectors());

    // An empty replacement list does not leave the app without sectors; the default pair comes
    // back.
    test::waitOrThrow(state->replaceProductionSectors({}));
    EXPECT_EQ(sectorIds(), QStringList({"kitchen:0", "beverages:1"}));
}

// The three removals run one after another on the same state, so the order of the cases matters:
// each starts with the sectors the previous one left.
TEST_F(AppStateSectorsTest, RemovingASectorMovesItsCategories)
{
    Category grill;
    grill.id = QStringLiteral("grill");
    grill.productionSectorId = QStringLiteral("a");
    Category legacy; // no sector: the kitchen by its destination
    legacy.id = QStringLiteral("legacy");
    Category other;
    other.id = QStringLiteral("other");
    other.productionSectorId = QStringLiteral("b");
    SharedPrefsCatalogPersistence(store).saveCategoryOrders({grill, legacy, other});
    // Saved before buildAndLoad so that state starts with these three in place of the default
    // pair. There is no beverages sector here, yet the first case names it as the replacement.
    ProductionSectorRepository(store).save({sector("kitchen", 0), sector("a", 1), sector("b", 2)});
    buildAndLoad();
    drain();

    struct Case {
        const char* removed;
        const char* replacement;
        const char* category;
        ProductionPrintDestination destination;
    };
    // The destination follows the replacement id: "beverages" and "none" give their own
    // destinations, while "b2", which matches neither, gives kitchen. The second case reaches
    // "legacy" although its sector id is empty, because its destination counts as the kitchen.
    const Case cases[] = {
        {"a", "beverages", "grill", ProductionPrintDestination::beverages},
        {"kitchen", "none", "legacy", ProductionPrintDestination::none},
        {"b", "b2", "other", ProductionPrintDestination::kitchen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        test::waitOrThrow(state->removeProductionSector(QString::fromUtf8(c.removed), QString::fromUtf8(c.replacement)));
        // The colon ties the match to the end of an id, so removing "a" is not confused by an "a"
        // inside another sector's name.
        EXPECT_FALSE(sectorIds().join(',').contains(QString::fromUtf8(c.removed) + ':'));
        // The same checks run on the categories in memory and on those read back from the store,
        // so a move made in only one of them fails.
        for (const auto& categories : {state->categories(), *SharedPrefsCatalogPersistence(store).loadFullCategories()}) {
            for (const auto& cat : categories) {
                if (cat.id != QString::fromUtf8(c.category))
                    continue;
                EXPECT_EQ(cat.productionSectorId, QString::fromUtf8(c.replacement));
                EXPECT_EQ(cat.productionDestination, c.destination);
            }
        }
    }
    // Removing the last sector leaves an empty list in the store. The default pair does not return
    // here, unlike after replaceProductionSectors with an empty list.
    EXPECT_TRUE(storedSectors().isEmpty());
}

TEST_F(AppStateSectorsTest, TemporarySectorsAreNeverStored)
{
    buildAndLoad();
    drain();
    state->injectTemporaryProductionSectors({sector("host1", 0)});
    // A second injection on top of the first must not take host1 for the list to go back to; the
    // final check would then show host1 instead of the default pair.
    state->injectTemporaryProductionSectors({sector("host2", 0)});
    // Adding while temporary sectors are shown must not write either them or "Bar" to the store,
    // and "Bar" is gone once they are cleared.
    test::waitOrThrow(state->addProductionSector(QStringLiteral("Bar")));
    EXPECT_EQ(storedSectors(), ProductionSectorRepository::defaultSectors());
    state->clearTemporaryProductionSectors();
    EXPECT_EQ(sectorIds(), QStringList({"kitchen:0", "beverages:1"}));
}

TEST_F(AppStateSectorsTest, CommissionRatesAreCheckedAndKeepEarlierOrdersAtTheirRate)
{
    // The creator's name has two spaces and no capitals, so o1 is found below only if case and
    // repeated spaces are ignored.
    OrdersRepository(store).saveNow({soldBy("o1", QStringLiteral("ana  souza")), soldBy("o2", QStringLiteral("Bruno"))},
                                    {});
    buildAndLoad();
    drain();

    struct Refusal {
        const char* name;
        double percent;
        QString waiter;
        const char* argument;
        const char* message;
    };
    const Refusal refusals[] = {
        {"above 100", 100.5, QStringLiteral("Ana"), "commissionPercent", "A comissão deve estar entre 0 e 100."},
        {"below 0", -1, QStringLiteral("Ana"), "commissionPercent", "A comissão deve estar entre 0 e 100."},
        {"no name", 10, QStringLiteral("   "), "name", "Informe o nome do garçom."},
    };
    // A refusal has to come before any change: after each one there is still no member, and o1 is
    // still unrated.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            test::waitOrThrow(state->updateWaiterCommissionRate(std::nullopt, r.waiter, r.percent));
            // Reached only if no exception was thrown, which makes a silently accepted value a
            // failure.
            ADD_FAILURE() << "accepted";
        } catch (const StateArgumentError& e) {
            EXPECT_EQ(e.name(), QString::fromUtf8(r.argument));
            EXPECT_EQ(e.message(), QString::fromUtf8(r.message));
        }
        EXPECT_TRUE(state->waiterCommissionMembers().isEmpty());
        EXPECT_FALSE(inMemory(QStringLiteral("o1"))->waiterCommissionPercent);
    }

    // Without an id the member is looked up by name. None matches yet, so one is created, with its
    // name trimmed and its id taken from the clock.
    const auto first = test::waitOrThrow(state->updateWaiterCommissionRate(std::nullopt, QStringLiteral(" Ana Souza "), 10));
    EXPECT_EQ(first.id, QStringLiteral("waiter_") + QString::number(kSectorsNow.toEpochMicroseconds()));
    EXPECT_EQ(first.name, QStringLiteral("Ana Souza"));
    // Ana had no rate before this save, so her earlier order is stamped 0 and not 10. The new rate
    // does not reach back, and Bruno's order is left without one.
    EXPECT_EQ(inMemory(QStringLiteral("o1"))->waiterCommissionPercent, 0);
    EXPECT_EQ(inMemory(QStringLiteral("o1"))->waiterCommissionMemberId, first.id);
    EXPECT_FALSE(inMemory(QStringLiteral("o2"))->waiterCommissionPercent);

    // An order sold at 10 % keeps it when the rate goes up.
    auto later = soldBy("o3", QStringLiteral("ANA SOUZA"));
    // The old state is dropped before the orders are written, so that the next buildAndLoad takes
    // them from the store. The member saved at 10 stays there.
    state.reset();
    OrdersRepository(store).saveNow({soldBy("o1", QStringLiteral("ana  souza")), later}, {});
    buildAndLoad();
    drain();
    // The lower-case name finds the existing member, so the id is kept and the new spelling joins
    // the aliases. Orders o1 and o3 were unrated, and o3 now gets 10, the rate before this change
    // to 12.
    const auto raised = test::waitOrThrow(state->updateWaiterCommissionRate(std::nullopt, QStringLiteral("ana souza"), 12));
    EXPECT_EQ(raised.id, first.id);
    EXPECT_EQ(raised.aliases, QStringList({"Ana Souza", "ana souza"}));
    EXPECT_EQ(inMemory(QStringLiteral("o3"))->waiterCommissionPercent, 10);
    EXPECT_EQ(WaiterCommissionRepository(store).load(), state->waiterCommissionMembers());

    struct Lookup {
        QString name;
        bool found;
    };
    // A lookup ignores case, outer spaces and repeated inner spaces, but needs the whole name:
    // "Ana" does not find "Ana Souza", and an empty name finds nobody.
    const Lookup lookups[] = {{QStringLiteral("  ANA   souza "), true}, {QStringLiteral("Ana"), false}, {QString(), false}};
    for (const auto& l : lookups)
        EXPECT_EQ(state->waiterCommissionMemberForName(l.name).has_value(), l.found) << l.name.toStdString();
    EXPECT_EQ(state->waiterCommissionMemberForName(QStringLiteral("ana souza"))->commissionPercent, 12);
}

TEST_F(AppStateSectorsTest, ARateListIsSavedInOrderAtOnceAndStopsAtARefusedMember)
{
    // o1 was stamped when Ana's rate was first set; her later o4 is still unrated.
    auto stamped = soldBy("o1", QStringLiteral("Ana"));
    stamped->waiterCommissionMemberId = QStringLiteral("a");
    stamped->waiterCommissionPercent = 0;
    OrdersRepository(store).saveNow({stamped, soldBy("o2", QStringLiteral("bruno")), soldBy("o3", QStringLiteral("Caio")),
                                     soldBy("o4", QStringLiteral("ANA"))},
                                    {});
    const WaiterCommissionMember ana{QStringLiteral("a"), QStringLiteral("Ana"), {QStringLiteral("Ana")}, 10};
    WaiterCommissionRepository(store).save({ana});
    buildAndLoad();
    drain();
    // Counting starts after the load has drained, so only notifications from the rate save are
    // included.
    int notifications = 0;
    const auto listener = state->addListener([&notifications] { ++notifications; });

    // Ana goes from 10 to 12, Bruno and Davi are new, and the blank name is refused. Caio stands
    // after the refusal to show that the list is handled in order and stops there.
    const QList<WaiterCommissionMember> changes{{ana.id, QStringLiteral("Ana"), {}, 12},
                                                {QStringLiteral("row_1"), QStringLiteral("Bruno"), {}, 5},
                                                {QStringLiteral("row_2"), QStringLiteral("Davi"), {}, 0},
                                                {QStringLiteral("row_3"), QStringLiteral("  "), {}, 7},
                                                {QStringLiteral("row_4"), QStringLiteral("Caio"), {}, 3}};
    try {
        test::waitOrThrow(state->updateWaiterCommissionRates(changes));
        ADD_FAILURE() << "the blank name was accepted";
    } catch (const StateArgumentError& e) {
        // The exception does not undo the members before the refused one; the checks below expect
        // them in memory and in the store.
        EXPECT_EQ(e.name(), QStringLiteral("name"));
    }
    // The listener holds a reference to the local counter, so it is taken off before the test ends
    // and the counter goes away.
    state->removeListener(listener);
    EXPECT_EQ(notifications, 1) << "one store and one notification for the list";

    struct Expected {
        const char* order;
        std::optional<QString> member;
        std::optional<double> rate;
    };
    const auto team = state->waiterCommissionMembers();
    ASSERT_EQ(team.size(), 3) << "members after the refused one are not sent";
    EXPECT_EQ(team[0].id, ana.id);
    EXPECT_EQ(team[0].commissionPercent, 12);
    EXPECT_NE(team[1].id, team[2].id) << "new members of one save share the clock's reading";
    // o1 already had 0 and keeps it. o4 gets 10, Ana's rate before 12. o2 gets 0 because Bruno had
    // no rate before his 5. o3 stays unrated because Caio was never reached.
    const Expected expected[] = {{"o1", ana.id, 0}, {"o4", ana.id, 10}, {"o2", team[1].id, 0}, {"o3", {}, std::nullopt}};
    const auto stored = test::waitOrThrow(OrdersRepository(store).load()).orders;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.order);
        const auto id = QString::fromUtf8(e.order);
        EXPECT_EQ(inMemory(id)->waiterCommissionPercent, e.rate);
        EXPECT_EQ(inMemory(id)->waiterCommissionMemberId, e.member);
        // The stored order is looked up by id, so the check does not depend on the order in which
        // the store returns them.
        const auto it = std::find_if(stored.cbegin(), stored.cend(), [&id](const auto& o) { return o->id == id; });
        ASSERT_NE(it, stored.cend());
        EXPECT_EQ((*it)->waiterCommissionPercent, e.rate);
    }
    EXPECT_EQ(WaiterCommissionRepository(store).load(), team);
}

// A member's unrated orders from long ago (closed days before, their session closed) are stamped in the store,
// found by the creator's name however it was written, or by the member's id already filed; what is rated,
// another waiter's and the team land in one store.
TEST_F(AppStateSectorsTest, TheRateSaveStampsTheMembersOldStoredOrders)
{
    CashSession old;
    old.id = QStringLiteral("s_old");
    old.openedAt = kSectorsNow.addDays(-40);
    old.closedAt = old.openedAt + std::chrono::hours(12);
    CashSessionsRepository(store).save({old});
    // Places an order inside the old session: created one hour after it opened and closed 30
    // minutes later, well before the session's end at twelve hours.
    const auto soldLongAgo = [&old](const char* id, const QString& waiter) {
        auto o = soldBy(QString::fromUtf8(id), waiter);
        o->createdAt = old.openedAt + std::chrono::hours(1);
        o->closedAt = o->createdAt + std::chrono::minutes(30);
        o->cashSessionId = old.id;
        return o;
    };
    auto rated = soldLongAgo("rated", QStringLiteral("Ângela Lima"));
    rated->waiterCommissionMemberId = QStringLiteral("someone");
    rated->waiterCommissionPercent = 4;
    // The creator "Caixa" matches no member name; only the member id already set can lead to this
    // order. It still has no rate, so it must be stamped.
    auto filed = soldLongAgo("filed", QStringLiteral("Caixa"));
    filed->waiterCommissionMemberId = QStringLiteral("a");
    // Gives "plain" an item line, so that the later check can tell whether stamping an order in
    // the store keeps its lines.
    GenericOrderItem line;
    line.productId = QStringLiteral("p1");
    line.quantity = 2;
    line.unitPrice = 9.5;
    const OrderItemsById lines{{QStringLiteral("plain"), {line}}};
    // "spaced" differs from the member's name by case, accented capital, tab and extra spaces, and
    // must match. "prefix" is the name with one more letter and must not.
    OrdersRepository(store).saveNow({soldLongAgo("plain", QStringLiteral("Ângela Lima")),
                                     soldLongAgo("spaced", QStringLiteral("  ÂNGELA \t  LIMA ")), rated, filed,
                                     soldLongAgo("other", QStringLiteral("Bruno")),
                                     soldLongAgo("prefix", QStringLiteral("Ângela Limas"))},
                                    lines);
    const WaiterCommissionMember angela{QStringLiteral("a"), QStringLiteral("Ângela Lima"), {}, 8};
    WaiterCommissionRepository(store).save({angela});
    buildAndLoad();
    drain();

    // This save names the member by id. The rate goes from 8 to 11, so unrated orders are to be
    // stamped 8.
    test::waitOrThrow(state->updateWaiterCommissionRate(angela.id, QStringLiteral("Ângela Lima"), 11));

    struct Expected {
        const char* order;
        std::optional<QString> member;
        std::optional<double> rate;
    };
    // "rated" keeps both its other member and its 4, since an order that has a rate is not
    // touched. "other" and "prefix" belong to nobody in the team and stay empty.
    const Expected expected[] = {
        {"plain", angela.id, 8},   {"spaced", angela.id, 8},         {"rated", QStringLiteral("someone"), 4},
        {"filed", angela.id, 8},   {"other", std::nullopt, std::nullopt}, {"prefix", std::nullopt, std::nullopt},
    };
    const OrdersRepository stored(store);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.order);
        const auto found = stored.loadStored(QString::fromUtf8(e.order));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->order->waiterCommissionMemberId, e.member);
        EXPECT_EQ(found->order->waiterCommissionPercent, e.rate);
    }
    EXPECT_EQ(WaiterCommissionRepository(store).load(), state->waiterCommissionMembers());
    EXPECT_FALSE(inMemory(QStringLiteral("plain"))) << "stamped where it is stored, not brought into memory";
    EXPECT_EQ(stored.loadStored(QStringLiteral("plain"))->lines, lines.value(QStringLiteral("plain")));
    // Stamping rewrites stored orders, so the index rows must still equal those that fromTexts
    // builds from the same store.
    EXPECT_EQ(StoredOrderIndex(store).rows(), StoredOrderIndex::fromTexts(store));

    // Nothing is left to stamp: a second save changes no order.
    test::waitOrThrow(state->updateWaiterCommissionRate(angela.id, QStringLiteral("Ângela Lima"), 12));
    // The rate in force before this second save was 11, so an order wrongly taken as unrated would
    // now show 11 instead of 8.
    EXPECT_EQ(OrdersRepository(store).loadStored(QStringLiteral("plain"))->order->waiterCommissionPercent, 8);
    EXPECT_EQ(state->waiterCommissionMembers().constFirst().commissionPercent, 12);
}

// A team the store refuses takes its stamps back: memory and the store keep the orders unrated and the old
// rate, and the next save stamps them.
TEST_F(AppStateSectorsTest, ARateSaveTheStoreRefusesStampsNothing)
{
    OrdersRepository(store).saveNow({soldBy("o1", QStringLiteral("Ana"))}, {});
    const WaiterCommissionMember ana{QStringLiteral("a"), QStringLiteral("Ana"), {}, 10};
    WaiterCommissionRepository(store).save({ana});
    buildAndLoad();
    drain();
    {
        // Writes of the team's key are refused while this object lives. The inner braces end that
        // before the second save, which has to succeed.
        test::RefusedWrites full(dir.filePath(QStringLiteral("prefs.sqlite")), prefkeys::waiterCommissionMembers);
        EXPECT_ANY_THROW(test::waitOrThrow(state->updateWaiterCommissionRate(ana.id, QStringLiteral("Ana"), 12)));
    }
    EXPECT_FALSE(inMemory(QStringLiteral("o1"))->waiterCommissionPercent);
    EXPECT_FALSE(inMemory(QStringLiteral("o1"))->waiterCommissionMemberId);
    EXPECT_FALSE(OrdersRepository(store).loadStored(QStringLiteral("o1"))->order->waiterCommissionPercent);
    EXPECT_EQ(state->waiterCommissionMembers().constFirst().commissionPercent, 10);
    EXPECT_EQ(WaiterCommissionRepository(store).load().constFirst().commissionPercent, 10);

    // The order is stamped 10, the rate still in force. Had the refused save left its 12 behind,
    // 12 would appear here.
    test::waitOrThrow(state->updateWaiterCommissionRate(ana.id, QStringLiteral("Ana"), 12));
    EXPECT_EQ(OrdersRepository(store).loadStored(QStringLiteral("o1"))->order->waiterCommissionPercent, 10);
    EXPECT_EQ(WaiterCommissionRepository(store).load().constFirst().commissionPercent, 12);
}

TEST_F(AppStateSectorsTest, OverlappingCustomerOperationsKeepBothResults)
{
    buildAndLoad();
    // Started together, as two screens could.
    auto first = state->addCustomer(QStringLiteral("Rua A"), QStringLiteral("Ana"), QStringLiteral("1"),
                                    QStringLiteral("111"), 5);
    auto second = state->addCustomer(QStringLiteral("Rua B"), QStringLiteral("Bia"), QStringLiteral("2"),
                                     QStringLiteral("222"), 7);
    const Customer a = test::waitOrThrow(std::move(first));
    const Customer b = test::waitOrThrow(std::move(second));
    // The clock does not move between the two adds, so the time alone cannot tell these ids apart.
    EXPECT_NE(a.id, b.id);
    Customer changed = a;
    changed.phone = QStringLiteral("999");
    test::waitOrThrow(state->updateCustomer(changed));
    const auto stored = CustomerPersistence(store).load();
    ASSERT_EQ(stored.size(), 2);
    // The update replaces Ana's record where it stands and leaves Bia's as it was returned.
    EXPECT_EQ(stored[0], changed);
    EXPECT_EQ(stored[1], b);
}

} // namespace
} // namespace mesavo
