/*
 * Gives each engine test a live AppState over a store in a temporary directory, with the clock
 * pinned to midday and the two outside ports replaced by ones that record. SetUp writes the
 * catalog and cash session into the store, then lets the state load them, so tests start from data
 * that has been through the disk. The helpers act through the waiters' facade and the catalog and
 * read results back twice, from memory and from the store. The refusal macro compares full dumps
 * of both around a call; a call that throws nothing leaves the message empty and fails the first
 * check.
 */
#pragma once

#include "models/clock.h"
#include "state/app_state.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "state/state_error.h"

#include "core/state/store/store_dump.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mesavo::test {

// Keeps what the engine reports so that a test can count it. The coroutine awaits nothing, so the
// count is already raised when the call returns.
class RecordingTelemetry : public UsageTelemetryPort {
public:
    QStringList metrics;
    int closedOrders = 0;
    void logAppUsageOperationalMetric(const QString& metric) override { metrics.append(metric); }
    QCoro::Task<> recordClosedOrder() override
    {
        ++closedOrders;
        co_return;
    }
};

class RecordingLanHost : public LanHostPort {
public:
    // One entry for each broadcast, in call order, each holding the whole list it was given.
    QList<QList<GarcomOrderSummary>> snapshots;
    int menus = 0;
    void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& summaries) override { snapshots.append(summaries); }
    QCoro::Task<> broadcastMenu() override
    {
        ++menus;
        co_return;
    }
    // A fixed answer: the host is up and has no error, whatever was broadcast before.
    GarcomHostStatus status() const override { return GarcomHostStatus::running; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    QStringList logs() const override { return {}; }
};

// The engine tests' catalog (listed below), written into a store.
inline void seedEngineCatalog(PreferenceStore& store)
{
    Category food{QStringLiteral("cat_food"), QStringLiteral("Lanches")};
    Category drinks{QStringLiteral("cat_drinks"), QStringLiteral("Bebidas")};
    // The food category keeps the default destination; drinks is the one sent elsewhere.
    drinks.productionDestination = ProductionPrintDestination::beverages;
    // Fills in what the products have in common. Sale mode and kind keep their defaults here and
    // are set afterwards on the two products that differ.
    const auto product = [](const char* id, const char* name, double price, bool tracked, int stock,
                            const char* category) {
        Product p;
        p.id = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        p.price = price;
        p.stockTracking = tracked;
        p.stock = stock;
        p.categoryId = QString::fromUtf8(category);
        return p;
    };
    QList<Product> products{product("burger", "X-Burger", 25, true, 10, "cat_food"),
                            product("cheese", "Queijo extra", 3, true, 20, "cat_food"),
                            product("bacon", "Bacon", 4, false, 0, "cat_food"),
                            product("queijo", "Queijo minas", 80, true, 2000, "cat_food"),
                            product("pizza", "Pizza", 0, false, 0, "cat_food"),
                            product("soda", "Refrigerante", 6, true, 0, "cat_drinks")};
    // Reached by position: 3 is queijo and 4 is pizza. A product inserted ahead of them would
    // shift both marks onto the wrong ones.
    products[3].saleMode = ProductSaleMode::weight;
    products[4].kind = ProductKind::pizza;
    SharedPrefsCatalogPersistence catalog(store);
    catalog.saveCategoryOrders({food, drinks});
    catalog.saveProducts(products);
}

// That catalog and a cash session opened at 8:00 of the fixture's day.
inline void seedEngineStore(PreferenceStore& store)
{
    seedEngineCatalog(store);
    CashSession session;
    session.id = QStringLiteral("cash_1");
    // Four hours before the fixture's pinned 12:00, so the session is already running when the
    // state loads it.
    session.openedAt = LocalDateTime::fromParts(2026, 3, 7, 8, 0);
    session.openedBy = QStringLiteral("Ana");
    CashSessionsRepository(store).save({session});
}

// A state on disk with a small catalog and an open cash session, the clock pinned to a working day.
//   burger  unit,   25.00, stock 10, tracked     cheese  unit, 3.00, stock 20, tracked (an addition)
//   bacon   unit,    4.00, untracked             queijo  weight, 80.00 per kg, stock 2000 g, tracked
//   pizza   pizza,   untracked                   soda    unit, 6.00, stock 0, tracked, drinks category
class OrderEngineFixture : public ::testing::Test {
public: // the case tables reach the fixture through a reference
    // Declaration order matters. The store opens a file inside this directory, and the locale and
    // clock are pinned before any state is built. Destruction runs backwards, so the state goes
    // first and the directory it was stored in goes last.
    TempDataDir dir;
    ScopedLocale locale{QStringLiteral("pt_BR")};
    ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    // Shared with the state through its ports, so a test can still read the counts here.
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    std::shared_ptr<RecordingLanHost> host = std::make_shared<RecordingLanHost>();
    // Null until SetUp has run; a derived SetUp has to call this one before it touches any helper.
    std::unique_ptr<AppState> state;

    void SetUp() override
    {
        seedStore();
        AppStatePorts ports;
        ports.telemetry = telemetry;
        // The port is a factory. It holds its own reference and hands out the same host at each
        // call, so all broadcasts gather in one object.
        ports.lanHost = [h = host] { return std::static_pointer_cast<LanHostPort>(h); };
        state = std::make_unique<AppState>(store, ports);
        QCoro::waitFor(state->initialize());
        drain();
        // Set after loading, since the seeded store holds only the catalog and the session.
        state->setEnableStockControl(true);
    }

