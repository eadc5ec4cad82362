/*
 * Drives the waiter commission report as a user would: it closes orders through the fixture,
 * builds the screen, clicks widgets found by object name, and reads back labels or application
 * state. Rates go from text through the parser into the dialog or the team sheet, then into the
 * state, whose notification brings new figures to the cards. Rebuilds and saves are deferred, so
 * settle() or waitUntil() has to stand between an action and the check that depends on it. Orders
 * closed before the screen is made are part of its first report; later ones reach it by
 * notification.
 */
#include "../reports_fixture.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/snackbar.h"
#include "reports/commission/edit_commission_dialog.h"
#include "reports/commission/waiter_commission_report_screen.h"
#include "reports/commission/waiter_team_sheet.h"
#include "reports/common/period_selector.h"
#include "reports/common/report_period_label.h"
#include "reports/common/report_rebuild_scheduler.h"
#include "state/orders/stored_order_index.h"

#include "kit/detached_task.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;

// A host whose terminals the test sets.
class ClientsLanHost : public LanHostPort {
public:
    // Stays at running whatever a test does, and the client count is derived from the list, so the
    // two methods cannot disagree about the terminals.
    LanServerStatus status() const override { return LanServerStatus::running; }
    int connectedClientCount() const override { return int(known.size()); }
    QCoro::Task<void> stop() override { co_return; }
    void attach(AppState&) override {}
    QCoro::Task<void> restoreState(bool) override { co_return; }
    QList<GarcomClientInfo> clients() const override { return known; }
    // A test fills this before it opens the team sheet, which takes the terminals' names from
    // here.
    QList<GarcomClientInfo> known;
};

// Holds the window and the host for the screen under test. As members of the derived class they
// are destroyed before the fixture's own members, so the screen, a child of the window, does not
// outlive them.
class WaiterCommissionTest : public ReportsFixture {
protected:
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<ClientsLanHost> host = std::make_shared<ClientsLanHost>();

    // Returns a pointer the caller must not delete, since the window is the parent and owns the
    // screen. The snackbar host goes in first so that messages have a place to appear. The window
    // is shown before settle() because rebuilds wait while their target is hidden; afterwards the
    // first report is built and its cards can be looked up.
    WaiterCommissionReportScreen* make()
    {
        SnackbarHost::install(window.get());
        auto* screen = new WaiterCommissionReportScreen(state, *l10n, exportsFactory(), host, window.get());
        // No layout ties the screen to the window here, so it needs a size of its own. Later tests
        // compare the cards' y() and click on their headers, which calls for real geometry.
        window->resize(900, 1000);
        screen->resize(900, 1000);
        window->show();
        settle();
        return screen;
    }

    // Gives nullptr both when no card has that name and when its button carries no menu.
    static QMenu* menuOf(QWidget* screen, const QString& name)
    {
        auto* button = screen->findChild<QToolButton*>(QStringLiteral("waiter-menu-") + name);
        return button ? button->menu() : nullptr;
    }
    // Matches on the action's object name and not on its text, so translated wording does not
    // matter. The result is nullptr for a missing menu as well as for a missing action.
    static QAction* menuAction(QWidget* screen, const QString& name, const QString& value)
    {
        auto* menu = menuOf(screen, name);
        if (!menu)
            return nullptr;
        for (auto* action : menu->actions())
            if (action->objectName() == value)
                return action;
        return nullptr;
    }
    // Opens "Editar comissão" on the card and answers the dialog with the text.
    void editRate(QWidget* screen, const QString& name, const QString& text)
    {
        auto* action = menuAction(screen, name, QStringLiteral("edit_commission"));
        // A failed ASSERT leaves this helper and not the test that called it, and it compiles only
        // because the helper returns void. The caller goes on, so its own later checks must also
        // hold up the result.
        ASSERT_NE(action, nullptr);
        action->trigger();
        settle();
        auto* dialog = visibleDialog<EditCommissionDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(text);
        dialog->findChild<QPushButton*>(QStringLiteral("edit-commission-save"))->click();
        // Fits rates the dialog accepts: with a refused text it would stay open and this wait
        // would fail.
        ASSERT_TRUE(waitUntil([] { return visibleDialog<EditCommissionDialog>() == nullptr; }));
        settle();
    }
    // Asks the application state and not the screen, so a test can tell a stored member from one
    // that is merely shown. The result is empty for a name that is not enrolled.
    std::optional<WaiterCommissionMember> member(const QString& name) const { return state.waiterCommissionMemberForName(name); }
};

