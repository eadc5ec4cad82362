/*
 * Checks the ticket's widgets one at a time, without the screen around them. Tests build a widget
 * on the host from plain data and callbacks, change its size or hand it new data, and then look up
 * its children by object name to compare text, presence and enabled state. Layout switches are
 * tested one pixel below and exactly at their threshold, so a moved limit fails. Widths and
 * positions are read only after the widget is shown and settled, while texts set during
 * construction are read at once.
 */
#include "ticket_fixture.h"

#include "kit/app_currency.h"
#include "l10n/app_localizations_lookup.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "ticket/order_ticket_content.h"
#include "ticket/service_fee_dialog.h"
#include "ticket/ticket_headers.h"
#include "ticket/ticket_item_tile.h"
#include "ticket/ticket_totals_panel.h"
#include "ticket/update_badge.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// Supplies the sample data for the tests below; callbacks that a test needs to observe add to one
// shared counter.
class TicketPartsTest : public TicketFixture {
protected:
    // An open bill of 50 with nothing paid. Payments, add and close or reopen all count into
    // pressed, so a test reading the counter must press only the button it means.
    TicketTotalsData totals(bool desktop)
    {
        TicketTotalsData d;
        d.itemsTotal = 50;
        d.grandTotal = 50;
        d.desktop = desktop;
        d.onOpenPayments = [this] { ++pressed; };
        d.onAddItem = [this] { ++pressed; };
        d.onShare = [] {};
        d.onPrint = [] {};
        d.onToggleOrderOpen = [this] { ++pressed; };
        d.onToggleDetails = [] {};
        return d;
    }
    template <typename T = QWidget>
    static T* at(const QWidget* root, const char* name)
    {
        // Gives null when no such child exists. Tests use this to prove that a part was left out,
        // so a misspelt name would satisfy such a check without testing anything.
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    GenericOrderItem burgerLine(int quantity = 1)
    {
        GenericOrderItem line;
        line.productId = QStringLiteral("burger");
        line.unitPrice = 25;
        line.quantity = quantity;
        return line;
    }

    int pressed = 0;
};

TEST_F(TicketPartsTest, NarrowBarTurnsIconOnlyBelow300AndCarriesThePaymentsBadge)
{
    auto data = totals(false);
    data.paymentsTotal = 1234;
    TicketTotalsPanel panel(*l10n, AppCurrency::formatOf(state), data, &host);
    panel.show();
    // The same panel is resized across the limit, which also proves that the labels come back when
    // it grows from 299 to 300.
    for (const auto& [width, iconOnly] : {std::pair{299, true}, std::pair{300, false}}) {
        panel.resize(width, 220);
        settle();
        EXPECT_EQ(at<QPushButton>(&panel, "ticket-totals-add")->text().isEmpty(), iconOnly) << width;
        EXPECT_EQ(at<QPushButton>(&panel, "ticket-totals-payments")->text().isEmpty(), iconOnly) << width;
    }
    // The paid amount of 1234 is above what the badge spells out, so it is capped.
    EXPECT_EQ(at<QLabel>(&panel, "ticket-totals-payments-badge")->text(), QStringLiteral("999+"));
    EXPECT_EQ(at<QPushButton>(&panel, "ticket-totals-summary")->accessibleName(),
              QStringLiteral("Total do pedido. Toque para expandir os detalhes"));
    EXPECT_EQ(at<QLabel>(&panel, "ticket-totals-heading")->text(), QStringLiteral("Total do pedido"));
    // 1234 paid against a total of 50 counts as settled; an overpayment is not shown as something
    // missing.
    EXPECT_EQ(at<QLabel>(&panel, "ticket-totals-status")->text(), QStringLiteral("Quitado"));

    // Without callbacks: the add button is disabled, the payments button left out.
    data.onAddItem = {};
    data.onOpenPayments = {};
    data.paymentsTotal = 20;
    // The existing panel is updated in place. The lookups must be repeated afterwards, because
    // setData() may remove children, as it does here with the payments button.
    panel.setData(data);
    EXPECT_FALSE(at<QPushButton>(&panel, "ticket-totals-add")->isEnabled());
    EXPECT_EQ(at<QPushButton>(&panel, "ticket-totals-payments"), nullptr);
    // 50 owed less 20 paid leaves 30.
    EXPECT_EQ(at<QLabel>(&panel, "ticket-totals-status")->text(), l10n->uiFalta(AppCurrency::formatOf(state).format(30)));
}

TEST_F(TicketPartsTest, NarrowDetailsListTheirRowsWithSigns)
{
    auto data = totals(false);
    data.detailsExpanded = true;
    data.discount = 5;
    data.paymentsTotal = 20;
    data.orderType = GenericOrderType::delivery;
    // A fee of zero drops the delivery row, but the button for editing the delivery stays, as the
    // two are decided separately.
    data.deliveryFee = 0;
    data.onEditDelivery = [] {};
    TicketTotalsPanel panel(*l10n, AppCurrency::formatOf(state), data, &host);
    const auto money = AppCurrency::formatOf(state);
    // The sign is put in front of the formatted amount, so the amounts themselves are passed as
    // positive numbers.
    EXPECT_EQ(at<QLabel>(&panel, "ticket-row-items-value")->text(), QStringLiteral("+") + money.format(50));
    EXPECT_EQ(at<QLabel>(&panel, "ticket-row-discount-value")->text(), QStringLiteral("-") + money.format(5));
    EXPECT_EQ(at<QLabel>(&panel, "ticket-row-payments-value")->text(), QStringLiteral("-") + money.format(20));
    EXPECT_EQ(at<QLabel>(&panel, "ticket-row-delivery"), nullptr); // no fee
    EXPECT_NE(at<QPushButton>(&panel, "ticket-totals-delivery"), nullptr);
    EXPECT_EQ(at<QPushButton>(&panel, "ticket-totals-summary")->accessibleName(),
              QStringLiteral("Total do pedido. Toque para recolher os detalhes"));
}

// Under the program's theme, whose buttons are padded wide: at the widths where the labels show, each line
// of a label fits inside its button, and the summary card keeps the height its figures need.
TEST_F(TicketPartsTest, LabelsFitTheirButtonsUnderTheTheme)
{
    // The program's font is the application's; put back the test's afterwards.
    const QFont before = QApplication::font();
    // Runs on leaving the test by any path, including a failed ASSERT, so the font cannot leak
    // into later tests.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QApplication::setFont(DesktopFonts::body(14));
    // The style sheet is set on this inner widget and reaches the panels through their parent,
    // which leaves the host and the application unstyled.
    QWidget themed(&host);
    themed.setStyleSheet(desktopStyleSheet());
    themed.show();
    struct Case {
        bool desktop;
        int width;
        // Three slots, with null filling the unused one; the narrow bar has only two labelled
        // buttons.
        const char* buttons[3];
    };
    // Each layout is tried at the smallest width where its labels or its single row appear, which
    // is where room is tightest.
    const Case cases[] = {
        {false, 300, {"ticket-totals-add", "ticket-totals-payments", nullptr}},
        {true, 390, {"desktop-ticket-add-item", "desktop-ticket-payments", "desktop-ticket-close-order"}},
    };
    for (const auto& c : cases) {
        auto data = totals(c.desktop);
        data.paymentsTotal = 10;
        TicketTotalsPanel panel(*l10n, AppCurrency::formatOf(state), data, &themed);
        panel.resize(c.width, 600);
        panel.show();
        settle();
        for (const char* name : c.buttons) {
            if (!name)
                continue;
            auto* button = at<QPushButton>(&panel, name);
            ASSERT_NE(button, nullptr) << name;
            // An empty label would pass the width check without measuring anything, so it is ruled
            // out first.
            ASSERT_FALSE(button->text().isEmpty()) << name;
            const QFontMetrics metrics(button->font());
            // The style is asked for the contents area with the button's real state, so the
            // theme's padding is already taken off.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // The label shares the contents area with the icon, so the icon's width and four more
            // pixels are deducted.
            const int room = contents.width() - button->iconSize().width() - 4;
            // A label may be broken over several lines, and the widest of them decides, so they
            // are measured separately.
            for (const QString& line : button->text().split(u'\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), room) << name << " at " << c.width << ": " << line.toStdString();
        }
        if (!c.desktop) {
            auto* card = at<QPushButton>(&panel, "ticket-totals-summary");
            // A layout can be forced below its minimum when the parent leaves too little height;
            // comparing the two shows that.
            EXPECT_GE(card->height(), card->layout()->minimumSize().height()) << "the card squeezes its figures";
        }
    }
}

// Starts with an open, unpaid order and then gives the same panel a closed, paid one, so the
// second half also tests that old buttons and rows are removed.
TEST_F(TicketPartsTest, DesktopButtonsShareARowFrom390AndFollowTheOrderStatus)
{
    auto data = totals(true);
    data.itemCount = 1;
    data.detailsExpanded = true;
    TicketTotalsPanel panel(*l10n, AppCurrency::formatOf(state), data, &host);
    panel.show();
    for (const auto& [width, oneRow] : {std::pair{389, false}, std::pair{390, true}}) {
        panel.resize(width, 400);
        settle();
        auto* add = at<QPushButton>(&panel, "desktop-ticket-add-item");
        auto* close = at<QPushButton>(&panel, "desktop-ticket-close-order");
        ASSERT_TRUE(add && close);
        // Buttons on one row have the same y. At 389 they must differ, at 390 they must agree.
        EXPECT_EQ(add->y() == close->y(), oneRow) << width;
    }
    EXPECT_EQ(at<QLabel>(&panel, "ticket-row-subtotal-label")->text(), QStringLiteral("Subtotal (1 item)"));
    EXPECT_EQ(at<QLabel>(&panel, "ticket-totals-missing")->text(), l10n->uiFalta(AppCurrency::formatOf(state).format(50)));
    QTest::mouseClick(at<QPushButton>(&panel, "desktop-ticket-close-order"), Qt::LeftButton);
    // Exactly one callback ran; payments and add count into the same number but were not pressed.
    EXPECT_EQ(pressed, 1);

    data.orderStatus = GenericOrderStatus::closed;
    data.onAddItem = {};
    data.itemCount = 3;
    data.paymentsTotal = 50;
    panel.setData(data);
    EXPECT_EQ(at<QPushButton>(&panel, "desktop-ticket-close-order"), nullptr);
    EXPECT_NE(at<QPushButton>(&panel, "desktop-ticket-reopen-order"), nullptr);
    EXPECT_FALSE(at<QPushButton>(&panel, "desktop-ticket-add-item")->isEnabled());
    EXPECT_EQ(at<QLabel>(&panel, "ticket-row-subtotal-label")->text(), QStringLiteral("Subtotal (3 itens)"));
    // 50 paid of 50 leaves nothing missing, and the line goes away rather than showing zero.
    EXPECT_EQ(at<QLabel>(&panel, "ticket-totals-missing"), nullptr);
    EXPECT_EQ(at<QPushButton>(&panel, "desktop-ticket-financial-toggle")->text(), QStringLiteral("Retrair"));
}

// A served line can still have its served mark taken back, so that one button stays enabled. A
// read-only line disables all six controls and adds a lock.
TEST_F(TicketPartsTest, ServedAndReadOnlyRowsDisableWhatTheyMust)
{
    struct Case {
        const char* name;
        bool served, readOnly;
        bool minus, plus, note, additions, servedButton, remove;
    };
    const Case cases[] = {
        {"open", false, false, true, true, true, true, true, true},
        {"served", true, false, false, false, false, false, true, false},
        {"read-only", false, true, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = burgerLine(2);
        line.served = c.served;
        // Holds index 0, the tile's own, so the row starts expanded. The pointer is shared with
        // the tile, which lets the test see the collapse from outside.
        auto expanded = std::make_shared<QSet<int>>(QSet<int>{0});
        TicketItemTile tile(scope, QStringLiteral("o1"), line, 0, expanded, {}, c.readOnly, &host);
        EXPECT_EQ(at(&tile, "ticket-item-minus")->isEnabled(), c.minus);
        EXPECT_EQ(at(&tile, "ticket-item-plus")->isEnabled(), c.plus);
        EXPECT_EQ(at(&tile, "ticket-item-note-button")->isEnabled(), c.note);
        EXPECT_EQ(at(&tile, "ticket-item-additions")->isEnabled(), c.additions);
        EXPECT_EQ(at(&tile, "ticket-item-served")->isEnabled(), c.servedButton);
        EXPECT_EQ(at(&tile, "ticket-item-remove")->isEnabled(), c.remove);
        // The reason for the refusal is told on the disabled button itself.
        if (c.served)
            EXPECT_EQ(at(&tile, "ticket-item-remove")->toolTip(), l10n->uiItemServidoNaoPodeExcluir());
        EXPECT_EQ(at(&tile, "ticket-item-lock") != nullptr, c.readOnly);
        // A press outside the controls still toggles.
        tile.show();
        settle();
        // Half the width and 8 pixels down lies clear of the buttons. The press must collapse the
        // row and also remove its index from the shared set, even when the row is served or
        // read-only.
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(tile.width() / 2, 8));
        EXPECT_FALSE(tile.isExpanded());
        EXPECT_FALSE(expanded->contains(0));
    }
}

// Calls addUnit() directly and looks at which of two things happened: the quantity callback was
// asked, or a message was shown. The two exclude each other in these cases.
TEST_F(TicketPartsTest, PlusRefusesWhatTheStockCannotCover)
{
    state.setEnableStockControl(true);
    struct Case {
        const char* name;
        int stock;
        bool allowNegative;
        int additionStock;
        int additionCount;
        QString refusal;
    };
    // With a minimum of -50, one more unit takes -49 to exactly -50 and passes, while from -50 it
    // would reach -51 and is refused. In the last case the burger's own stock of 5 is enough, but
    // one more unit needs two of an addition that has only one left.
    const Case cases[] = {
        {"stock 0", 0, false, 20, 0, l10n->errorInsufficientStock()},
        {"-50 at minimum -50", -50, true, 20, 0, l10n->uiEstoqueNaoPodeFicarAbaixo(QStringLiteral("-50"))},
        {"-49 passes", -49, true, 20, 0, QString()},
        {"addition of two, stock 1", 5, false, 1, 2, l10n->uiEstoqueInsuficienteAdicional()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.setAllowNegativeStock(c.allowNegative);
        state.setMinNegativeStockValue(-50);
        // Works on a copy and puts it back whole. Burger and cheese are set again for each case,
        // so no stock is left over from the one before.
        auto products = state.products();
        for (auto& p : products) {
            if (p.id == QStringLiteral("burger"))
                p.stock = c.stock;
            if (p.id == QStringLiteral("cheese"))
                p.stock = c.additionStock;
        }
        state.injectTemporaryProducts(products);
        auto line = burgerLine();
        if (c.additionCount)
            line.additions.insert(QStringLiteral("cheese"), c.additionCount);
        QList<int> asked;
        TicketItemCallbacks callbacks;
        // Receives the new total rather than the difference: a line of one asks for 2.
        callbacks.onQuantityChange = [&](GenericOrderItem, int quantity, int) -> QCoro::Task<bool> {
            asked.append(quantity);
            co_return true;
        };
        // Clears the message of the previous case, which could otherwise pass for this one's.
        SnackbarHost::install(&host)->hideCurrent();
        TicketItemTile tile(scope, QStringLiteral("o1"), line, 0, std::make_shared<QSet<int>>(QSet<int>{0}), callbacks, false, &host);
        QCoro::waitFor(tile.addUnit());
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(asked, QList<int>{2});
        } else {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_EQ(snackbar(), c.refusal);
        }
    }
}

// The line is sold by weight but carries no weight, as its quantity was never set either; pressing
// the weight control must hand on 1.0 rather than zero or nothing.
TEST_F(TicketPartsTest, AWeighedLineWithoutWeightPassesItsQuantityAsKilograms)
{
    GenericOrderItem line;
    line.productId = QStringLiteral("queijo");
    line.saleMode = ProductSaleMode::weight;
    line.unitPrice = 80;
    std::optional<double> passed;
    TicketItemCallbacks callbacks;
    callbacks.onWeightChange = [&](GenericOrderItem, double kg, int) -> QCoro::Task<bool> {
        passed = kg;
        co_return true;
    };
    TicketItemTile tile(scope, QStringLiteral("o1"), line, 3, std::make_shared<QSet<int>>(QSet<int>{3}), callbacks, false, &host);
    // A line sold by weight has no additions button at all, not merely a disabled one.
    EXPECT_EQ(at(&tile, "ticket-item-additions"), nullptr);
    tile.show();
    settle();
    QTest::mouseClick(at(&tile, "ticket-item-weight"), Qt::LeftButton);
    settle();
    EXPECT_EQ(passed, 1.0);
}

TEST_F(TicketPartsTest, SixAdditionsShowFourChipsAndTheRest)
{
    auto line = burgerLine();
    // None of these ids is in the catalog, so the chips fall back to the short generic label. The
    // first has a count of 2 to show that the number is the line's own.
    for (int i = 0; i < 6; ++i)
        line.additions.insert(QStringLiteral("gone%1").arg(i), i == 0 ? 2 : 1);
    // An addition with a count of zero is not counted: seven entries give four chips and +2, where
    // counting it would give +3.
    line.additions.insert(QStringLiteral("zero"), 0);
    TicketItemTile tile(scope, QStringLiteral("o1"), line, 0, std::make_shared<QSet<int>>(), {}, false, &host);
    QStringList texts;
    for (auto* chip : tile.findChildren<QLabel*>(QStringLiteral("ticket-item-chip")))
        texts.append(chip->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("2x Adic"), QStringLiteral("1x Adic"), QStringLiteral("1x Adic"),
                                  QStringLiteral("1x Adic"), QStringLiteral("+2")}));
    EXPECT_EQ(at<QLabel>(&tile, "ticket-item-name")->text(), QStringLiteral("X-Burger"));
}

TEST_F(TicketPartsTest, ARowMarkedByAWaiterBlinksWithItsKindUntilCleared)
{
    const auto order = makeTableOrder(QStringLiteral("5"));
    // The mark names an order and a line index. Both tiles below show the same product in the same
    // order, so only the index can tell them apart.
    state.updatesManager().markUpdate(order->id, GarcomUpdateType::noteChanged, 1, QStringLiteral("burger"));
    TicketItemTile marked(scope, order->id, burgerLine(), 1, std::make_shared<QSet<int>>(), {}, false, &host);
    TicketItemTile other(scope, order->id, burgerLine(), 0, std::make_shared<QSet<int>>(), {}, false, &host);
    EXPECT_TRUE(marked.wrapper()->isBlinking());
    EXPECT_EQ(marked.wrapper()->tag()->text(), QStringLiteral("OBS"));
    EXPECT_FALSE(other.wrapper()->isBlinking());
    // Neither tile is rebuilt or given new data here; the marked one has to notice the clearing by
    // itself.
    state.updatesManager().clearUpdates(order->id);
    EXPECT_FALSE(marked.wrapper()->isBlinking());
    // A blink stopped halfway must not leave the tag half transparent.
    EXPECT_DOUBLE_EQ(marked.wrapper()->tag()->opacity(), 1.0);
}

TEST_F(TicketPartsTest, ServiceFeeDialogReadsTheField)
{
    struct Case {
        const char* name;
        double current;
        // No value leaves the field untouched, whereas an empty string clears it; the cases for
        // unchanged and empty depend on this difference.
        std::optional<QString> typed; // none: saved as opened
        bool cancel;
        std::optional<double> result;
    };
    // Point and comma both work as the decimal mark, and an empty field means 0. A negative number
    // comes back as typed, since the dialog sets no lower limit. Opening with 12.4 shows 12, so
    // saving without a change returns 12. Cancelling returns no value even though 20 was typed.
    const Case cases[] = {
        {"unchanged", 10, std::nullopt, false, 10},
        {"point", 10, QStringLiteral("12.5"), false, 12.5},
        {"comma", 10, QStringLiteral("12,5"), false, 12.5},
        {"empty", 10, QString(), false, 0},
        {"negative", 10, QStringLiteral("-3"), false, -3},
        {"cancel", 10, QStringLiteral("20"), true, std::nullopt},
        {"rounded on opening", 12.4, std::nullopt, false, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The task is kept and not waited for yet, because it finishes only once a button of the
        // dialog has been pressed.
        auto task = ServiceFeeDialog::ask(&host, *l10n, c.current);
        settle();
        auto* dialog = visibleDialog<ServiceFeeDialog>(&host);
        ASSERT_TRUE(dialog);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("service-fee-field"));
        if (c.typed) {
            // The field opens filled with the current fee, so the text is selected and deleted
            // before typing; otherwise the keys would add to it.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, *c.typed);
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(c.cancel ? QStringLiteral("service-fee-cancel") : QStringLiteral("service-fee-save")),
                          Qt::LeftButton);
        EXPECT_EQ(mesavo::test::waitOrThrow(std::move(task)), c.result);
        // Lets the closed dialog finish its pending events before the next case looks for a
        // visible one.
        settle();
    }
}

TEST_F(TicketPartsTest, HeadersShowTheTitleCloseAndMenuValues)
{
    auto order = std::make_shared<GenericOrder>(QStringLiteral("o9"), QStringLiteral("Mesa 5"), GenericOrderType::mesa);
    order->orderNumber = 7;
    // The fixture's clock stands at 12:00, so an order from 10:59 is 61 minutes old, shown as 1h
    // 1min.
    order->createdAt = LocalDateTime::fromParts(2026, 3, 7, 10, 59);
    int closed = 0;
    TicketHeaderActions actions;
    actions.onClose = [&] { ++closed; };
    actions.onHistory = [] {};
    actions.onEditServiceFee = [] {};
    DesktopOrderTicketHeader header(*l10n, *order, actions, false, &host);
    header.show();
    settle();
    // The full text is compared because the label may shorten what it draws. Number 7 is padded to
    // three digits.
    EXPECT_EQ(header.findChild<ElidedLabel*>(QStringLiteral("desktop-order-ticket-title"))->fullText(),
              QStringLiteral("Pedido #007 • Mesa 5"));
    EXPECT_EQ(header.findChild<QLabel*>(QStringLiteral("desktop-order-ticket-elapsed"))->text(), QStringLiteral("1h 1min"));
    QTest::mouseClick(header.findChild<QToolButton*>(QStringLiteral("desktop-order-detail-close")), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // Compares the data of the menu's actions rather than their labels, so the check covers order
    // and presence without depending on wording.
    const auto values = [](QWidget* root) {
        QStringList out;
        for (auto* action : root->findChild<QMenu*>(QStringLiteral("ticket-options-menu"))->actions())
            out.append(action->data().toString());
        return out;
    };
    EXPECT_EQ(values(&header), (QStringList{QStringLiteral("history"), QStringLiteral("service_fee")}));
    // The narrow bar gets the same actions as before; the change of type alone adds the delivery
    // entry.
    order->type = GenericOrderType::delivery;
    OrderTicketAppBar bar(*l10n, *order, actions, &host);
    EXPECT_EQ(values(&bar), (QStringList{QStringLiteral("history"), QStringLiteral("service_fee"), QStringLiteral("edit_delivery")}));
}

// Rows are identified by their index in the unfiltered order, not by their position on screen, so
// changing the filter must not rebuild a row that stays.
TEST_F(TicketPartsTest, BodyKeepsRowsByIndexAndShowsTheSummaryFrom540High)
{
    const auto order = makeTableOrder(QStringLiteral("5"));
    QList<GenericOrderItem> items = {burgerLine(), burgerLine(2), burgerLine(3)};
    items[1].served = true;
    OrderTicketContent::Inputs inputs;
    inputs.order = order;
    inputs.desktop = true;
    inputs.filter = TicketFilter::served;
    // Only the second item is served, so the filtered list has one line, which keeps its index 1.
    inputs.lines = ticketFilteredLines(items, TicketFilter::served);
    inputs.onAddItem = [] {};
    OrderTicketContent body(scope, inputs, &host);
    body.show();
    EXPECT_EQ(body.rowIndexes(), QList<int>{1});
    // Remembered to compare by address after the filter changes: the same widget must still stand
    // for index 1 among the three rows.
    auto* kept = body.row(1);
    body.resize(800, 539);
    settle();
    EXPECT_FALSE(body.summaryShown());
    body.resize(800, 540);
    settle();
    EXPECT_TRUE(body.summaryShown());

    inputs.filter = TicketFilter::all;
    inputs.lines = ticketFilteredLines(items, TicketFilter::all);
    body.setInputs(inputs);
    EXPECT_EQ(body.rowIndexes(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(body.row(1), kept);

    // With no lines the text depends on the filter: a narrowed filter blames the filter, while the
    // full view speaks about the order.
    inputs.lines = {};
    inputs.filter = TicketFilter::pending;
    body.setInputs(inputs);
    EXPECT_EQ(body.findChild<QLabel*>(QStringLiteral("order-ticket-empty-title"))->text(), QStringLiteral("Nenhum item neste filtro"));
    inputs.filter = TicketFilter::all;
    // The order itself was never closed here; the missing add callback is what makes the body say
    // so.
    inputs.onAddItem = {};
    body.setInputs(inputs);
    EXPECT_EQ(body.findChild<QLabel*>(QStringLiteral("order-ticket-empty-hint"))->text(), QStringLiteral("Este pedido está fechado."));
}

// Nothing paid against a total of 0 leaves nothing owed, which by arithmetic alone would look
// settled. The status is hidden in that case and comes back once there is an amount to pay.
TEST_F(TicketPartsTest, AnOrderOfNothingIsNotShownAsPaid)
{
    auto data = totals(false);
    data.itemsTotal = 0;
    data.grandTotal = 0;
    TicketTotalsPanel panel(*l10n, AppCurrency::formatOf(state), data, &host);
    panel.resize(400, 220);
    panel.show();
    settle();
    EXPECT_FALSE(at<QLabel>(&panel, "ticket-totals-status")->isVisible());
    data.itemsTotal = 50;
    data.grandTotal = 50;
    data.paymentsTotal = 50;
    panel.setData(data);
    settle();
    EXPECT_TRUE(at<QLabel>(&panel, "ticket-totals-status")->isVisible());
    EXPECT_EQ(at<QLabel>(&panel, "ticket-totals-status")->text(), QStringLiteral("Quitado"));
}

// These texts come from static functions that need only a localization and plain values, so the
// test runs without the fixture. The language is fixed to Portuguese, whose singular and plural
// forms are what is compared.
TEST(DesktopTicketSummaryTexts, CountsAndPending)
{
    const auto pt = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt")));
    EXPECT_EQ(DesktopTicketSummary::itemsLabel(*pt, 1), QStringLiteral("1 item"));
    EXPECT_EQ(DesktopTicketSummary::itemsLabel(*pt, 3), QStringLiteral("3 itens"));
    EXPECT_EQ(DesktopTicketSummary::pendingText(*pt, 1, true), QStringLiteral("1 pendente"));
    EXPECT_EQ(DesktopTicketSummary::pendingText(*pt, 2, true), QStringLiteral("2 pendentes"));
    // The last argument tells whether the order is open. Zero pending on an open order means that
    // everything was served, which is worded differently from a closed order.
    EXPECT_EQ(DesktopTicketSummary::pendingText(*pt, 0, true), QStringLiteral("Todos servidos"));
    // A closed order has nothing pending, though three lines were never marked served.
    EXPECT_EQ(DesktopTicketSummary::pendingText(*pt, 3, false), QStringLiteral("Nada pendente"));
    EXPECT_EQ(DesktopTicketSummary::serviceText(*pt, GenericOrderType::balcao), QStringLiteral("Balcão"));
}

} // namespace
} // namespace mesavo::ui::test
