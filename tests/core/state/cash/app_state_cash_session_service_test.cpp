/*
 * Checks which orders the view of a cash session lists. Orders stamped with the session id decide
 * the result when there are any; otherwise it is the session's hours, running to the given current
 * time while the session is still open.
 */
#include "state/cash/app_state_cash_session_service.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

// The hour becomes the order's creation time on one fixed day. Without a session argument the
// order stays unstamped and can be matched by time alone.
GenericOrderPtr at(const char* id, int hour, std::optional<QString> session = {})
{
    auto order = std::make_shared<GenericOrder>(QString::fromUtf8(id), QString::fromUtf8(id), GenericOrderType::mesa,
                                                GenericOrderStatus::closed, std::nullopt,
                                                LocalDateTime::fromParts(2026, 3, 7, hour, 0));
    order->cashSessionId = std::move(session);
    return order;
}

TEST(AppStateCashSessionService, SessionViewPrefersStampedOrdersThenTheSessionHours)
{
    CashSession open;
    open.id = QStringLiteral("open");
    open.openedAt = LocalDateTime::fromParts(2026, 3, 7, 10, 0);
    CashSession closed;
    closed.id = QStringLiteral("closed");
    closed.openedAt = LocalDateTime::fromParts(2026, 3, 7, 8, 0);
    closed.closedAt = LocalDateTime::fromParts(2026, 3, 7, 10, 0);
    const QList<CashSession> sessions{closed, open};
    // Against sessions of 8 to 10 and 10 to 12, "seven" and "late" fall outside both, and "ten"
    // sits on the shared bound and so appears in both views. "tagged" has a stamp but no session
    // record, and is still found by it.
    const QList<GenericOrderPtr> orders{at("seven", 7), at("eight", 8), at("ten", 10), at("eleven", 11),
                                        at("late", 13), at("tagged", 7, QStringLiteral("tagged"))};
    const LocalDateTime now = LocalDateTime::fromParts(2026, 3, 7, 12, 0);

    struct Case {
        const char* session;
        QStringList expected;
    };
    const Case cases[] = {
        {"closed", {"eight", "ten"}},   // both bounds included
        {"open", {"ten", "eleven"}},    // up to now
        {"tagged", {"tagged"}},         // stamped orders only, whatever their time
        {"unknown", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        QStringList ids;
        for (const auto& o : AppStateCashSessionService::ordersForSessionView(sessions, orders,
                                                                              QString::fromUtf8(c.session), now))
            ids.append(o->id);
        EXPECT_EQ(ids, c.expected);
    }
}

} // namespace
} // namespace mesavo
