/*
 * Checks the titles, colours, icons, times and actor names shown in an order's history. The tests
 * call OrderHistoryPresentation directly with the pt_BR texts. A title can be asked for by action
 * alone or by a whole entry, where the entry's group may override the action. Times are worded
 * against a present moment that the caller passes in, and the daylight saving test also fixes the
 * time zone and the clock.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "orders/history/order_history_presentation.h"

#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

std::unique_ptr<AppLocalizations> historyTestTexts()
{
    return lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
}

TEST(OrderHistoryPresentationTest, TitlesAndColoursByIndex)
{
    const auto l10n = historyTestTexts();
    // The position in the list is the action's number, so the rows must keep the order of the
    // enum. "Saiu para entrega" stands at both 10 and 14, as two actions share that title and
    // colour.
    const QList<std::pair<QString, QRgb>> expected{
        {"Pedido Criado", 0x2E7D32},        {"Item adicionado", 0x1565C0},        {"Item removido", 0xC62828},
        {"Quantidade alterada", 0x1565C0},  {"Observação alterada", 0x6A1B9A},    {"Adicionais alterados", 0x6A1B9A},
        {"Item servido", 0x2E7D32},         {"Fila de produção", 0x1565C0},       {"Produção iniciada", 0x1565C0},
        {"Produção pronta", 0x2E7D32},      {"Saiu para entrega", 0x00695C},      {"Entrega concluída", 0x2E7D32},
        {"Pagamento adicionado", 0xB94C2D}, {"Pagamento removido", 0xC62828},     {"Saiu para entrega", 0x00695C},
        {"Pedido fechado", 0xC62828},       {"Pedido reaberto", 0xF57F17},        {"Desconto aplicado", 0x6A1B9A},
        {"Desconto modificado", 0x6A1B9A},  {"Desconto removido", 0xC62828},      {"Taxa de serviço aplicada", 0xB94C2D},
        {"Taxa de serviço alterada", 0xB94C2D}, {"Taxa de serviço removida", 0xC62828},
        {"Taxa de entrega aplicada", 0xB94C2D}, {"Taxa de entrega alterada", 0xB94C2D},
        {"Cliente associado", 0xF57F17},    {"Cliente alterado", 0xF57F17},       {"Endereço alterado", 0x00695C},
    };
    // An action added without a row here stops the test before the loop reads past the end of the
    // list.
    ASSERT_EQ(expected.size(), kOrderHistoryActionCount);
    for (int i = 0; i < kOrderHistoryActionCount; ++i) {
        SCOPED_TRACE(i);
        const auto action = static_cast<OrderHistoryAction>(i);
        EXPECT_EQ(OrderHistoryPresentation::title(*l10n, action), expected[i].first);
        EXPECT_EQ(OrderHistoryPresentation::colour(action), QColor::fromRgb(expected[i].second));
        // The values above have a zero top byte, so a colour that took its alpha from such a value
        // would be fully transparent.
        EXPECT_EQ(OrderHistoryPresentation::colour(action).alpha(), 255);
    }
}

// A courier change is filed under the address action (no action index beyond 27 exists for older readers);
// its group gives it its own title and the rider here, and every other entry keeps its action's look.
TEST(OrderHistoryPresentationTest, ACourierEntryByItsGroup)
{
    const auto l10n = historyTestTexts();
    struct Case {
        const char* name;
        OrderHistoryAction action;
        std::optional<QString> group;
        QString title;
        OrderHistoryIcon icon;
    };
    // The first two cases share an action and differ only in the group. The third has a group
    // without a look of its own, so merely having a group must not change the title or icon.
    const Case cases[] = {
        {"courier", OrderHistoryAction::deliveryAddressChanged, kDeliveryCourierActionGroup,
         QStringLiteral("Entregador alterado"), OrderHistoryIcon::deliveryRider},
        {"address", OrderHistoryAction::deliveryAddressChanged, std::nullopt, QStringLiteral("Endereço alterado"),
         OrderHistoryIcon::place},
        {"lifecycle group", OrderHistoryAction::closed, QStringLiteral("order_lifecycle"),
         QStringLiteral("Pedido fechado"), OrderHistoryIcon::lockClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderHistoryEntry entry;
        entry.action = c.action;
        entry.actionGroup = c.group;
        EXPECT_EQ(OrderHistoryPresentation::title(*l10n, entry), c.title);
        EXPECT_EQ(OrderHistoryPresentation::icon(entry), c.icon);
    }
}

TEST(OrderHistoryPresentationTest, TimeTexts)
{
    const auto l10n = historyTestTexts();
    const auto now = LocalDateTime::fromParts(2026, 3, 7, 10, 0);
    struct Case {
        LocalDateTime at;
        QString text;
    };
    // The calendar date decides, not the hours passed: 00:00 on the 6th is 34 hours before now and
    // still yesterday, while 23:59 on the 5th, one minute earlier, shows its date. The last case
    // has today's day and month in another year, so the year must be compared too, although the
    // text leaves it out.
    const QList<Case> cases{
        {LocalDateTime::fromParts(2026, 3, 7, 9, 5), QString::fromUtf8("Hoje às 09:05")},
        {LocalDateTime::fromParts(2026, 3, 6, 23, 40), QString::fromUtf8("Ontem às 23:40")},
        {LocalDateTime::fromParts(2026, 3, 6, 0, 0), QString::fromUtf8("Ontem às 00:00")},
        {LocalDateTime::fromParts(2026, 3, 5, 23, 59), QString::fromUtf8("05/03 às 23:59")},
        {LocalDateTime::fromParts(2024, 3, 7, 9, 5), QString::fromUtf8("07/03 às 09:05")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.toIsoString().toStdString());
        EXPECT_EQ(OrderHistoryPresentation::timeText(*l10n, c.at, now), c.text);
    }
}

// The day after clocks went forward: midnight less 24 hours lands at 23:00 two days back.
TEST(OrderHistoryPresentationTest, YesterdayIsTheCalendarDayBeforeAcrossADaylightSavingChange)
{
    // Set up first, so that the local times below are reckoned in this zone.
    const ScopedTimeZone zone("Europe/Lisbon"); // 2026-03-29 01:00 -> 02:00
    const auto l10n = historyTestTexts();
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 30, 8, 0));
    // The 29th has only 23 hours here. A yesterday found by going back 24 hours from midnight
    // would be the 28th, and this entry would show its date.
    EXPECT_EQ(OrderHistoryPresentation::timeText(*l10n, LocalDateTime::fromParts(2026, 3, 29, 0, 30), Clock::now()),
              QString::fromUtf8("Ontem às 00:30"));
    // And the day after clocks went back.
    clock.clock().setNow(LocalDateTime::fromParts(2026, 10, 26, 8, 0));
    // The 25th has 25 hours, so 24 hours back from midnight is 01:00 on that same day. 23:30 on
    // the 25th must be yesterday, and 23:30 on the 24th, half an hour before that day begins, must
    // not.
    EXPECT_EQ(OrderHistoryPresentation::timeText(*l10n, LocalDateTime::fromParts(2026, 10, 25, 23, 30), Clock::now()),
              QString::fromUtf8("Ontem às 23:30"));
    EXPECT_EQ(OrderHistoryPresentation::timeText(*l10n, LocalDateTime::fromParts(2026, 10, 24, 23, 30), Clock::now()),
              QString::fromUtf8("24/10 às 23:30"));
}

TEST(OrderHistoryPresentationTest, ActorChip)
{
    OrderHistoryEntry entry;
    // Without an actor name the user is shown. A name wins once it is set, though user still says
    // SERVIDOR.
    entry.user = QStringLiteral("SERVIDOR");
    EXPECT_EQ(OrderHistoryPresentation::actorText(entry), QStringLiteral("SERVIDOR"));
    // The check is made on the shown text, not on the entry, so an entry with an actor name is
    // judged by that name.
    EXPECT_TRUE(OrderHistoryPresentation::isServerActor(OrderHistoryPresentation::actorText(entry)));
    entry.actorName = QStringLiteral("Joana");
    EXPECT_EQ(OrderHistoryPresentation::actorText(entry), QStringLiteral("Joana"));
    EXPECT_FALSE(OrderHistoryPresentation::isServerActor(QStringLiteral("Joana")));
}

} // namespace
} // namespace mesavo::test
