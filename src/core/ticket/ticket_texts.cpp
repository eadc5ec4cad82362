/*
 * Chooses the lines a ticket lists and writes its header texts, the title and the time open. The
 * filter is decided line by line, and the list version adds the original positions. The shorter
 * overloads only supply arguments to the full ones: the order's label and type, or the current
 * time.
 */
#include "ticket/ticket_texts.h"

#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/generic_order.h"

#include <QRegularExpression>

namespace mesavo {

bool ticketFilterAccepts(TicketFilter filter, const GenericOrderItem& item)
{
    switch (filter) {
    case TicketFilter::all:
        return true;
    case TicketFilter::pending:
        return !item.served;
    case TicketFilter::served:
        return item.served;
    }
    // Reached only by a value outside the enum, which then hides nothing.
    return true;
}

QList<std::pair<int, GenericOrderItem>> ticketFilteredLines(const QList<GenericOrderItem>& items, TicketFilter filter)
{
    QList<std::pair<int, GenericOrderItem>> lines;
    for (int i = 0; i < items.size(); ++i)
        if (ticketFilterAccepts(filter, items[i]))
            lines.append({i, items[i]});
    return lines;
}

QString ticketLocationTitle(const AppLocalizations& l10n, const QString& label, GenericOrderType type)
{
    static const QRegularExpression prefixed(QStringLiteral("^(?:mesa|table)\\s+(.+)$"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
    QString rest = label.trimmed();
    // The prefix goes only when a space and more text follow: "mesa 5" leaves "5", while "mesa" or
    // "mesa5" stays whole. This happens for each order type, so a counter order does not show the
    // table word twice over.
    if (const auto match = prefixed.match(rest); match.hasMatch())
        rest = match.captured(1).trimmed();
    const auto joined = [&](const QString& word) { return rest.isEmpty() ? word : word + QLatin1Char(' ') + rest; };
    switch (type) {
    case GenericOrderType::delivery:
        return joined(l10n.delivery());
    case GenericOrderType::balcao:
        return joined(l10n.counter());
    case GenericOrderType::mesa: {
        static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
        bool ok = false;
        // A whole number goes through the numbered message, so "05" is shown as table 5. Digits
        // too many for 64 bits leave ok false and are written as text below.
        const qint64 number = whole.match(rest).hasMatch() ? rest.toLongLong(&ok) : 0;
        if (ok)
            return l10n.tableNumber(number);
        return l10n.table() + QLatin1Char(' ') + rest;
    }
    }
    return rest;
}

QString ticketLocationTitle(const AppLocalizations& l10n, const GenericOrder& order)
{
    return ticketLocationTitle(l10n, order.label, order.type);
}

QString ticketElapsedText(const LocalDateTime& createdAt, const LocalDateTime& now)
{
    // Whole minutes only: 119 seconds count as 1. A creation time after now gives a negative
    // figure, which the clamp shows as 0. Hours do not roll into days: 1500 minutes read "25h
    // 0min".
    const qint64 minutes = (now.toEpochMicroseconds() - createdAt.toEpochMicroseconds()) / 60'000'000;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(std::clamp<qint64>(minutes, 0, 59));
    return QStringLiteral("%1h %2min").arg(minutes / 60).arg(minutes % 60);
}

QString ticketElapsedText(const LocalDateTime& createdAt)
{
    return ticketElapsedText(createdAt, Clock::now());
}

} // namespace mesavo