// A comma and a dot both work as the decimal separator, outer spaces are dropped, and both ends of
// 0 to 100 are allowed. The result must be empty for bad text, because 0 is a valid rate. "nan"
// needs its own case since it compares false with either bound, and "1e999" is too large for a
// double. "12,345" keeps its three decimals: parsing does not round.
TEST_F(WaiterCommissionTest, RateParsing)
{
    struct Case {
        const char* text;
        std::optional<double> rate;
    };
    for (const Case& c : {Case{"12,5", 12.5}, Case{" 12.5 ", 12.5}, Case{"0", 0.0}, Case{"100", 100.0}, Case{"100,01", std::nullopt},
                          Case{"-1", std::nullopt}, Case{"abc", std::nullopt}, Case{"", std::nullopt}, Case{"nan", std::nullopt},
                          Case{"inf", std::nullopt}, Case{"1e999", std::nullopt}, Case{"12,345", 12.345}})
        EXPECT_EQ(parseCommissionRate(QString::fromLatin1(c.text)), c.rate) << c.text;
}

// The dialog is used without being shown, through its field and submit(). It opens with the
// present rate at two decimals, 12.5 as "12,50". A refused text sets the error and leaves the
// result empty, and the same dialog still accepts "7,25" afterwards, so a refusal is not final.
TEST_F(WaiterCommissionTest, TheDialogRefusesWhatIsNoRateAndKeepsTheError)
{
    EditCommissionDialog dialog(QStringLiteral("Ana"), 12.5, *l10n, nullptr);
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("12,50"));
    for (const char* bad : {"101", "nan", ""}) {
        dialog.field()->setText(QString::fromLatin1(bad));
        dialog.submit();
        EXPECT_EQ(dialog.errorText(), QStringLiteral("Informe um percentual entre 0 e 100.")) << bad;
        EXPECT_FALSE(dialog.result());
    }
    dialog.field()->setText(QStringLiteral("7,25"));
    dialog.submit();
    EXPECT_EQ(dialog.result(), 7.25);
}

// Three kinds of creator are covered: Ana is an enrolled member, "Servidor" is gathered in the
// group "Pedidos do servidor", and Bia has an order but no member record, so her card shows a rate
// of zero.
TEST_F(WaiterCommissionTest, CardsForMembersAndGroups)
{
    // The rate has to be stored before the order below is closed, because an order takes the rate
    // in force at its closing.
    mesavo::test::waitOrThrow(state.updateWaiterCommissionRate(std::nullopt, QStringLiteral("Ana"), 12.5));
    closedOrder(QStringLiteral("5"), QStringLiteral("Pix"), 2, QStringLiteral("Ana"));
    closedOrder(QStringLiteral("6"), QStringLiteral("Pix"), 1, QStringLiteral("Servidor"));
    closedOrder(QStringLiteral("7"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    auto* screen = make();
    for (const char* name : {"Ana", "Pedidos do servidor", "Bia"})
        EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("waiter-member-") + QLatin1String(name)), nullptr) << name;
    auto* ana = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Ana"));
    EXPECT_EQ(labelText(ana, QStringLiteral("waiter-member-rate")), QStringLiteral("12,50%"));
    EXPECT_EQ(ana->findChild<QLabel*>(QStringLiteral("waiter-member-percent")), nullptr) << "details wait for the card to open";
    QTest::mouseClick(ana->findChild<QWidget*>(QStringLiteral("expandable-header")), Qt::LeftButton);
    EXPECT_EQ(labelText(ana, QStringLiteral("waiter-member-percent")), QStringLiteral("12,50%"));
    // The number given to closedOrder() is not a count of orders: Ana's one call with 2 still
    // reads "1 pedido", in the singular.
    EXPECT_TRUE(labelText(ana, QStringLiteral("waiter-member-subtitle")).startsWith(QStringLiteral("1 pedido · ")));
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia")), QStringLiteral("waiter-member-rate")),
              QStringLiteral("0,00%"));
    // The total takes in the group and the waiter without a member record: one order each for Ana,
    // the server and Bia makes 3.
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("commission-total-orders")), QStringLiteral("commission-total-value")),
              QStringLiteral("3"));
    // Bia's order was closed with no rate stored for her, which makes its commission an estimate
    // and brings up the note.
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("commission-estimated-note")), nullptr);

    // Selecting Ana keeps her card alone; the groups drop out.
    auto* filter = screen->findChild<QComboBox*>(QStringLiteral("commission-member-filter"));
    // Ana sits at index 1 behind one other entry. Bia and the server group have cards but no
    // entry, as the filter offers enrolled members.
    ASSERT_EQ(filter->count(), 2);
    // The signal is emitted by hand because Qt sends activated() on a user's choice and not when
    // code sets the current index.
    Q_EMIT filter->activated(1);
    settle();
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia")), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Ana")), nullptr);
    // The filter must narrow the report itself; hiding the other cards would leave three
    // performances here.
    EXPECT_EQ(screen->shownReport()->performances.size(), 1);
}

