/*
 * Fills orders with history entries, opens the history sheet and reads its rows back. The main
 * test gives every action its own entry and compares title, colour, time and position, while the
 * others cover a single entry, the chip naming who acted, and an empty history. Rows are found by
 * number counted from the top, and inside a row the parts share the same object names, so lookups
 * start from the row and not from the sheet.
 */
#include "orders_ui_fixture.h"

#include "kit/bottom_sheet.h"
#include "kit/icon_label.h"
#include "models/clock.h"
#include "orders/history/order_history_sheet.h"

namespace mesavo::ui::test {
namespace {

class OrderHistorySheetTest : public OrdersUiFixture {
protected:
    // The action comes in as a number so that a loop can run through the whole enum. The number is
    // repeated in the description, which lets a row be matched to its entry.
    static OrderHistoryEntry entry(int action, LocalDateTime at, const QString& user = QStringLiteral("Servidor"),
                                   std::optional<QString> actor = std::nullopt)
    {
        OrderHistoryEntry e;
        e.action = static_cast<OrderHistoryAction>(action);
        e.timestamp = at;
        e.description = QStringLiteral("entry %1").arg(action);
        e.user = user;
        e.actorName = std::move(actor);
        return e;
    }
    QDialog* show(const GenericOrder& order)
    {
        OrderHistorySheet::show(&host, *l10n, order);
        settle();
        return dialog(QStringLiteral("order-history-sheet"));
    }
    static QWidget* row(QDialog* d, int i) { return d->findChild<QWidget*>(QStringLiteral("order-history-row-%1").arg(i)); }
};

TEST_F(OrderHistorySheetTest, EveryActionGetsItsTitleAndColourNewestFirst)
{
    // The clock is held at noon on the day of the entries; otherwise the expected "Hoje" would
    // depend on the day the test runs.
    ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 7, 12, 0));
    GenericOrder order(QStringLiteral("o1"), QStringLiteral("Mesa 5"), GenericOrderType::mesa);
    order.orderNumber = 7;
    // The action number doubles as the minute, so times run from 09:00 to 09:27 and the entries
    // are appended oldest first, opposite to the order shown.
    for (int i = 0; i < kOrderHistoryActionCount; ++i)
        order.history.append(entry(i, LocalDateTime::fromParts(2026, 3, 7, 9, i)));
    auto* d = show(order);
    ASSERT_NE(d, nullptr);
    // The sheet takes three quarters of the host's height, give or take one percent of it.
    EXPECT_NEAR(double(d->height()) / host.height(), 0.75, 0.01);
    EXPECT_NE(labelText(d, QStringLiteral("order-history-subtitle")).indexOf(QStringLiteral("Mesa 5")), -1);
    // Indexed by the enum value, so a new action needs an entry here and in colours at the same
    // position. Positions 10 and 14 share a title and a colour, and the description tells them
    // apart.
    const QStringList titles{
        "Pedido Criado", "Item adicionado", "Item removido", "Quantidade alterada", "Observação alterada",
        "Adicionais alterados", "Item servido", "Fila de produção", "Produção iniciada", "Produção pronta",
        "Saiu para entrega", "Entrega concluída", "Pagamento adicionado", "Pagamento removido", "Saiu para entrega",
        "Pedido fechado", "Pedido reaberto", "Desconto aplicado", "Desconto modificado", "Desconto removido",
        "Taxa de serviço aplicada", "Taxa de serviço alterada", "Taxa de serviço removida", "Taxa de entrega aplicada",
        "Taxa de entrega alterada", "Cliente associado", "Cliente alterado", "Endereço alterado"};
    // Plain RGB values without alpha; fromRgb() makes them opaque for the comparison.
    const QList<QRgb> colours{0x2E7D32, 0x1565C0, 0xC62828, 0x1565C0, 0x6A1B9A, 0x6A1B9A, 0x2E7D32, 0x1565C0, 0x1565C0, 0x2E7D32,
                              0x00695C, 0x2E7D32, 0xB94C2D, 0xC62828, 0x00695C, 0xC62828, 0xF57F17, 0x6A1B9A, 0x6A1B9A, 0xC62828,
                              0xB94C2D, 0xB94C2D, 0xC62828, 0xB94C2D, 0xB94C2D, 0xF57F17, 0xF57F17, 0x00695C};
    for (int i = 0; i < kOrderHistoryActionCount; ++i) {
        SCOPED_TRACE(i);
        // With 28 actions, action 0 is expected in row 27 and action 27 in row 0.
        auto* r = row(d, kOrderHistoryActionCount - 1 - i); // the newest entry is the first row
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(labelText(r, QStringLiteral("order-history-title")), titles[i]);
        EXPECT_EQ(labelText(r, QStringLiteral("order-history-description")), QStringLiteral("entry %1").arg(i));
        // The minute is padded to two digits: action 5 gives "09:05".
        EXPECT_EQ(labelText(r, QStringLiteral("order-history-time")),
                  QString::fromUtf8("Hoje às 09:%1").arg(i, 2, 10, QLatin1Char('0')));
        auto* strip = r->findChild<QWidget*>(QStringLiteral("order-history-strip"));
        EXPECT_EQ(strip->property("colour").value<QColor>(), QColor::fromRgb(colours[i]));
    }
    // The timeline ends at the outer rows: nothing above the first, nothing below the last. Row 27
    // is the last one for 28 actions and has to move if the enum grows.
    EXPECT_FALSE(row(d, 0)->findChild<QWidget*>(QStringLiteral("order-history-strip"))->property("lineAbove").toBool());
    EXPECT_TRUE(row(d, 0)->findChild<QWidget*>(QStringLiteral("order-history-strip"))->property("lineBelow").toBool());
    EXPECT_FALSE(row(d, 27)->findChild<QWidget*>(QStringLiteral("order-history-strip"))->property("lineBelow").toBool());
}

