/*
 * Runs the application state against a preferences store and faked ports, from start-up through
 * restarts to disposal. A test seeds the store where it needs data, through repositories or raw
 * keys, then builds and loads the state and compares what it holds in memory with what the store
 * now contains. Seeding comes before the load because a loaded state does not read its orders
 * again. Building anew over the same store plays the part of an application restart, which the
 * currency test uses to see which choices survive.
 */
#include "app_state_fixture.h"

#include "models/clock.h"
#include "models/localization_preferences.h"
#include "printing/print_formatter.h"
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
    // Only the print destination is set here, not a sector id. The later checks on
    // productionSectorId and on the stored categories show that loading derives "beverages" from
    // it and writes the result back.
    drinks.productionDestination = ProductionPrintDestination::beverages;
    SharedPrefsCatalogPersistence(store).saveCategoryOrders({drinks});
    CashSession session;
    session.id = QStringLiteral("s1");
    CashSessionsRepository(store).save({session});
    // One pending mark for o1, written as raw JSON, lets hasGarcomUpdate go from false at the
    // first notification to true at the end.
    store.setString(prefkeys::pendingGarcomUpdates, QStringLiteral(R"({"o1":[{"type":0,"ts":1}]})"));

    build();
    // What each notification found in place.
    QList<std::tuple<qsizetype, qsizetype, bool>> seen; // sectors, orders, waiter mark
    // The listener goes in before initialize() so that the first notification is sampled too.
    // Reading the state only afterwards would show the final result and hide the order of
    // installation.
    state->addListener([&] {
        seen.append({state->productionSectors().size(), state->genericOrders().size(),
                     state->hasGarcomUpdate(QStringLiteral("o1"))});
    });
    QCoro::waitFor(state->initialize());
    // The closing checks need the deferred sectors and marks in place, so pending work is run out
    // before they start.
    drain();

    // Fatal on purpose: seen.first() below must not be reached with an empty list.
    ASSERT_GE(seen.size(), 3);
    // At the first notification the order is already there, while there are still no sectors and
    // no waiter mark.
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
    // The list is a copy, but its elements are shared pointers. Writing the label through the copy
    // therefore changes the record that the state itself returns.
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
    // The store now has two orders while the state loaded one. A second initialize() that read the
    // store again would end with two.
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
    // The server mode ignores the stored name, the waiter mode trims it, and a blank name counts
    // the same as a missing one.
    const Case cases[] = {
        {"servidor", QStringLiteral("Ana"), QStringLiteral("Servidor")},
        {"garcom", QStringLiteral("  Ana  "), QStringLiteral("Ana")},
        {"garcom", QStringLiteral("   "), QStringLiteral("Garcom")},
        {"garcom", std::nullopt, QStringLiteral("Garcom")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.name.value_or(QStringLiteral("<none>")).toStdString());
        store.setString(prefkeys::appMode, QString::fromLatin1(c.mode));
        // The store is shared by the cases, so a case without a name has to remove the key;
        // otherwise the blank name of the case before it would still be there.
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
    // Keeping the address lets the next call prove that it returns the same runtime and not an
    // equal new one.
    auto* first = &state->onlineOrders();
    EXPECT_EQ(first, &state->onlineOrders());
    EXPECT_EQ(fakes.onlineRuntimesMade, 1);
    state->dispose();
    EXPECT_EQ(fakes.onlineRuntimesDisposed, 1);

    // This second state never asks for online orders. The counter carries over from the first
    // state, so staying at 1 means that neither building nor disposing creates a runtime.
    build();
    state->dispose();
    EXPECT_EQ(fakes.onlineRuntimesMade, 1);
}

TEST_F(AppStateTest, ReportsReadTheCollectionsLive)
{
    buildAndLoad();
    const auto range = reports::DateRange::today();
    // The report is read once while there are no orders. The later report must then pick up the
    // replaced collections, which it could not do from a copy taken at this point.
    EXPECT_EQ(state->reportsManager().getSalesReport(range).orders, 0);
    auto closed = order(QStringLiteral("o5"), GenericOrderType::balcao, GenericOrderStatus::closed);
    // The closing time is taken from the clock so that the sale falls inside today's range.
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

// "Automático" is the machine's currency, whatever the interface language, and it stays so across restarts
// once the store has data; an old store (data, no key) keeps reais until "Automático" is chosen.
TEST_F(AppStateTest, AutomaticCurrencyIsTheMachinesInEveryLanguageAndAfterRestarts)
{
    struct Case {
        const char* name;
        const char* machine;
        bool oldStore;
        const char* atStart;
        const char* machineCurrency;
    };
    // In the last row the start and the machine differ: reais hold at first and after a restart,
    // and MXN applies once "auto" has been chosen.
    const Case cases[] = {
        {"fresh store, Brazilian machine", "pt_BR.UTF-8", false, "BRL", "BRL"},
        {"fresh store, Mexican machine", "es_MX.UTF-8", false, "MXN", "MXN"},
        {"old store, Mexican machine", "es_MX.UTF-8", true, "BRL", "MXN"},
    };
    // LC_ALL belongs to the whole process, so its value is kept and put back after the loop for
    // the tests that follow.
    const QByteArray machineBefore = qgetenv("LC_ALL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state of the previous case goes before its store is emptied, so no live state is
        // left holding records that the store has lost.
        state.reset();
        store.clear();
        qputenv("LC_ALL", c.machine);
        if (c.oldStore)
            store.setString(prefkeys::storeName, QStringLiteral("Pizzaria"));
        // The state is captured by reference, so the same helper also checks the states built
        // later in the case. Its last language is "auto", which is the setting in force when the
        // next restart comes.
        const auto everyLanguage = [&](const char* when, const QString& expected) {
            SCOPED_TRACE(when);
            // Slips show reais as "R$", while for the other currencies the code itself is looked
            // for, such as "MXN" or "EUR".
            const QString sign = expected == u"BRL" ? QStringLiteral("R$") : expected;
            for (const char* language : {"pt_BR", "pt", "en", "es", "fr", "auto"}) {
                QCoro::waitFor(state->setAppLocaleCode(QString::fromLatin1(language)));
                EXPECT_EQ(LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).currencyCode(), expected)
                    << language;
                EXPECT_EQ(PaymentMethodsRepository::currentCurrencyCode(), expected) << language;
                const QString slip = PrintFormatter::formatCurrencyBr(10);
                EXPECT_TRUE(slip.contains(sign)) << language << " " << slip.toStdString();
            }
        };
        buildAndLoad();
        everyLanguage("first start", QString::fromLatin1(c.atStart));
        // The first day leaves data behind; the next start must not read it as an old store.
        store.setString(prefkeys::storeName, QStringLiteral("Pizzaria"));
        buildAndLoad();
        everyLanguage("after a restart with data", QString::fromLatin1(c.atStart));
        // Choosing a currency and going back to "Automático" is the machine's, kept across a restart.
        QCoro::waitFor(state->setBusinessCurrencyCode(QStringLiteral("EUR")));
        everyLanguage("a chosen currency", QStringLiteral("EUR"));
        QCoro::waitFor(state->setBusinessCurrencyCode(QStringLiteral("auto")));
        // The choice is stored as the word "auto" and not by removing the key. That keeps it apart
        // from an old store with no key, which stays on reais.
        EXPECT_EQ(store.getString(prefkeys::businessCurrencyCode), QStringLiteral("auto"));
        buildAndLoad();
        everyLanguage("Automático chosen, restarted", QString::fromLatin1(c.machineCurrency));
    }
    qputenv("LC_ALL", machineBefore);
}

} // namespace
} // namespace mesavo
