/*
 * Drives the cash register screen through its own widgets, found by object name, and checks what
 * the page shows, what the state holds and what was written to the store. A test usually puts the
 * state in place, builds the page with makeScreen, then clicks and types as a user would, or calls
 * the state directly and lets the page follow. Saves and repaints run on the event loop, so a
 * change is read only after settle, waitUntil or waitOrThrow has let it through. The clock stands
 * at noon on 7 March 2026 until a test moves it, which makes dates and elapsed times exact.
 */
#include "cash_fixture.h"

#include "cash/cash_movement_dialog.h"
#include "cash/cash_register_screen.h"
#include "cash/cash_session_detail_screen.h"
#include "cash/close_cash_sheet.h"
#include "cash/open_cash_sheet.h"
#include "core/state/store/refused_writes.h"
#include "kit/confirm_dialog.h"
#include "kit/money_line_edit.h"
#include "kit/snackbar.h"
#include "state/state_argument_error.h"
#include "state/state_error.h"
#include "state/store/record_repositories.h"
#include "support/foreign_screen_texts.h"
#include "support/scoped_time_zone.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// A port standing in for the ticket: the correction settles the order.
class SettlingCorrection final : public OrderCorrectionPort {
public:
    // Must be set before the port is opened: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(GenericOrderPtr)> settle;
    // Order ids in the sequence they were opened, so a test can tell both which order was
    // corrected and that it was opened once.
    QStringList opened;
    // Runs to its end without suspending. The order is settled before changed() is called, so
    // whoever recounts on that call already finds it paid and closed; the other way round the
    // recount would still see it open. The items provider is asked before settling, while the
    // order is still open, and must give at least one item.
    QCoro::Task<void> open(QWidget*, GenericOrderPtr order, ItemsProvider items, std::function<void()> changed) override
    {
        opened.append(order->id);
        EXPECT_FALSE(items().isEmpty());
        settle(order);
        changed();
        co_return;
    }
};

// Adds a bare host widget that parents the screen and, through it, the dialogs the tests look for.
// As a member of the derived class the host is destroyed before the state in the base, so the
// screen goes before the state it was built on.
class CashRegisterScreenTest : public CashFixture {
protected:
    // Installed on the host before there is a screen; snackbar() later looks it up starting from
    // the screen.
    CashRegisterScreenTest() { SnackbarHost::install(&host); }

