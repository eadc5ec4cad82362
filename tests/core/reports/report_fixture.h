/*
 * Gives report tests a set of records in memory and an engine that reads them. The preference
 * store, the repository and the history reader are built one on top of the other in member order,
 * and orders and items are references into the in-memory store, so what a test adds reaches the
 * engine through the history. The sources read the fixture's members at the time of the call: a
 * manager sees records added after it was made, and must not outlive the fixture.
 */
#pragma once

#include "models/cash_session.h"
#include "models/category.h"
#include "models/clock.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "reports/reports_manager.h"
#include "state/orders/order_history.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "state/store/preference_store.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <memory>

namespace mesavo::test {

inline LocalDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0)
{
    return LocalDateTime::fromParts(y, mo, d, h, mi, s, ms, us);
}

// A small store of records and an engine over it; tests add what their case needs.
class ReportFixture : public ::testing::Test {
protected:
    ScopedLocale locale{QStringLiteral("pt_BR")};
    // The engine reads through the history reader: here memory holds every order.
    TempDataDir dir;
    // Declared after the directory and before the repository, because members are built in this
    // order and destroyed in reverse: the store goes before the directory that holds its file.
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite")));
    OrdersRepository repository{*store};
    OrdersStateStore memory;
    OrderHistory history{memory, repository};
    QList<GenericOrderPtr>& orders = memory.orders;
    OrderItemsById& items = memory.items;
    QList<Product> products;
    QList<Category> categories;
    QList<std::shared_ptr<CashSession>> sessions;

    reports::ReportsDataSources sources()
    {
        // Orders and lines come through the history reader, so no separate sources are set for
        // them. No figures source is set either, so these engines run without kept figures.
        reports::ReportsDataSources s;
        s.history = [this]() -> const OrderHistory& { return history; };
        s.products = [this]() -> const QList<Product>& { return products; };
        s.categories = [this]() -> const QList<Category>& { return categories; };
        s.cashSessions = [this]() -> const QList<std::shared_ptr<CashSession>>& { return sessions; };
        return s;
    }
    reports::ReportsManager manager() { return reports::ReportsManager(sources()); }

    Product& product(const QString& id, const QString& name, std::optional<QString> categoryId = std::nullopt,
                     ProductSaleMode mode = ProductSaleMode::unit)
    {
        // The reference returned at the end points into the list. Adding another product may move
        // the elements, so use it before the next call.
        Product p;
        p.id = id;
        p.name = name;
        p.categoryId = std::move(categoryId);
        p.saleMode = mode;
        products.append(p);
        return products.last();
    }
    void category(const QString& id, const QString& name)
    {
        Category c;
        c.id = id;
        c.name = name;
        categories.append(c);
    }

    // An order with one unit line worth total (product "p1" unless given), closed at closedAt when set.
    GenericOrderPtr order(const QString& id, std::optional<LocalDateTime> closedAt, double total = 0,
                          GenericOrderType type = GenericOrderType::mesa,
                          std::optional<LocalDateTime> createdAt = std::nullopt)
    {
        // The status follows closedAt: closed when it is given, open otherwise. The creation time
        // is the one given, else the closing time, else 8:00 on 5 March 2026.
        auto o = std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, type,
                                                closedAt ? GenericOrderStatus::closed : GenericOrderStatus::open,
                                                std::nullopt,
                                                createdAt ? *createdAt : (closedAt ? *closedAt : at(2026, 3, 5, 8)));
        o->closedAt = closedAt;
        // A total of 0 leaves the order without an entry in items. A positive one replaces
        // whatever lines the id had.
        if (total > 0)
            items.insert(id, {line(QStringLiteral("p1"), 1, total)});
        orders.append(o);
        return o;
    }
    static GenericOrderItem line(const QString& productId, int quantity, double unitPrice)
    {
        GenericOrderItem item;
        item.productId = productId;
        item.quantity = quantity;
        item.unitPrice = unitPrice;
        return item;
    }
    static GenericOrderItem weighed(const QString& productId, double kg, double pricePerKg)
    {
        // The quantity stays 1 and the weight carries the amount sold: 0.35 kg at 50 per kg comes
        // to 17.5.
        GenericOrderItem item;
        item.productId = productId;
        item.quantity = 1;
        item.unitPrice = pricePerKg;
        item.saleMode = ProductSaleMode::weight;
        item.weightKg = kg;
        return item;
    }
    static void addHistory(GenericOrder& o, OrderHistoryAction action, LocalDateTime when, QString user,
                           std::optional<QString> actor = std::nullopt)
    {
        // Entries are appended in the order of the calls and not sorted by time, so a test that
        // needs them chronological has to add them that way.
        OrderHistoryEntry e;
        e.timestamp = when;
        e.action = action;
        e.user = std::move(user);
        e.actorName = std::move(actor);
        o.history.append(e);
    }
    std::shared_ptr<CashSession> session(const QString& id, LocalDateTime openedAt,
                                         std::optional<LocalDateTime> closedAt, double initial = 0,
                                         std::optional<double> closing = std::nullopt)
    {
        // Without closedAt the session is still open. The counted closing amount is a separate
        // option, so a closed session may lack one.
        auto s = std::make_shared<CashSession>();
        s->id = id;
        s->openedAt = openedAt;
        s->closedAt = closedAt;
        s->initialAmount = initial;
        s->closingAmount = closing;
        sessions.append(s);
        return s;
    }
};

} // namespace mesavo::test

namespace mesavo::test {
// The end is the whole second 23:59:59, so an order closed at 0:00 the next day lies outside the
// range.
inline LocalDateTime dayEnd(const LocalDateTime& t) { return LocalDateTime::fromParts(t.year(), t.month(), t.day(), 23, 59, 59); }
} // namespace mesavo::test