TEST_F(OrderHistorySheetTest, OneRowHasNoTimelineLinesAndTheActorChip)
{
    GenericOrder order(QStringLiteral("o1"), QStringLiteral("Mesa 5"), GenericOrderType::mesa);
    // The actor's name takes precedence over the user "joana". Its markup must appear literally,
    // hence the check for plain text format as well as for the text.
    order.history.append(entry(0, Clock::now(), QStringLiteral("joana"), QStringLiteral("<i>Joana</i>")));
    auto* d = show(order);
    auto* strip = row(d, 0)->findChild<QWidget*>(QStringLiteral("order-history-strip"));
    EXPECT_FALSE(strip->property("lineAbove").toBool());
    EXPECT_FALSE(strip->property("lineBelow").toBool());
    auto* actor = row(d, 0)->findChild<QLabel*>(QStringLiteral("order-history-actor-text"));
    EXPECT_EQ(actor->text(), QStringLiteral("<i>Joana</i>"));
    EXPECT_EQ(actor->textFormat(), Qt::PlainText);
    EXPECT_EQ(row(d, 0)->findChild<IconLabel*>(QStringLiteral("order-history-actor-icon"))->icon(), MaterialIcon::person);
    // The first sheet is closed before the second opens, since both carry the same object name.
    d->reject();
    settle();

    // Without an actor name the user is shown. "SERVIDOR" is recognised as the server despite its
    // capitals and gets the shop icon, while the text keeps its spelling.
    order.history = {entry(0, Clock::now(), QStringLiteral("SERVIDOR"))};
    d = show(order);
    EXPECT_EQ(row(d, 0)->findChild<IconLabel*>(QStringLiteral("order-history-actor-icon"))->icon(), MaterialIcon::store);
    EXPECT_EQ(labelText(row(d, 0), QStringLiteral("order-history-actor-text")), QStringLiteral("SERVIDOR"));
}

TEST_F(OrderHistorySheetTest, EmptyHistoryShowsTheEmptyState)
{
    GenericOrder order(QStringLiteral("o1"), QStringLiteral("Mesa 5"), GenericOrderType::mesa);
    auto* d = show(order);
    EXPECT_NE(d->findChild<QWidget*>(QStringLiteral("order-history-empty")), nullptr);
    // An empty history has no list at all, not a list without rows.
    EXPECT_EQ(d->findChild<QWidget*>(QStringLiteral("order-history-list")), nullptr);
    press(d, QStringLiteral("order-history-close"));
    EXPECT_EQ(dialog(QStringLiteral("order-history-sheet")), nullptr);
}

} // namespace
} // namespace mesavo::ui::test