    // In the fixture's language, or in `texts`'.
    CashRegisterScreen* makeScreen(int width = 1300, const AppLocalizations* texts = nullptr)
    {
        // Each call builds another screen and leaves the previous one alone, so a test that needs
        // several deletes the old one first. Texts passed in must outlive the screen; the loops
        // below keep them until after the delete.
        host.resize(width, 900);
        screen = new CashRegisterScreen(state, texts ? *texts : *l10n, scope.services, &host);
        screen->resize(width, 900);
        host.show();
        screen->show();
        settle();
        return screen;
    }
    // Searches everything under the host, not just the screen, so sheets and the detail page are
    // found too. The result is null when nothing matches both name and type; the default type
    // serves for checks of mere presence.
    template <typename T = QWidget>
    T* byName(const QString& name) const
    {
        return host.findChild<T*>(name);
    }
    // Checks that the button is enabled because QAbstractButton::click() does nothing on a
    // disabled one, and the test would then fail far from the cause. A failed ASSERT leaves only
    // this helper, not the calling test.
    void click(const QString& name)
    {
        auto* button = byName<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        settle();
    }
    // Empty when no message is showing, so a comparison with the expected text also proves that
    // the bar is visible.
    QString snackbar() const
    {
        auto* bar = SnackbarHost::find(screen);
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    // Records a movement through its dialog, opened by the named button. The digits fill the
    // amount from the cents up: "2500" is 25,00. Empty digits type nothing and leave the amount at
    // zero. On return a follow-up question may be on screen, which the caller has to answer.
    void recordMovement(const QString& button, const QString& digits)
    {
        click(button);
        auto* dialog = visibleDialog<CashMovementDialog>(&host);
        ASSERT_TRUE(dialog);
        auto* amount = dialog->findChild<MoneyLineEdit*>(QStringLiteral("cash-movement-amount"));
        QTest::keyClicks(amount, digits);
        dialog->findChild<QPushButton*>(QStringLiteral("cash-movement-confirm"))->click();
        settle();
    }

    QWidget host;
    // Owned by the host. A test that deletes it sets it back to null before building the next.
    CashRegisterScreen* screen = nullptr;
};

// The movement's note crosses a co_await as a temporary; a compiler that destroys such a temporary twice
// frees the note's text while the session still holds it, and the cash page and the stored session then carry
// garbage.
TEST_F(CashRegisterScreenTest, AMovementsNoteSurvivesTheSaveAndTheClosing)
{
    mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 100));
    makeScreen();
    click(QStringLiteral("cash-withdrawal"));
    auto* dialog = visibleDialog<CashMovementDialog>(&host);
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->findChild<MoneyLineEdit*>(QStringLiteral("cash-movement-amount")), QStringLiteral("2000"));
    // The spaces around the note are typed on purpose: the session must hold it trimmed, as
    // "Pagamento gelo".
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("cash-movement-note")), QStringLiteral(" Pagamento gelo "));
    dialog->findChild<QPushButton*>(QStringLiteral("cash-movement-confirm"))->click();
    settle();
    const auto session = state.currentCashSession();
    ASSERT_TRUE(session);
    ASSERT_EQ(session->movements.size(), 1);
    // Freed text is soon reused: churn the heap with strings of the same size before reading the note again.
    QStringList churn;
    // "Pagamento gelo" has 14 characters, so each of these strings asks for a block of the size
    // the note would have given back. The list keeps all 2000 alive, so they cannot simply reuse
    // one another's memory.
    for (int i = 0; i < 2000; ++i)
        churn.append(QString(14, QChar(u'a' + i % 26)));
    EXPECT_EQ(session->movements.first().note, std::optional<QString>(QStringLiteral("Pagamento gelo")));
    // The closing writes the session again, with its movements.
    ASSERT_TRUE(mesavo::test::waitOrThrow(state.closeCashSession(session->id, std::nullopt, 80)));
    // Reads the stored text itself instead of loading it through the repository, so the check is
    // on what was written. There is one entry because the closing replaces the session's record
    // and does not add a second.
    const auto stored = store.getStringList(QStringLiteral("cash_sessions_v1"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1);
    EXPECT_TRUE(stored->first().contains(QStringLiteral("\"note\":\"Pagamento gelo\""))) << stored->first().toStdString();
}

