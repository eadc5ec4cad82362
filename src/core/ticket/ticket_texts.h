#pragma once

#include "models/generic_order_item.h"
#include "models/local_date_time.h"
#include "models/order_enums.h"

#include <QList>
#include <QString>
#include <utility>

namespace mesavo {

class AppLocalizations;
class GenericOrder;

// Which lines the ticket lists.
enum class TicketFilter { all, pending, served };

bool ticketFilterAccepts(TicketFilter filter, const GenericOrderItem& item);
// The lines the filter lets through, in list order, each with its index in the full list (rows are keyed by
// it, and waiter marks name it).
QList<std::pair<int, GenericOrderItem>> ticketFilteredLines(const QList<GenericOrderItem>& items, TicketFilter filter);

// The headers' title: "Mesa 5" for a table labelled "5" or "mesa 5", "Mesa varanda", "Balcão", "Delivery Rua A".
QString ticketLocationTitle(const AppLocalizations& l10n, const QString& label, GenericOrderType type);
QString ticketLocationTitle(const AppLocalizations& l10n, const GenericOrder& order);

// How long the order has been open, at now: "59 min" under an hour (never below 0), else "1h 1min".
QString ticketElapsedText(const LocalDateTime& createdAt, const LocalDateTime& now);
QString ticketElapsedText(const LocalDateTime& createdAt);

} // namespace mesavo