// No order is closed here, so there are no figures to export or estimate. The PDF button is still
// present but disabled, and the empty label takes the place of the cards.
TEST_F(WaiterCommissionTest, AnEmptyPeriodDisablesThePdf)
{
    auto* screen = make();
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("commission-empty")), nullptr);
    EXPECT_FALSE(screen->findChild<QToolButton*>(QStringLiteral("commission-pdf"))->isEnabled());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("commission-estimated-note")), nullptr);
}

TEST_F(WaiterCommissionTest, ExpandedCardsStayExpandedAcrossRebuilds)
{
    closedOrder(QStringLiteral("5"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    auto* screen = make();
    auto* card = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia"));
    auto* content = card->findChild<QWidget*>(QStringLiteral("expandable-content"));
    // isHidden() reads the widget's own flag, so the answer does not depend on whether its parents
    // are on screen.
    EXPECT_TRUE(content->isHidden());
    QTest::mouseClick(card->findChild<QWidget*>(QStringLiteral("expandable-header")), Qt::LeftButton);
    EXPECT_FALSE(content->isHidden());
    state.notify();
    settle();
    // Looked up again because the old pointer may not survive the rebuild. What must last is the
    // open state belonging to this name, whichever widget carries it.
    card = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia"));
    EXPECT_FALSE(card->findChild<QWidget*>(QStringLiteral("expandable-content"))->isHidden());
}

// The screen may rebuild after a notification, but unchanged figures must leave the card's widget
// in place. QPointer makes the comparison sound: it turns null when the card is deleted, so a new
// card that happened to get the old address would not pass for the same one.
TEST_F(WaiterCommissionTest, ANotificationThatChangesNoFigureKeepsTheCards)
{
    closedOrder(QStringLiteral("5"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    auto* screen = make();
    QPointer<QWidget> card = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia"));
    ASSERT_TRUE(card);
    QTest::mouseClick(card->findChild<QWidget*>(QStringLiteral("expandable-header")), Qt::LeftButton);
    state.notify();
    settle();
    card = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia"));
    ASSERT_TRUE(card) << "rebuilt once for the opened card";
    state.notify();
    settle();
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia")), card.data());

    // A new order changes her figures: the same card takes them, and the day panel lists both orders.
    closedOrder(QStringLiteral("8"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    settle();
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia")), card.data());
    // Both orders close on the same clock day, which gives one entry; its date completes the
    // object name of the day button.
    const auto days = screen->shownReport()->performances.first().dailyTotalsByDate();
    ASSERT_EQ(days.size(), 1);
    auto* day = screen->findChild<QPushButton*>(QStringLiteral("waiter-day-orders-Bia-") + days.first().first.toIsoString());
    ASSERT_NE(day, nullptr) << "the open card's days are built at once";
    day->click();
    settle();
    auto* sheet = visibleDialog<BottomSheet>(QStringLiteral("waiter-orders-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChildren<QLabel*>(QStringLiteral("waiter-order-title")).size(), 2);
    sheet->reject();
}

// Cards are ordered by their figures, largest first, and are moved and updated instead of being
// created anew. The test follows two cards by QPointer through an overtaking order, an empty
// period, the way back, and an opening done by code.
TEST_F(WaiterCommissionTest, NewFiguresMoveTheSameCardsAndRefreshAnOpenOnesDetails)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1, QStringLiteral("Ana"));
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 2, QStringLiteral("Bia"));
    auto* screen = make();
    QPointer<QWidget> ana = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Ana"));
    QPointer<QWidget> bia = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia"));
    ASSERT_TRUE(ana && bia);
    // Bia's larger order puts her on top, although Ana comes first by name and was closed first.
    // That rules out both of those as the sorting rule.
    EXPECT_LT(bia->y(), ana->y());
    QTest::mouseClick(ana->findChild<QWidget*>(QStringLiteral("expandable-header")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(labelText(ana, QStringLiteral("waiter-member-closers")).endsWith(QStringLiteral(": 1")));

    // Ana overtakes Bia: her card moves above, with her new figures and details, still open.
    closedOrder(QStringLiteral("3"), QStringLiteral("Pix"), 3, QStringLiteral("Ana"));
    settle();
    // Pointers that are still set show that the cards were neither deleted nor replaced while they
    // changed places.
    ASSERT_TRUE(ana && bia);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Ana")), ana.data());
    EXPECT_LT(ana->y(), bia->y());
    const auto money = AppCurrency::formatOf(state);
    // Ana's closings were made with 1 and 3, four in all, and the expected 100 means 25 for each
    // of them. The formatter comes from the state, so the test does not fix a currency.
    EXPECT_EQ(labelText(ana, QStringLiteral("waiter-member-subtitle")), QStringLiteral("2 pedidos · ") + money.format(100));
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("commission-total-orders")), QStringLiteral("commission-total-value")),
              QStringLiteral("3"));
    EXPECT_FALSE(ana->findChild<QWidget*>(QStringLiteral("expandable-content"))->isHidden());
    // A refresh that put new details beside the old ones would leave two of these labels.
    EXPECT_EQ(ana->findChildren<QLabel*>(QStringLiteral("waiter-member-closers")).size(), 1);
    EXPECT_TRUE(labelText(ana, QStringLiteral("waiter-member-closers")).endsWith(QStringLiteral(": 2")))
        << labelText(ana, QStringLiteral("waiter-member-closers")).toStdString();

    // A period without orders removes the cards; the empty note comes.
    screen->setPeriod(reportRangeFromDays(QDate(2026, 1, 1), QDate(2026, 1, 2)));
    settle();
    // The pointers turn null when the cards are deleted; cards that were just hidden would fail
    // here.
    EXPECT_FALSE(ana);
    EXPECT_FALSE(bia);
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("commission-empty")), nullptr);
    screen->setPeriod(DateRange::today());
    settle();
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("commission-empty")), nullptr);
    // Found by name because this is a new card: the one the QPointer followed is gone.
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Ana")), nullptr);

    // A card opened by the screen's own call opens in place.
    screen->setExpanded(QStringLiteral("waiter-member-Bia"), true);
    // rebuildNow() does its work within the call, which is why the lookup can follow without
    // settle().
    screen->scheduler().rebuildNow();
    auto* biaNow = screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia"));
    ASSERT_NE(biaNow, nullptr);
    EXPECT_FALSE(biaNow->findChild<QWidget*>(QStringLiteral("expandable-content"))->isHidden());
    EXPECT_NE(biaNow->findChild<QLabel*>(QStringLiteral("waiter-member-percent")), nullptr);
}