// As a new user would: open with 100,00 and a note, a supply, a withdrawal, a refused zero movement, an
// open order that blocks the closing until corrected, a closing 10,00 short, and the history and detail.
TEST_F(CashRegisterScreenTest, ADayAtTheRegister)
{
    auto correction = std::make_shared<SettlingCorrection>();
    // 25 is the price of the one burger ordered below, and the method defaults to "Dinheiro": the
    // order ends fully paid and puts 25 in cash into the drawer.
    correction->settle = [this](GenericOrderPtr order) { settleOrder(order, 25); };
    // Has to be in place before makeScreen, which hands the services to the screen.
    scope.services.orderCorrection = correction;
    makeScreen();
    ASSERT_TRUE(byName(QStringLiteral("cash-no-session")));

    click(QStringLiteral("cash-open"));
    auto* sheet = visibleDialog<OpenCashSheet>(&host);
    ASSERT_TRUE(sheet);
    auto* amount = sheet->findChild<MoneyLineEdit*>(QStringLiteral("open-cash-amount"));
    // The formatted amount may have a no-break space after "R$"; KC normalization turns it into a
    // plain one, so that the literal matches.
    EXPECT_EQ(amount->text().normalized(QString::NormalizationForm_KC), QStringLiteral("R$ 0,00"));
    amount->clear();
    QTest::keyClicks(amount, QStringLiteral("10000"));
    EXPECT_EQ(amount->text().normalized(QString::NormalizationForm_KC), QStringLiteral("R$ 100,00"));
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("open-cash-note")), QStringLiteral("  Troco do dia "));
    sheet->findChild<QPushButton*>(QStringLiteral("open-cash-confirm"))->click();
    ASSERT_TRUE(waitUntil([this] { return state.currentCashSession() != nullptr; }));
    // Kept to the end of the test. The state changes this same record, so the movements and the
    // closing amount can be read from it even when no session is current any more.
    const auto session = state.currentCashSession();
    EXPECT_EQ(session->initialAmount, 100);
    EXPECT_EQ(session->note, QStringLiteral("Troco do dia"));
    EXPECT_FALSE(session->openedBy);
    settle();
    ASSERT_TRUE(byName(QStringLiteral("cash-attention")));

    recordMovement(QStringLiteral("cash-supply"), QStringLiteral("2500"));
    recordMovement(QStringLiteral("cash-withdrawal"), QStringLiteral("1000"));
    ASSERT_EQ(session->movements.size(), 2);
    EXPECT_EQ(session->supplyTotal(), 25);
    EXPECT_EQ(session->withdrawalTotal(), 10);
    // No digits leave the amount at zero, which is refused with a message; the count below stays
    // at two.
    recordMovement(QStringLiteral("cash-supply"), QString());
    EXPECT_EQ(snackbar(), QStringLiteral("Informe um valor maior que zero."));
    EXPECT_EQ(session->movements.size(), 2);

    const auto order = makeOrder(QStringLiteral("5"));
    settle();
    EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-attention-orders"))->text(),
              QStringLiteral("1 pedido ainda precisa ser finalizado."));
    click(QStringLiteral("cash-close"));
    auto* close = visibleDialog<CloseCashSheet>(&host);
    ASSERT_TRUE(close);
    // The sheet works out its figures asynchronously. Not being busy could also mean that it
    // hasn't begun, so at least one finished load is required as well.
    ASSERT_TRUE(waitUntil([close] { return !close->isBusy() && close->loadCount() > 0; }));
    auto* correct = close->findChild<QPushButton*>(QStringLiteral("close-cash-correct-") + order->id);
    ASSERT_TRUE(correct);
    // An order still open is a blocking check, and the closing can't be confirmed while one
    // remains.
    EXPECT_FALSE(close->findChild<QPushButton*>(QStringLiteral("close-cash-confirm"))->isEnabled());

    correct->click();
    // The port's changed() makes the sheet count again, so the wait is for both the check to be
    // gone and the new figures to be ready.
    ASSERT_TRUE(waitUntil([close] { return close->figures().blockingChecks.isEmpty() && !close->isBusy(); }));
    EXPECT_EQ(correction->opened, QStringList{order->id});
    EXPECT_TRUE(close->findChild<QPushButton*>(QStringLiteral("close-cash-confirm"))->isEnabled());
    // 100 + 25 cash + 25 supply − 10 withdrawal; the field was filled once with it.
    EXPECT_DOUBLE_EQ(close->expectedCash(), 140);

    auto* counted = close->findChild<QLineEdit*>(QStringLiteral("close-cash-counted"));
    // Replaces the prefilled 140,00. With 130,00 counted, 130 − 140 = −10, which is the shortage
    // the status and the question must name.
    counted->setText(QStringLiteral("130,00"));
    EXPECT_EQ(close->findChild<QLabel*>(QStringLiteral("close-cash-status"))->text(), QStringLiteral("Falta no caixa"));
    close->findChild<QPushButton*>(QStringLiteral("close-cash-confirm"))->click();
    settle();
    // Looked up under the sheet, not the host: the question belongs to the sheet that asks it.
    auto* confirm = visibleDialog<ConfirmDialog>(close);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("confirm-dialog-body"))->text().normalized(QString::NormalizationForm_KC),
              QStringLiteral("Foi informada uma falta de R$ 10,00."));
    confirm->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    ASSERT_TRUE(waitUntil([this] { return state.currentCashSession() == nullptr; }));
    settle();
    EXPECT_EQ(session->closingAmount, 130);
    EXPECT_TRUE(byName(QStringLiteral("cash-no-session")));

    EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-history-status-") + session->id)->text(), QStringLiteral("Fechado"));
    EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-history-orders-") + session->id)->text(), QStringLiteral("1"));
    EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-history-final-") + session->id)->text().normalized(QString::NormalizationForm_KC),
              QStringLiteral("R$ 130,00"));

    click(QStringLiteral("cash-history-detail-") + session->id);
    auto* detail = byName<CashSessionDetailScreen>(QStringLiteral("cash-detail-screen"));
    ASSERT_TRUE(detail);
    // The detail page opens before its figures are there; the conference panel is read only once
    // they have arrived.
    ASSERT_TRUE(waitUntil([detail] { return detail->detail().has_value(); }));
    settle();
    auto* conference = detail->findChild<QFrame*>(QStringLiteral("cash-detail-conference"));
    ASSERT_TRUE(conference);
    EXPECT_EQ(conference->property("status").toString(), QStringLiteral("shortage"));
}