    // The catalog below and an open cash session, stored before the state loads.
    void seedStore() { seedEngineStore(store); }

    // The catalog alone, with the cash sessions left as they are.
    void seedCatalog() { seedEngineCatalog(store); }

    // Handling one event may post another, so several passes give follow-up work its turn. The
    // passes are bounded: a timer that is not yet due is not waited for.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // An unknown id fails the test but lets it run on with 0, because a fatal assertion cannot be
    // used in a function that returns a value.
    int stockOf(const QString& id) const
    {
        for (const auto& p : state->products())
            if (p.id == id)
                return p.stock;
        ADD_FAILURE() << "no product " << id.toStdString();
        return 0;
    }
    // Goes through the catalog's own adjustment, which takes a difference: cheese from 20 to 1 is
    // passed as -19. The closing assertion leaves only this helper, not the calling test.
    void setStock(const QString& id, int stock)
    {
        for (const auto& p : state->products())
            if (p.id == id)
                waitOrThrow(state->catalog().adjustStock(p, stock - p.stock));
        ASSERT_EQ(stockOf(id), stock);
    }
    // The stock as a fresh state would load it.
    int storedStockOf(const QString& id)
    {
        // Read by a separate persistence object, so a change made in memory but never saved shows
        // up as a difference from stockOf.
        const auto records = SharedPrefsCatalogPersistence(store).loadProducts();
        return records.value(id).stock;
    }

    // Returns the state's own order, not a copy: tests read later history, fees and versions
    // through the same pointer.
    GenericOrderPtr create(GenericOrderType type, const QString& label, std::optional<double> deliveryFee = {})
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = type;
        args.label = label;
        args.createdBy = QStringLiteral("Servidor");
        args.deliveryFee = deliveryFee;
        auto order = state->ordersFacade().createGenericOrderFromGarcom(args);
        // The pinned clock stands still by itself, so two orders made in a row would otherwise
        // carry the same time.
        clock.clock().advance(std::chrono::seconds(1));
        return order;
    }

    // Additions are counted per unit: 2 burgers with 3 cheeses each take 6 cheeses. A refusal
    // comes out as an exception from the wait.
    void add(const QString& orderId, const QString& productId, int quantity = 1,
             std::optional<OrderedMap<QString, int>> additions = {}, std::optional<QString> note = {},
             std::optional<double> weightKg = {}, std::optional<PizzaSelection> pizza = {})
    {
        OrdersStateFacade::AddItemArgs args;
        args.orderId = orderId;
        args.productId = productId;
        args.quantity = quantity;
        args.additions = std::move(additions);
        args.note = std::move(note);
        args.weightKg = weightKg;
        args.pizzaSelection = std::move(pizza);
        waitOrThrow(state->addItemToGenericOrderFromGarcom(args));
    }

    // A copy in the order's own sequence, so a test can edit it or hold on to it while the state
    // moves on.
    QList<GenericOrderItem> lines(const QString& orderId) const { return state->genericOrderItems().value(orderId); }

    static QStringList historyTexts(const GenericOrder& order)
    {
        QStringList out;
        for (const auto& entry : order.history)
            out.append(entry.description);
        return out;
    }

    // Everything the engine may touch, in memory and in the store, as comparable text.
    QString memoryDump() const
    {
        QString out;
        for (const auto& order : state->genericOrders())
            out += QString::fromStdString(order->toJson().dump()) + QLatin1Char('\n');
        const auto items = state->genericOrderItems();
        QStringList ids = items.keys();
        // Sorted so that the sequence in which the map yields its keys cannot make two equal
        // states differ. Orders, lines and products keep their own sequence, so a mere reordering
        // counts as a change.
        ids.sort();
        for (const auto& id : ids) {
            out += id + QLatin1Char(':');
            for (const auto& line : items.value(id))
                out += QString::fromStdString(line.toJson().dump());
            out += QLatin1Char('\n');
        }
        for (const auto& p : state->products())
            out += QString::fromStdString(p.toJson().dump()) + QLatin1Char('\n');
        return out;
    }
    QString storeDump() const { return storeText(store); }
};

// Runs an operation that must be refused: the user's message, nothing changed in memory or in the store.
#define EXPECT_REFUSED_UNCHANGED(fixture, operation, expectedMessage)                                               \
    do {                                                                                                              \
        const QString memoryBefore = (fixture).memoryDump();                                                          \
        const QString storeBefore = (fixture).storeDump();                                                            \
        QString refusal;                                                                                              \
        try {                                                                                                         \
            operation;                                                                                                \
        } catch (const ::mesavo::StateError& e) {                                                                     \
            refusal = e.message();                                                                                    \
        }                                                                                                             \
        EXPECT_EQ(refusal, QString(expectedMessage));                                                                 \
        EXPECT_EQ((fixture).memoryDump(), memoryBefore);                                                              \
        EXPECT_EQ((fixture).storeDump(), storeBefore);                                                                \
    } while (false)

} // namespace mesavo::test