TEST_F(WaiterCommissionTest, TheDayPanelListsOrdersByClosingTime)
{
    closedOrder(QStringLiteral("5"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    // Moves the clock on within the same day, so order 8 closes last and both orders still fall
    // into one day entry.
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 14, 5));
    closedOrder(QStringLiteral("8"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    auto* screen = make();
    const auto report = screen->shownReport();
    const auto& bia = report->performances.first();
    const auto days = bia.dailyTotalsByDate();
    ASSERT_EQ(days.size(), 1);
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Bia"))->findChild<QWidget*>(QStringLiteral("expandable-header")),
                      Qt::LeftButton);
    auto* day = screen->findChild<QPushButton*>(QStringLiteral("waiter-day-orders-Bia-") + days.first().first.toIsoString());
    ASSERT_NE(day, nullptr);
    // The count is for the day and not for the order, and "estimada" appears because no rate was
    // stored for Bia when her orders closed.
    EXPECT_EQ(labelText(day, QStringLiteral("waiter-day-count")), QStringLiteral("2 pedidos · estimada"));
    day->click();
    settle();
    auto* sheet = visibleDialog<BottomSheet>(QStringLiteral("waiter-orders-sheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->extent());
    EXPECT_DOUBLE_EQ(sheet->extent()->initial, 0.78);
    EXPECT_DOUBLE_EQ(sheet->extent()->smallest, 0.45);
    EXPECT_DOUBLE_EQ(sheet->extent()->largest, 0.94);
    // findChildren() walks the object tree and not the layout, so this compares the order in which
    // the rows were added to the sheet.
    const auto titles = sheet->findChildren<QLabel*>(QStringLiteral("waiter-order-title"));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.at(0)->text(), QStringLiteral("Mesa 5"));
    EXPECT_EQ(titles.at(1)->text(), QStringLiteral("Mesa 8"));
    sheet->reject();
}

// A label that is empty or just spaces falls back to the name of the order type, so "balcao" with
// "  " becomes "Balcão", while "mesa" with "5" becomes "Mesa 5". Numbers are padded to at least
// three digits and not cut: 7 gives #007 and 1234 stays #1234. Without a number the subtitle is
// the closing time alone.
TEST_F(WaiterCommissionTest, OrderTitlesAndSubtitles)
{
    reports::WaiterCommissionOrderDetail order;
    order.closedAt = LocalDateTime::fromParts(2026, 3, 7, 14, 5);
    struct Case {
        const char* type;
        const char* label;
        std::optional<int> number;
        // Wide literals are used for the expected texts because they hold accents and a middle
        // dot; the plain ASCII inputs can go through fromLatin1().
        const char16_t* title;
        const char16_t* subtitle;
    };
    for (const Case& c : {Case{"balcao", "  ", 7, u"Balcão", u"Pedido #007 · 14:05"}, Case{"mesa", "5", 1234, u"Mesa 5", u"Pedido #1234 · 14:05"},
                          Case{"delivery", "", std::nullopt, u"Delivery", u"14:05"}}) {
        // One order object serves the three cases: these fields are overwritten each time, while
        // closedAt stays at 14:05.
        order.orderType = QString::fromLatin1(c.type);
        order.label = QString::fromLatin1(c.label);
        order.orderNumber = c.number;
        EXPECT_EQ(WaiterCommissionReportScreen::orderTitle(order, *l10n), QString::fromUtf16(c.title));
        EXPECT_EQ(WaiterCommissionReportScreen::orderSubtitle(order, *l10n), QString::fromUtf16(c.subtitle));
    }
}

// A rate belongs to a person, so editing is offered for Ana, who is enrolled, and for Bia, who is
// known just from her order. The two group cards stand for no single waiter and offer the PDF
// alone.
TEST_F(WaiterCommissionTest, EditingOffersOnlyOnMembersAndFormerWaiters)
{
    mesavo::test::waitOrThrow(state.updateWaiterCommissionRate(std::nullopt, QStringLiteral("Ana"), 10));
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1, QStringLiteral("Ana"));
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 1, QStringLiteral("Servidor"));
    // This creator name identifies nobody, so the order lands on the "Sem identificacao" card.
    closedOrder(QStringLiteral("3"), QStringLiteral("Pix"), 1, QStringLiteral("garcom"));
    closedOrder(QStringLiteral("4"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    auto* screen = make();
    struct Case {
        const char* card;
        bool edit;
    };
    for (const Case& c : {Case{"Ana", true}, Case{"Bia", true}, Case{"Pedidos do servidor", false}, Case{"Sem identificacao", false}}) {
        const QString name = QString::fromLatin1(c.card);
        // Checked first because menuAction() also gives nullptr when there is no menu; without
        // this, a missing card would pass as one that rightly lacks the edit action.
        ASSERT_NE(menuOf(screen, name), nullptr) << c.card;
        EXPECT_EQ(menuAction(screen, name, QStringLiteral("edit_commission")) != nullptr, c.edit) << c.card;
        EXPECT_NE(menuAction(screen, name, QStringLiteral("pdf")), nullptr) << c.card;
    }
}

// The card and the order show different rates on purpose. Ana's order closes at 10, then her rate
// becomes 20.5: the card shows the member's present rate, "20,50%", and the order keeps the 10 it
// was closed with.
TEST_F(WaiterCommissionTest, ANewRateCountsForLaterOrdersOnly)
{
    mesavo::test::waitOrThrow(state.updateWaiterCommissionRate(std::nullopt, QStringLiteral("Ana"), 10));
    auto first = closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1, QStringLiteral("Ana"));
    auto* screen = make();
    editRate(screen, QStringLiteral("Ana"), QStringLiteral("20,5"));
    // editRate() returns once the dialog is gone, which does not yet prove that the rate is
    // stored. The message does, since a refused change shows none.
    ASSERT_TRUE(waitUntil([&] { return SnackbarHost::find(screen)->isShowing(); }));
    settle();
    EXPECT_EQ(SnackbarHost::find(screen)->message(), QStringLiteral("Comissão atualizada para os próximos pedidos."));
    EXPECT_EQ(labelText(screen->findChild<QWidget*>(QStringLiteral("waiter-member-Ana")), QStringLiteral("waiter-member-rate")),
              QStringLiteral("20,50%"));
    // The order closed before keeps its frozen rate, no longer estimated.
    const auto report = screen->shownReport();
    ASSERT_EQ(report->performances.size(), 1);
    const auto& order = *report->performances.first().orders.list().first();
    EXPECT_EQ(order.commissionPercent, 10);
    EXPECT_FALSE(order.isEstimated);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("commission-estimated-note")), nullptr);
}