// 100,00 in the drawer: a withdrawal of 500,00 is asked about; cancelling records nothing, confirming records it.
TEST_F(CashRegisterScreenTest, AWithdrawalAboveTheExpectedCashIsConfirmedFirst)
{
    mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 100));
    makeScreen();
    // The rows share one session, so their order matters. 500 is more than the 100 expected and is
    // cancelled: no movement. 100 is not above 100, so it is recorded unasked: one movement, and
    // the expected cash drops to 0. 500 is then above 0 and confirmed: two movements.
    const struct {
        const char* digits;
        const char* answer; // the confirmation's button, none when nothing is asked
        int movements;
    } cases[] = {
        {"50000", "confirm-dialog-cancel", 0},
        {"10000", nullptr, 1}, // exactly the expected cash
        {"50000", "confirm-dialog-confirm", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        recordMovement(QStringLiteral("cash-withdrawal"), QString::fromLatin1(c.digits));
        // Absent if nothing was ever asked, but possibly still there and hidden after an earlier
        // row, so existence alone doesn't show that a question is open.
        auto* button = host.findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"));
        const bool asked = button && button->isVisible();
        EXPECT_EQ(asked, c.answer != nullptr);
        if (asked) {
            auto* label = host.findChild<QLabel*>(QStringLiteral("confirm-dialog-body"));
            if (label)
                EXPECT_TRUE(label->text().contains(QStringLiteral("500"))) << label->text().toStdString();
            QTest::mouseClick(host.findChild<QPushButton*>(QLatin1String(c.answer)), Qt::LeftButton);
            settle();
        }
        EXPECT_EQ(state.currentCashSession()->movements.size(), c.movements);
    }
}

// The question before a withdrawal above the expected cash is in the screen's language, title and buttons too.
TEST_F(CashRegisterScreenTest, TheWithdrawalQuestionSpeaksTheScreensLanguage)
{
    mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 100));
    // Each row withdraws 500 from the same 100 and cancels, so that the session stays without
    // movements and the next language meets the same question.
    const struct {
        const char* locale;
        const char* title;
        const char* confirm;
    } cases[] = {
        {"pt_BR", "Registrar sangria", "Registrar"},
        {"pt", "Registar sangria", "Registar"},
        {"en", "Record withdrawal", "Record"},
        {"es", "Registrar retiro", "Registrar"},
        {"fr", "Enregistrer le retrait", "Enregistrer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto texts = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        makeScreen(1300, texts.get());
        recordMovement(QStringLiteral("cash-withdrawal"), QStringLiteral("50000"));
        auto* title = host.findChild<QLabel*>(QStringLiteral("confirm-dialog-title"));
        auto* confirm = host.findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"));
        auto* cancel = host.findChild<QPushButton*>(QStringLiteral("confirm-dialog-cancel"));
        ASSERT_TRUE(title && confirm && cancel);
        EXPECT_EQ(title->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(confirm->text(), QString::fromUtf8(c.confirm));
        EXPECT_EQ(cancel->text(), texts->cancel());
        QTest::mouseClick(cancel, Qt::LeftButton);
        settle();
        EXPECT_TRUE(state.currentCashSession()->movements.isEmpty());
        // Must happen before the texts go out of scope at the end of the round, and before the
        // next screen is built, or lookups by name could hit the old screen's widgets.
        delete screen;
        screen = nullptr;
        settle();
    }
}

// Covers three refusals: closing a closed session throws StateError, closing an unknown id returns
// an empty result, and a movement of zero throws StateArgumentError. After them the records in
// memory and in the store must equal the copies taken before.
TEST_F(CashRegisterScreenTest, RefusalsLeaveMemoryAndStoreUnchanged)
{
    makeScreen();
    const auto session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 50));
    mesavo::test::waitOrThrow(state.closeCashSession(session->id, std::nullopt, 50));
    const auto stored = CashSessionsRepository(store).load();
    // A copy of the record, not another pointer to it; through a pointer the later comparison
    // would set the session against itself.
    const auto before = *session;
    EXPECT_THROW(mesavo::test::waitOrThrow(state.closeCashSession(session->id, std::nullopt, 10)), StateError);
    EXPECT_FALSE(mesavo::test::waitOrThrow(state.closeCashSession(QStringLiteral("unknown"), std::nullopt, 10)));
    const auto open = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 10));
    const auto storedOpen = CashSessionsRepository(store).load();
    EXPECT_THROW(mesavo::test::waitOrThrow(state.addCashMovement(open->id, std::nullopt, CashMovementType::supply, 0)),
                 StateArgumentError);
    EXPECT_EQ(*session, before);
    EXPECT_TRUE(open->movements.isEmpty());
    EXPECT_EQ(CashSessionsRepository(store).load(), storedOpen);
    // Opening the second session leaves the closed one first in the stored list, with its record
    // unchanged.
    EXPECT_EQ(storedOpen.first(), stored.first());
}

