#pragma once

#include "../shell/shell_fixture.h"
#include "core/state/orders/order_engine_fixture.h"

#include "cash/cash_session_summaries.h"
#include "models/clock.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/record_repositories.h"

namespace mesavo::ui::test {

// A store written before the program starts, as after days of work: two sessions closed on 1 March (the
// morning's orders filed under it; the evening's, from before orders carried their session, only within its
// hours), their orders closed days ago, and today's session open with one open order. The state loads it at
// noon on 7 March; the screens must show the past days' figures whether the load kept those orders or not.
class CashHistoryScreenFixture : public ShellFixture {
protected:
    mesavo::ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
    QList<std::shared_ptr<CashSession>> sessions;
    QList<GenericOrderPtr> orders;
    OrderItemsById items;

    CashHistoryScreenFixture()
    {
        mesavo::test::seedEngineCatalog(store);
        addSession(QStringLiteral("m1"), day(1, 8), day(1, 14), 50, 120);
        addSession(QStringLiteral("e1"), day(1, 18), day(1, 23), 20, 40);
        addSession(QStringLiteral("t1"), day(7, 8), std::nullopt, 100, std::nullopt);
        const struct {
            const char* id;
            LocalDateTime created;
            const char* sessionId;
            GenericOrderType type;
            int burgers;
            int sodas;
            QList<std::pair<const char*, double>> payments;
        } rows[] = {
            {"p1", day(1, 9), "m1", GenericOrderType::mesa, 2, 1, {{"Dinheiro", 56}}},
            {"p2", day(1, 11), "m1", GenericOrderType::delivery, 1, 2, {{"Pix", 20}, {" dinheiro ", 17}}},
            {"p3", day(1, 13), "m1", GenericOrderType::balcao, 1, 0, {{"Cartão", 20}}}, // 5,00 left to receive
            {"p4", day(1, 19), nullptr, GenericOrderType::mesa, 3, 3, {{"Pix", 93}}},
            {"p5", day(1, 22), nullptr, GenericOrderType::balcao, 0, 2, {{"Dinheiro", 12}}},
            {"p6", day(7, 9), "t1", GenericOrderType::mesa, 1, 1, {}},
        };
        int number = 0;
        for (const auto& r : rows) {
            const bool open = r.created > day(7, 0);
            auto o = std::make_shared<GenericOrder>(QString::fromUtf8(r.id), QStringLiteral("Pedido %1").arg(r.id),
                                                    r.type, open ? GenericOrderStatus::open : GenericOrderStatus::closed,
                                                    std::nullopt, r.created);
            o->orderNumber = ++number;
            if (!open)
                o->closedAt = r.created + std::chrono::minutes(30);
            if (r.sessionId)
                o->cashSessionId = QString::fromUtf8(r.sessionId);
            for (const auto& [method, amount] : r.payments)
                o->payments.append(OrderPayment(QString::fromUtf8(method), amount));
            QList<GenericOrderItem> lines;
            if (r.burgers > 0)
                lines.append(line(QStringLiteral("burger"), r.burgers, 25));
            if (r.sodas > 0)
                lines.append(line(QStringLiteral("soda"), r.sodas, 6));
            items.insert(o->id, lines);
            orders.append(o);
        }
        QList<CashSession> stored;
        for (const auto& s : sessions)
            stored.append(*s);
        CashSessionsRepository(store).save(stored);
        OrdersRepository(store).saveNow(orders, items);
        QCoro::waitFor(state.initialize());
        settle();
    }

    static LocalDateTime day(int d, int hour) { return LocalDateTime::fromParts(2026, 3, d, hour, 0); }

    // The state's record of the session (the screens are handed those).
    std::shared_ptr<CashSession> stateSession(const QString& id) const
    {
        for (const auto& s : state.cashSessions())
            if (s && s->id == id)
                return s;
        return nullptr;
    }
    // What the session's figures are over every written order, as before the history had a store behind it.
    CashSessionFinancialSummary expected(const QString& id) const
    {
        for (const auto& s : sessions)
            if (s->id == id)
                return evaluateCashSessionSummaries(items, orders, QList<const CashSession*>{s.get()}).first();
        return {};
    }

private:
    void addSession(const QString& id, LocalDateTime opened, std::optional<LocalDateTime> closed, double initial,
                    std::optional<double> closing)
    {
        auto s = std::make_shared<CashSession>();
        s->id = id;
        s->openedAt = opened;
        s->closedAt = closed;
        s->initialAmount = initial;
        s->closingAmount = closing;
        sessions.append(s);
    }
    static GenericOrderItem line(const QString& productId, int quantity, double unitPrice)
    {
        GenericOrderItem item;
        item.productId = productId;
        item.quantity = quantity;
        item.unitPrice = unitPrice;
        return item;
    }
};

} // namespace mesavo::ui::test