// The text "15" passes the dialog's own check, so the refusal has to come from the state, which
// takes no member with a blank name. The method is called directly because no card carries such a
// name.
TEST_F(WaiterCommissionTest, ARefusedRateChangesNothingAndShowsNothing)
{
    auto* screen = make();
    const auto before = state.waiterCommissionMembers();
    reports::WaiterCommissionPerformance blank;
    blank.name = QStringLiteral("   ");
    // The task ends after the dialog is answered, so waiting for it here would block the test that
    // has to give the answer. It runs detached while the lines below fill in the dialog.
    startDetached(screen->editMemberCommission(blank), "test");
    settle();
    auto* dialog = visibleDialog<EditCommissionDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("15"));
    dialog->submit();
    settle();
    EXPECT_EQ(state.waiterCommissionMembers(), before);
    EXPECT_FALSE(SnackbarHost::find(screen)->isShowing());
}

// The closed order is needed twice: Bia's card and its menu come from it, and the PDF button at
// the end would be disabled without it, where click() has no effect.
TEST_F(WaiterCommissionTest, AFailedMemberExportShowsTheError)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    auto* screen = make();
    exportCalls->failure = QStringLiteral("falhou");
    menuAction(screen, QStringLiteral("Bia"), QStringLiteral("pdf"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return SnackbarHost::find(screen)->isShowing(); }));
    EXPECT_EQ(SnackbarHost::find(screen)->message(), l10n->exportError() + QStringLiteral(": falhou"));
    // A failing export is recorded too, so this list counts attempts and not successes. That is
    // why the second export below is awaited as call number 2.
    EXPECT_EQ(exportCalls->calls, QStringList{QStringLiteral("commissionMemberPdf")});
    exportCalls->failure.reset();
    screen->findChild<QToolButton*>(QStringLiteral("commission-pdf"))->click();
    ASSERT_TRUE(waitUntil([&] { return exportCalls->calls.size() == 2; }));
    EXPECT_EQ(exportCalls->calls.last(), QStringLiteral("commissionPdf"));
}