// A full disk refuses the opening: the sheet says so in the interface language, not the store's own words,
// and no session opens.
TEST_F(CashRegisterScreenTest, OpeningOnAFullDiskSaysSoAndOpensNothing)
{
    makeScreen();
    click(QStringLiteral("cash-open"));
    auto* sheet = visibleDialog<OpenCashSheet>(&host);
    ASSERT_TRUE(sheet);
    // The label exists from the start and is merely hidden, so its visibility, not its presence,
    // tells that the error was raised.
    auto* error = sheet->findChild<QLabel*>(QStringLiteral("open-cash-error"));
    ASSERT_TRUE(error);
    {
        // Writes are refused for as long as this object lives. The wait stays inside the block
        // because the save is still running when click() returns; leaving earlier could let it
        // succeed.
        mesavo::test::RefusedWrites full(store.filePath());
        sheet->findChild<QPushButton*>(QStringLiteral("open-cash-confirm"))->click();
        ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    }
    EXPECT_EQ(error->text(), l10n->saveFailedNothingChanged());
    EXPECT_EQ(state.currentCashSession(), nullptr);
    EXPECT_TRUE(CashSessionsRepository(store).load().isEmpty());
    // The sheet stays open after the failure, so what was entered isn't lost.
    EXPECT_TRUE(sheet->isVisible());
}

// Across the change to summer time a day has 23 hours: a step of 24 hours from 23:30 would skip a date.
TEST_F(CashRegisterScreenTest, DayArrowsCrossDaylightSavingWithoutSkippingADate)
{
    const mesavo::test::ScopedTimeZone zone("America/New_York");
    // New York moves its clocks forward on 8 March 2026. From 23:30 on the 7th, 24 hours lead to
    // 00:30 on the 9th, and the 8th would never appear.
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 23, 30));
    makeScreen();
    auto* day = byName<QPushButton>(QStringLiteral("cash-pick-date"));
    EXPECT_EQ(day->text(), QStringLiteral("07/03/2026"));
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        click(QStringLiteral("cash-next-day"));
        seen.append(day->text());
    }
    EXPECT_EQ(seen, (QStringList{"08/03/2026", "09/03/2026", "10/03/2026"}));
    for (int i = 0; i < 3; ++i)
        click(QStringLiteral("cash-prev-day"));
    EXPECT_EQ(day->text(), QStringLiteral("07/03/2026"));
}

// Resizes only the screen, inside a host that stays 1300 wide, and reads the layout after each
// step.
TEST_F(CashRegisterScreenTest, PanelsFollowTheBreakpoints)
{
    mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 50));
    // The widths lie on either side of two changes: between 1240 and 1120 the summary moves from
    // beside the session card to below it, and between 780 and 740 the subtitle and the refresh
    // button disappear together.
    const struct {
        int width;
        bool subtitle;
        bool wide; // summary beside the session card
    } cases[] = {{1240, true, true}, {1120, true, false}, {780, true, false}, {740, false, false}};
    makeScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        screen->resize(c.width, 900);
        settle();
        EXPECT_EQ(byName(QStringLiteral("cash-subtitle"))->isVisible(), c.subtitle);
        EXPECT_EQ(byName(QStringLiteral("cash-refresh"))->isVisible(), c.subtitle);
        auto* card = byName(QStringLiteral("cash-current-session"));
        auto* summary = byName(QStringLiteral("cash-closing-summary"));
        ASSERT_TRUE(card && summary);
        // Beside means a larger x than the card's; stacked panels don't have it. Both positions
        // are mapped to the screen, since the two widgets may have different parents.
        EXPECT_EQ(summary->mapTo(screen, QPoint()).x() > card->mapTo(screen, QPoint()).x(), c.wide);
    }
}

