/*
 * Turns order history entries into what a screen draws: title, colour, icon, time and actor. A
 * constant table in the order of the action enum holds the first three, and the per-action methods
 * read it through one bounds-checked lookup. The overloads that take a whole entry test for a
 * courier change first and otherwise hand its action to the per-action ones. Nothing is kept
 * between calls.
 */
#include "orders/history/order_history_presentation.h"

#include "l10n/app_localizations.h"

#include <array>

namespace mesavo {

namespace {

// One row of the table. A new action needs a row at its own index: a table shorter than
// kOrderHistoryActionCount still compiles, but its last rows would hold a null title pointer,
// which must not be called.
struct HistoryActionRow {
    // A pointer to the text method rather than a text, so the constant table serves whichever
    // localizations the caller passes.
    QString (AppLocalizations::*title)() const;
    QRgb colour;
    OrderHistoryIcon icon;
};

// Written as 0xRRGGBB without alpha; QColor::fromRgb ignores the alpha byte and gives an opaque
// colour.
constexpr QRgb kHistoryGreen = 0x2E7D32;
constexpr QRgb kHistoryBlue = 0x1565C0;
constexpr QRgb kHistoryRed = 0xC62828;
constexpr QRgb kHistoryPurple = 0x6A1B9A;
constexpr QRgb kHistoryTeal = 0x00695C;
constexpr QRgb kHistoryBrand = 0xB94C2D;
constexpr QRgb kHistoryOrange = 0xF57F17;

using HistoryTexts = AppLocalizations;
using HistoryIcons = OrderHistoryIcon;

// By OrderHistoryAction index.
const std::array<HistoryActionRow, kOrderHistoryActionCount> kHistoryRows{{
    {&HistoryTexts::historyOrderCreated, kHistoryGreen, HistoryIcons::receiptLong},
    {&HistoryTexts::historyItemAdded, kHistoryBlue, HistoryIcons::plus},
    {&HistoryTexts::historyItemRemoved, kHistoryRed, HistoryIcons::minus},
    {&HistoryTexts::historyItemQuantityChanged, kHistoryBlue, HistoryIcons::plusMinus},
    {&HistoryTexts::historyItemNoteChanged, kHistoryPurple, HistoryIcons::editNote},
    {&HistoryTexts::historyItemAdditionsChanged, kHistoryPurple, HistoryIcons::addToList},
    {&HistoryTexts::historyItemServed, kHistoryGreen, HistoryIcons::checkCircle},
    {&HistoryTexts::historyProductionQueued, kHistoryBlue, HistoryIcons::pending},
    {&HistoryTexts::historyProductionStarted, kHistoryBlue, HistoryIcons::playCircle},
    {&HistoryTexts::historyProductionReady, kHistoryGreen, HistoryIcons::doneAll},
    {&HistoryTexts::historyDeliveryDispatched, kHistoryTeal, HistoryIcons::lorry},
    {&HistoryTexts::historyDeliveryDelivered, kHistoryGreen, HistoryIcons::placeCheck},
    {&HistoryTexts::historyPaymentAdded, kHistoryBrand, HistoryIcons::payments},
    {&HistoryTexts::historyPaymentRemoved, kHistoryRed, HistoryIcons::moneyOff},
    {&HistoryTexts::historyOutForDelivery, kHistoryTeal, HistoryIcons::deliveryRider},
    {&HistoryTexts::historyOrderClosed, kHistoryRed, HistoryIcons::lockClosed},
    {&HistoryTexts::historyOrderReopened, kHistoryOrange, HistoryIcons::lockOpen},
    {&HistoryTexts::historyDiscountApplied, kHistoryPurple, HistoryIcons::percent},
    {&HistoryTexts::historyDiscountChanged, kHistoryPurple, HistoryIcons::percent},
    {&HistoryTexts::historyDiscountRemoved, kHistoryRed, HistoryIcons::minusCircle},
    {&HistoryTexts::historyServiceFeeApplied, kHistoryBrand, HistoryIcons::receipt},
    {&HistoryTexts::historyServiceFeeChanged, kHistoryBrand, HistoryIcons::receipt},
    {&HistoryTexts::historyServiceFeeRemoved, kHistoryRed, HistoryIcons::minusCircle},
    {&HistoryTexts::historyDeliveryFeeApplied, kHistoryBrand, HistoryIcons::motorcycle},
    {&HistoryTexts::historyDeliveryFeeChanged, kHistoryBrand, HistoryIcons::motorcycle},
    {&HistoryTexts::historyCustomerAssigned, kHistoryOrange, HistoryIcons::personAdd},
    {&HistoryTexts::historyCustomerChanged, kHistoryOrange, HistoryIcons::manageAccounts},
    {&HistoryTexts::historyDeliveryAddressChanged, kHistoryTeal, HistoryIcons::place},
}};

// An index outside the table falls back to row 0, the order-created row. A negative value is
// covered too, since the cast to an unsigned type turns it into a very large index.
const HistoryActionRow& historyRowOf(OrderHistoryAction action)
{
    const auto index = static_cast<std::size_t>(action);
    return kHistoryRows[index < kHistoryRows.size() ? index : 0];
}

QString historyTwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString OrderHistoryPresentation::title(const AppLocalizations& l10n, OrderHistoryAction action)
{
    return (l10n.*historyRowOf(action).title)();
}

QColor OrderHistoryPresentation::colour(OrderHistoryAction action)
{
    return QColor::fromRgb(historyRowOf(action).colour);
}

OrderHistoryIcon OrderHistoryPresentation::icon(OrderHistoryAction action)
{
    return historyRowOf(action).icon;
}

namespace {
// Colour has no overload for entries, so a courier change keeps the colour of the action it is
// filed under.
bool courierEntry(const OrderHistoryEntry& entry)
{
    return entry.actionGroup == kDeliveryCourierActionGroup;
}
} // namespace

QString OrderHistoryPresentation::title(const AppLocalizations& l10n, const OrderHistoryEntry& entry)
{
    return courierEntry(entry) ? l10n.historyCourierChanged() : title(l10n, entry.action);
}

OrderHistoryIcon OrderHistoryPresentation::icon(const OrderHistoryEntry& entry)
{
    return courierEntry(entry) ? OrderHistoryIcon::deliveryRider : icon(entry.action);
}

QString OrderHistoryPresentation::timeText(const AppLocalizations& l10n, const LocalDateTime& at, const LocalDateTime& now)
{
    const QString time = historyTwoDigits(at.hour()) + QLatin1Char(':') + historyTwoDigits(at.minute());
    const auto day = at.date();
    const auto today = now.date();
    if (day == today)
        return l10n.historyTodayAt(time);
    // Calendar days count, not elapsed hours: an entry made at 23:40 and read at 00:10 is already
    // yesterday's.
    if (day == now.addDays(-1).date())
        return l10n.historyYesterdayAt(time);
    return l10n.historyDateAt(QString(historyTwoDigits(at.day()) + QLatin1Char('/') + historyTwoDigits(at.month())), time);
}

QString OrderHistoryPresentation::actorText(const OrderHistoryEntry& entry)
{
    // A name that is set but empty is still used; the user stands in only when no name is set.
    return entry.actorName.value_or(entry.user);
}

bool OrderHistoryPresentation::isServerActor(const QString& actorText)
{
    // Matches the creator name that NewOrderDraft::submit writes. Spaces are not trimmed, so the
    // whole text must match.
    return actorText.toLower() == QStringLiteral("servidor");
}

} // namespace mesavo