TEST_F(WaiterCommissionTest, DiscoveredNames)
{
    // An order can name its creator in three places: createdBy, and the actorName and user of its
    // "created" history entry. A case fills just the places it is about. The shared id does no
    // harm, as names are collected and not orders.
    auto order = [](const QString& createdBy, std::optional<QString> actor = {}, const QString& user = {}) {
        auto o = std::make_shared<GenericOrder>(QStringLiteral("o"), QStringLiteral("1"), GenericOrderType::mesa);
        o->createdBy = createdBy;
        OrderHistoryEntry created;
        created.action = OrderHistoryAction::created;
        created.actorName = actor;
        created.user = user;
        o->history.append(created);
        return GenericOrderPtr(o);
    };
    // "Servidor" is dropped in any case and with outer spaces. "ana " is trimmed to "ana", and the
    // same order also yields Caio from its history user. The last order has an empty createdBy, so
    // Bia comes from the actor.
    const QList<GenericOrderPtr> orders{order(QStringLiteral("Servidor")), order(QStringLiteral(" servidor ")),
                                        order(QStringLiteral("SERVIDOR")), order(QStringLiteral("Ana")),
                                        order(QStringLiteral("ana "), std::nullopt, QStringLiteral("Caio")),
                                        order(QStringLiteral(""), QStringLiteral("Bia"))};
    GarcomClientInfo unnamed;
    unnamed.address = QStringLiteral("192.168.0.23");
    GarcomClientInfo named;
    named.name = QStringLiteral("Davi");
    // Names from orders come first, in the orders' sequence, then those of terminals; the terminal
    // without a name adds nothing. "Ana" and "ana" both remain, since folding by case is left to
    // buildTeamEditingList().
    const auto names = discoverWaiterNames(orders, {unnamed, named});
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("Caio"), QStringLiteral("Bia"),
                                  QStringLiteral("Davi")}));
    WaiterCommissionMember ana{QStringLiteral("m1"), QStringLiteral("Ana"), {QStringLiteral("Aninha")}, 10};
    // Of the six names, "Ana", "ana" and "aninha" match the existing member by name or alias
    // without regard to case. The other three get new rows, which makes four. The 42 passed in
    // becomes part of the new ids; the suffix 1 in Caio's is not his index in names, which is 2.
    const auto list = buildTeamEditingList({ana}, names + QStringList{QStringLiteral("aninha")}, 42);
    // "ana" is Ana, "aninha" her alias: one row each for Caio, Bia and Davi.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(1).name, QStringLiteral("Caio"));
    EXPECT_EQ(list.at(1).id, QStringLiteral("waiter_42_1"));
    // A new row starts with its own name as the one alias and a rate of 0, so nobody gains a
    // commission just by being discovered.
    EXPECT_EQ(list.at(1).aliases, QStringList{QStringLiteral("Caio")});
    EXPECT_EQ(list.at(1).commissionPercent, 0);
}