// A burst of changes makes one rebuild; the 60 s tick rebuilds too, so the elapsed time moves.
TEST_F(CashRegisterScreenTest, BurstsOfChangesRebuildOnce)
{
    const auto session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 50));
    makeScreen();
    // Taken after makeScreen has settled, so the rebuilds of the first showing aren't counted.
    const int before = screen->rebuildCount();
    // The five notices arrive without the event loop running in between; settle() then lets the
    // single pending rebuild happen.
    for (int i = 0; i < 5; ++i)
        state.notifyListeners();
    settle();
    EXPECT_EQ(screen->rebuildCount(), before + 1);
    // Moving the manual clock doesn't make a real timer fire, so the test calls rebuild() itself
    // in place of the tick. 75 minutes after the opening read as 1h 15min.
    clock.clock().advance(std::chrono::minutes(75));
    screen->rebuild();
    EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-attention-headline"))->text(), QStringLiteral("Caixa aberto há 1h 15min"));
}

// The whole page speaks the chosen language: an open session with a movement and orders, the day's closed
// session, and the page without an open session. Portuguese keeps its accents.
TEST_F(CashRegisterScreenTest, ThePageSpeaksTheChosenLanguage)
{
    // Opened and closed on the same day, so the day's list has a row to translate even while no
    // session is open.
    const auto earlier = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 20));
    mesavo::test::waitOrThrow(state.closeCashSession(earlier->id, std::nullopt, 20));
    {
        // Without an open session: its invitation and the day's list.
        const auto fr = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("fr")));
        host.resize(1300, 900);
        screen = new CashRegisterScreen(state, *fr, scope.services, &host);
        screen->resize(1300, 900);
        host.show();
        screen->show();
        settle();
        EXPECT_TRUE(mesavo::test::shownTexts(*screen).contains(QStringLiteral("Aucune caisse ouverte")));
        EXPECT_EQ(mesavo::test::foreignTextsOn(*screen, mesavo::test::portugueseTextsOtherThan(*fr)), QStringList());
        delete screen;
        screen = nullptr;
        settle();
    }
    clock.clock().advance(std::chrono::minutes(5));
    // Opened at 12:05 by the manual clock. One order is made and settled at once, the second a
    // minute later and left open, and 26 more minutes pass: 1 + 26 gives the 27min of the
    // headline. Two orders belong to the session but one is unfinished, hence 2 in the pill and 1
    // in the attention line.
    const auto session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 100));
    mesavo::test::waitOrThrow(state.addCashMovement(session->id, std::nullopt, CashMovementType::supply, 30));
    settleOrder(makeOrder(QStringLiteral("7")), 25);
    clock.clock().advance(std::chrono::minutes(1));
    makeOrder(QStringLiteral("9"));
    clock.clock().advance(std::chrono::minutes(26));
    const struct {
        const char* locale;
        const char* headline;
        const char* sessionTitle;
        const char* ordersLine;
        const char* ordersPill;
    } cases[] = {
        {"fr", "Caisse ouverte depuis 27min", "Session en cours", "1 commande doit encore être finalisée.", "2 commandes"},
        {"en", "Register open for 27min", "Session in progress", "1 order still needs to be finished.", "2 orders"},
        {"es", "Caja abierta hace 27min", "Sesión en curso", "1 pedido aún debe finalizarse.", "2 pedidos"},
        {"pt_BR", "Caixa aberto há 27min", "Sessão em andamento", "1 pedido ainda precisa ser finalizado.", "2 pedidos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto texts = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        makeScreen(1300, texts.get());
        EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-attention-headline"))->text(), QString::fromUtf8(c.headline));
        EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-attention-orders"))->text(), QString::fromUtf8(c.ordersLine));
        EXPECT_EQ(byName<QLabel>(QStringLiteral("cash-current-orders-pill"))->text(), QString::fromUtf8(c.ordersPill));
        EXPECT_TRUE(mesavo::test::shownTexts(*screen).contains(QString::fromUtf8(c.sessionTitle)));
        // On the pt_BR page Portuguese is the right language, so the search for leftover
        // Portuguese makes sense for the other three alone.
        if (QLatin1String(c.locale) != QLatin1String("pt_BR"))
            EXPECT_EQ(mesavo::test::foreignTextsOn(*screen, mesavo::test::portugueseTextsOtherThan(*texts)), QStringList());
        // The screen goes first, then its texts at the end of the round; the next language starts
        // with an empty host.
        delete screen;
        screen = nullptr;
        settle();
    }
}

} // namespace
} // namespace mesavo::ui::test
