#pragma once

#include "models/local_date_time.h"
#include "models/order_enums.h"
#include "models/order_history_entry.h"

#include <QColor>
#include <QString>

namespace mesavo {

class AppLocalizations;

// The glyph each history action is drawn with; the screens map it to their icon font.
enum class OrderHistoryIcon {
    receiptLong,
    plus,
    minus,
    plusMinus,
    editNote,
    addToList,
    checkCircle,
    pending,
    playCircle,
    doneAll,
    lorry,
    placeCheck,
    payments,
    moneyOff,
    deliveryRider,
    lockClosed,
    lockOpen,
    percent,
    minusCircle,
    receipt,
    motorcycle,
    personAdd,
    manageAccounts,
    place,
};

// How the order history shows each action (by its stored index): the title, the colour and the icon.
struct OrderHistoryPresentation {
    static QString title(const AppLocalizations& l10n, OrderHistoryAction action);
    static QColor colour(OrderHistoryAction action);
    static OrderHistoryIcon icon(OrderHistoryAction action);
    // Of one entry: by its action, except for a courier change (filed under another action, with its own
    // group), which gets its own title and the rider.
    static QString title(const AppLocalizations& l10n, const OrderHistoryEntry& entry);
    static OrderHistoryIcon icon(const OrderHistoryEntry& entry);

    // "Hoje às 09:05", "Ontem às 23:40" or "07/03 às 14:05" (never the year). Yesterday is today's calendar
    // date less one day, so the day after a daylight-saving change is no different.
    static QString timeText(const AppLocalizations& l10n, const LocalDateTime& at, const LocalDateTime& now);

    // The actor chip: the actor's name, else the user.
    static QString actorText(const OrderHistoryEntry& entry);
    // The register itself (in any case) gets the shop look.
    static bool isServerActor(const QString& actorText);
};

} // namespace mesavo
