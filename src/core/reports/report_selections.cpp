#include "reports/report_selections.h"

#include "models/clock.h"

#include <chrono>

namespace mesavo::reports::ReportSelections {

namespace {

// History entries are kept in epoch milliseconds and the ranges in local time: a day either side covers any
// zone offset or clock change between the two, and each entry is still judged by its own time.
constexpr qint64 kEntryMarginMs = 86'400'000;

} // namespace

LocalDateTime firstAdmitted(const DateRange& range)
{
    return range.start - std::chrono::seconds(1) + std::chrono::microseconds(1);
}

LocalDateTime pastAdmitted(const DateRange& range) { return range.end + std::chrono::seconds(1); }

OrderSelection closedIn(const DateRange& range)
{
    return OrderSelection::withStatus(GenericOrderStatus::closed) && closingIn(range);
}

OrderSelection closingIn(const DateRange& range)
{
    return OrderSelection::closedBetween(firstAdmitted(range), pastAdmitted(range));
}

OrderSelection operatorsIn(const DateRange& range)
{
    const LocalDateTime from = firstAdmitted(range);
    const LocalDateTime to = pastAdmitted(range);
    return OrderSelection::createdBetween(from, to) || OrderSelection::closedBetween(from, to)
           || OrderSelection::entriesBetween(from.toEpochMilliseconds() - kEntryMarginMs,
                                             to.toEpochMilliseconds() + kEntryMarginMs);
}

OrderSelection ofSession(const CashSession& session)
{
    // Inclusive of the closing instant, as the session's figures count; an open one until any time to come.
    const LocalDateTime end = session.closedAt ? *session.closedAt + std::chrono::microseconds(1)
                                               : Clock::now().addDays(1);
    return OrderSelection::ofCashSession(session.id) || OrderSelection::createdBetween(session.openedAt, end);
}

OrderSelection dailySummaryOf(const LocalDateTime& dayStart, const LocalDateTime& nextDay,
                              const QList<const CashSession*>& sessions)
{
    // The top products admit from the second before the day to 00:00:00.999 after it.
    const DateRange productRange(dayStart, nextDay - std::chrono::milliseconds(1));
    OrderSelection s = OrderSelection::createdBetween(dayStart, nextDay)
                       || OrderSelection::closedBetween(std::min(dayStart, firstAdmitted(productRange)),
                                                        std::max(nextDay, pastAdmitted(productRange)));
    for (const CashSession* session : sessions)
        if (session)
            s = s || ofSession(*session);
    return s;
}

OrderSelection closedDeliveriesIn(const DateRange& range)
{
    const LocalDateTime from = firstAdmitted(range);
    const LocalDateTime to = pastAdmitted(range);
    // A stored closed order always has its closing time (a load gives one to a closed order without it), so
    // the index's closing time is its reference date; memory's records are judged by the whole rule.
    return OrderSelection::ofType(GenericOrderType::delivery) && OrderSelection::withStatus(GenericOrderStatus::closed)
           && OrderSelection::where_(QStringLiteral("(closed_at >= ? AND closed_at < ?)"),
                                     {StoredOrderRow::wallClock(from), StoredOrderRow::wallClock(to)},
                                     [from, to](const GenericOrder& o) {
                                         const LocalDateTime date = o.closedAt      ? *o.closedAt
                                                                    : o.deliveredAt ? *o.deliveredAt
                                                                                    : o.createdAt;
                                         return date >= from && date < to;
                                     });
}

OrderSelection customerDeliveries()
{
    return OrderSelection::ofType(GenericOrderType::delivery) && OrderSelection::withStatus(GenericOrderStatus::closed)
           && OrderSelection::where_(QStringLiteral("(customer_id IS NOT NULL AND customer_id <> '')"), {},
                                     [](const GenericOrder& o) { return o.customerId && !o.customerId->isEmpty(); });
}

} // namespace mesavo::reports::ReportSelections