// Opening the sheet merely proposes names, from the creators of orders and from terminals; they
// become members when it is saved.
TEST_F(WaiterCommissionTest, TheSheetEnrolsTerminalsAndCreatorsOnSave)
{
    GarcomClientInfo terminal;
    terminal.name = QStringLiteral("Davi");
    GarcomClientInfo unnamed;
    unnamed.address = QStringLiteral("10.0.0.9");
    host->known = {terminal, unnamed};
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    auto* screen = make();
    screen->findChild<QToolButton*>(QStringLiteral("commission-team"))->click();
    settle();
    auto* sheet = visibleDialog<BottomSheet>(QStringLiteral("waiter-team-bottom-sheet"));
    ASSERT_NE(sheet, nullptr);
    auto* content = sheet->findChild<WaiterTeamSheet*>();
    QStringList names;
    QString biaId;
    for (const auto& m : content->members()) {
        names.append(m.name);
        // The ids of proposed rows are generated, so the test has to read Bia's from the sheet
        // before it can find her rate field, whose object name ends in that id.
        if (m.name == QLatin1String("Bia"))
            biaId = m.id;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Bia")));
    EXPECT_EQ(names.last(), QStringLiteral("Davi")) << "terminals come after the orders' names";
    // A terminal without a name must not be listed under a made-up one, and the server is no
    // waiter.
    EXPECT_FALSE(names.contains(QStringLiteral("Garcom 9")));
    EXPECT_FALSE(names.contains(QStringLiteral("Servidor")));
    auto* biaRate = sheet->findChild<QLineEdit*>(QStringLiteral("team-rate-") + biaId);
    ASSERT_NE(biaRate, nullptr);
    // The sheet writes rates with a dot, unlike the edit dialog, yet it reads a comma as well.
    EXPECT_EQ(biaRate->text(), QStringLiteral("0.00"));
    // The sheet has to follow the field as its text changes: by the time of saving the field reads
    // "abc", so 7.5 can come from nowhere but this earlier change.
    biaRate->setText(QStringLiteral("7,5"));
    biaRate->setText(QStringLiteral("abc")); // keeps 7.5
    sheet->findChild<QPushButton*>(QStringLiteral("team-save"))->click();
    ASSERT_TRUE(waitUntil([] { return visibleDialog<BottomSheet>(QStringLiteral("waiter-team-bottom-sheet")) == nullptr; }));
    ASSERT_TRUE(member(QStringLiteral("Bia")));
    EXPECT_EQ(member(QStringLiteral("Bia"))->commissionPercent, 7.5);
    ASSERT_TRUE(member(QStringLiteral("Davi")));
    EXPECT_FALSE(member(QStringLiteral("Garcom 9")));
}

// Two refusals behave differently. A rate out of range is caught before anything is sent, so not
// even the valid rows are stored. A member the state refuses is met during sending: rows before it
// stay stored, and those after it are left out.
TEST_F(WaiterCommissionTest, TheSheetRefusesRatesOutOfRangeAndStopsAtARefusedMember)
{
    // make() is not called here, so the snackbar host has to be installed by hand for the message
    // check below.
    SnackbarHost::install(window.get());
    window->show();
    WaiterCommissionMember ana{QStringLiteral("a"), QStringLiteral("Ana"), {}, 5};
    WaiterCommissionMember blank{QStringLiteral("b"), QStringLiteral("  "), {}, 5};
    WaiterCommissionMember caio{QStringLiteral("c"), QStringLiteral("Caio"), {}, 5};
    auto* sheet = new WaiterTeamSheet(state, *l10n, {ana, blank, caio}, window.get());
    QSignalSpy done(sheet, &WaiterTeamSheet::done);
    // Unlike unreadable text, which leaves the last good rate in place, a number out of range is
    // kept and makes save() refuse.
    sheet->findChild<QLineEdit*>(QStringLiteral("team-rate-a"))->setText(QStringLiteral("101"));
    mesavo::test::waitOrThrow(sheet->save());
    EXPECT_EQ(SnackbarHost::find(sheet)->message(), QStringLiteral("Informe uma comissão entre 0% e 100%."));
    EXPECT_TRUE(state.waiterCommissionMembers().isEmpty());
    sheet->findChild<QLineEdit*>(QStringLiteral("team-rate-a"))->setText(QStringLiteral("8"));
    mesavo::test::waitOrThrow(sheet->save());
    EXPECT_TRUE(member(QStringLiteral("Ana")));
    EXPECT_FALSE(member(QStringLiteral("Caio"))) << "members after the refused one are not sent";
    // done() stays silent because the second save stopped at the blank name, even though Ana was
    // stored with her new rate.
    EXPECT_EQ(done.count(), 0);
}

TEST_F(WaiterCommissionTest, TheSheetSendsOneMemberAtATimeAndStopsOnceClosed)
{
    const auto names = [this] {
        QStringList out;
        for (const auto& m : state.waiterCommissionMembers())
            out.append(m.name);
        return out;
    };
    // Every row is its own stored and notified change, and the team ends in the sheet's order.
    auto* sheet = new WaiterTeamSheet(state, *l10n,
                                      {{QStringLiteral("c"), QStringLiteral("Caio"), {}, 7},
                                       {QStringLiteral("a"), QStringLiteral("Ana"), {}, 5},
                                       {QStringLiteral("b"), QStringLiteral("Bia"), {}, 6}},
                                      window.get());
    int notifications = 0;
    auto listener = state.addListener([&notifications] { ++notifications; });
    mesavo::test::waitOrThrow(sheet->save());
    // The listener refers to a local counter, so it is removed before that variable can go out of
    // scope.
    state.removeListener(listener);
    EXPECT_EQ(notifications, 3);
    // Caio, Ana, Bia follows neither the names nor the ids, so only the rows' own order explains
    // it.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Caio"), QStringLiteral("Ana"), QStringLiteral("Bia")}));
    delete sheet;

    // A sheet closed while its first row is saved sends none of the others.
    QPointer<WaiterTeamSheet> closing = new WaiterTeamSheet(
        state, *l10n, {{QStringLiteral("d"), QStringLiteral("Davi"), {}, 1}, {QStringLiteral("e"), QStringLiteral("Eva"), {}, 2}},
        window.get());
    // The first notification comes from Davi's save and deletes the sheet in the middle of its own
    // save(). The coroutine must notice this before it touches the sheet again. A further
    // notification would do no harm, as the pointer is null by then and deleting null has no
    // effect.
    listener = state.addListener([&closing] { delete closing.data(); });
    // The task is held apart from the sheet because the sheet can already be gone when the wait
    // begins.
    auto save = closing->save();
    mesavo::test::waitOrThrow(std::move(save));
    state.removeListener(listener);
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(member(QStringLiteral("Davi")));
    EXPECT_FALSE(member(QStringLiteral("Eva")));
}

// The rows' saves leave the closing days of the orders they stamp dirty (read from their rows meanwhile) and
// the sheet sums them once, after its last row.
TEST_F(WaiterCommissionTest, TheSheetSumsTheDaysItsRowsLeftDirtyOnceAtTheEnd)
{
    const auto ana = closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1, QStringLiteral("Ana"));
    const auto bia = closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 1, QStringLiteral("Bia"));
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 8, 12, 0)); // their day is over
    // Integer division turns the clock value into a whole day number, the form in which the query
    // below compares the day column.
    const qint64 today = StoredOrderRow::wallClock(Clock::now()) / 86400000000;
    const auto dirtyDays = [&] {
        // Starts at -1 so that a query that delivers no row cannot pass for a count of zero.
        qint64 n = -1;
        store.select("SELECT COUNT(*) FROM stored_order_dirty_days WHERE day < ?", {today},
                     [&](const QSqlQuery& q) { n = q.value(0).toLongLong(); });
        return n;
    };
    // Both orders were closed on the same day, so two closings leave one dirty day.
    ASSERT_EQ(dirtyDays(), 1) << "today's closings were left to a later day";
    QList<qint64> seen;
    auto listener = state.addListener([&] { seen.append(dirtyDays()); });
    auto* sheet = new WaiterTeamSheet(state, *l10n,
                                      {{QStringLiteral("a"), QStringLiteral("Ana"), {}, 5},
                                       {QStringLiteral("b"), QStringLiteral("Bia"), {}, 6},
                                       {QStringLiteral("c"), QStringLiteral("Caio"), {}, 7}},
                                      window.get());
    mesavo::test::waitOrThrow(sheet->save());
    state.removeListener(listener);
    // One entry for each row, Caio's included although he has no orders. The day is still dirty at
    // the third, so no row summed it early, and the final summing sends no fourth notification.
    EXPECT_EQ(seen, (QList<qint64>{1, 1, 1}));
    EXPECT_EQ(dirtyDays(), 0);
    // Both orders were closed without a rate, so the values now present were put there by the
    // rows' saves. The check is for presence, not for the amount.
    EXPECT_TRUE(ana->waiterCommissionPercent && bia->waiterCommissionPercent);
    delete sheet;
}

} // namespace
} // namespace mesavo::ui::test
