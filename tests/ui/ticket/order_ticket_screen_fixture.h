/*
 * Gives UI tests a ticket screen in a shown window, driven by mouse clicks and backed by a state
 * that has loaded a seeded store. The store is filled and edited first, the state initialises from
 * it, and open() then builds a screen, replacing the one before. Clicks made by press() and
 * pressInRow() travel through the widgets to the state, and tests read the outcome from lines(),
 * stockOf(), snackbar() and the changes counter. The state, the window and the counter are shared
 * by the screens one test opens in turn.
 */
#pragma once

#include "../shell/shell_fixture.h"
#include "core/state/orders/order_engine_fixture.h"

#include "kit/animations.h"
#include "kit/snackbar.h"
#include "models/clock.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "ticket/order_ticket_content.h"
#include "ticket/order_ticket_screen.h"
#include "ticket/ticket_item_tile.h"
#include "support/wait_until.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QVBoxLayout>

namespace mesavo::ui::test {

// The engine's small catalog with the cheese offered as an addition of the burger and a drink that has
// stock, an open cash session, a shown host window with its snackbar, the clock on a working day and
// animations off. Screens are built on the real state and store.
class OrderTicketScreenFixture : public ShellFixture {
protected:
    OrderTicketScreenFixture()
    {
        animations::setEnabled(false);
        mesavo::test::seedEngineStore(store);
        SharedPrefsCatalogPersistence catalog(store);
        auto products = catalog.loadFullProducts().value();
        for (auto& p : products) {
            if (p.id == QStringLiteral("burger"))
                p.additionalCategoryIds = {QStringLiteral("cat_adds")};
            if (p.id == QStringLiteral("cheese"))
                p.categoryId = QStringLiteral("cat_adds");
            if (p.id == QStringLiteral("soda"))
                p.stock = 50;
        }
        // The catalog edits must be saved before state.initialize() below, because the state reads
        // its products and categories from the store at that point.
        catalog.saveProducts(products);
        auto categories = catalog.loadFullCategories().value();
        categories.append(Category{QStringLiteral("cat_adds"), QStringLiteral("Adicionais")});
        catalog.saveCategoryOrders(categories);
        QCoro::waitFor(state.initialize());
        state.setEnableStockControl(true);
        // Stock control without negative stock is what makes the state refuse a quantity beyond
        // what is left; the refusal tests depend on both settings.
        state.setAllowNegativeStock(false);
        settle();
        host.resize(900, 700);
        new QVBoxLayout(&host);
        host.layout()->setContentsMargins(0, 0, 0, 0);
        SnackbarHost::install(&host);
        host.show();
    }
    ~OrderTicketScreenFixture() override
    {
        // The screen goes first, while the host window, the clock and the state its callbacks
        // reach still exist. Deleting null is harmless when no screen was opened.
        delete screen.data();
        animations::setEnabled(true);
    }

    template <typename F>
    static bool waitUntil(F condition, int ms = 3000)
    {
        return mesavo::test::waitUntil(condition, ms);
    }

    GenericOrderPtr makeOrder(GenericOrderType type, const QString& label)
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = type;
        args.label = label;
        return state.createGenericOrderFromGarcom(args);
    }
    void add(const GenericOrderPtr& order, const QString& productId, int quantity = 1,
             std::optional<OrderedMap<QString, int>> additions = {}, std::optional<double> weightKg = {})
    {
        OrdersStateFacade::AddItemArgs args;
        args.orderId = order->id;
        args.productId = productId;
        args.quantity = quantity;
        args.additions = std::move(additions);
        args.weightKg = weightKg;
        // Waits until the state has finished adding, so the line and its stock movement are in
        // place when the next statement runs.
        mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(args));
    }
    QList<GenericOrderItem> lines(const GenericOrderPtr& order) const { return state.genericOrderItems().value(order->id); }
    int stockOf(const QString& id) const
    {
        for (const auto& p : state.products())
            if (p.id == id)
                return p.stock;
        // -1 marks an id the state does not know, which keeps it apart from a product whose stock
        // is 0.
        return -1;
    }

    // The ticket of the order in the host, as the orders board would build it (desktop) or the cash
    // closing (narrow); onChanged calls are counted.
    OrderTicketScreen* open(const GenericOrderPtr& order, bool desktop,
                            std::function<void(OrderTicketScreen::Options&)> adjust = {})
    {
        // Two screens never listen to the state at once. The changes counter is not reset here, so
        // a test that opens several screens sets it to 0 itself.
        delete screen.data();
        OrderTicketScreen::Options options;
        options.order = order;
        AppState* s = &state;
        const QString id = order->id;
        options.loadItems = [s, id] { return s->genericOrderItems().value(id); };
        options.onChanged = [this] { ++changes; };
        options.desktopMode = desktop;
        options.clearMarksAfterMs = 200;
        // Runs after the defaults are set, so a test can replace any of them, such as the 200 ms
        // mark delay, or add hooks.
        if (adjust)
            adjust(options);
        screen = new OrderTicketScreen(scope, std::move(options), &host);
        host.layout()->addWidget(screen);
        screen->show();
        settle();
        return screen;
    }

    TicketItemTile* row(int index) const { return screen->content()->row(index); }
    QWidget* visible(const QString& name) const
    {
        for (auto* w : host.findChildren<QWidget*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Waits for the control first: on a busy machine the ticket's panels are laid out a few turns later.
    QWidget* shown(const QString& name) const
    {
        waitUntil([&] { return visible(name) != nullptr; });
        return visible(name);
    }
    void press(const QString& name)
    {
        auto* w = shown(name);
        // A failed assertion leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(w) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    // Expands the row and presses one of its controls.
    void pressInRow(int index, const QString& name)
    {
        auto* tile = row(index);
        ASSERT_TRUE(tile) << index;
        // toggle() would collapse a row that is already open and hide the control, so it is called
        // only on a collapsed one.
        if (!tile->isExpanded())
            tile->toggle();
        settle();
        QWidget* control = nullptr;
        for (auto* w : tile->findChildren<QWidget*>(name))
            if (w->isVisible())
                control = w;
        ASSERT_TRUE(control) << name.toStdString();
        QTest::mouseClick(control, Qt::LeftButton);
        settle();
    }
    QString snackbar() { return SnackbarHost::install(&host)->message(); }
    void clearSnackbar() { SnackbarHost::install(&host)->hideCurrent(); }

    mesavo::ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
    QWidget host;
    // Becomes null when the screen is deleted from elsewhere, so the deletes above cannot hit it
    // twice.
    QPointer<OrderTicketScreen> screen;
    int changes = 0;
};

} // namespace mesavo::ui::test
