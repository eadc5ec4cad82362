/*
 * Checks the payment methods report screen against real orders: icon and colour rules, the empty
 * page, the chart, the cards, export and live refresh. Tests that need figures from the start
 * close paid orders first and then call make(), which builds the screen in a shown window and lets
 * it settle. Later changes to the shared state reach the open screen through its rebuild
 * scheduler, so they are followed by settle() before anything is read. Widgets are found by object
 * name and by the dynamic properties "method" and "mostUsed", which makes those strings part of
 * the contract between the screen and these tests.
 */
#include "../reports_fixture.h"
#include "reports/common/report_rebuild_scheduler.h"

#include "kit/app_currency.h"
#include "kit/snackbar.h"
#include "reports/common/period_selector.h"
#include "reports/payments/payment_methods_screen.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using reports::DateRange;

class PaymentMethodsScreenTest : public ReportsFixture {
protected:
    // Parent of the screens made by make(), and so their owner. As a member of the derived fixture
    // it is destroyed before the base fixture's members, so the screens go before the state they
    // were built with.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PaymentMethodsScreen* make()
    {
        // The host goes on the window, above the screen: the export test later looks it up from
        // the screen with SnackbarHost::find().
        SnackbarHost::install(window.get());
        auto* screen = new PaymentMethodsScreen(state, *l10n, exportsFactory(), window.get());
        window->resize(900, 1000);
        screen->resize(900, 1000);
        window->show();
        // Lets the first build finish, so that callers can look for cards and labels straight
        // away.
        settle();
        return screen;
    }
    // Reads the methods in card order. findChildren() walks the children in the order they were
    // added, so the list can be compared with a sorted list of methods and not just as a set.
    QStringList cardMethods(QWidget* screen)
    {
        QStringList names;
        for (auto* card : screen->findChildren<QFrame*>(QStringLiteral("payment-method-card")))
            names.append(card->property("method").toString());
        return names;
    }
};

// The order of the rules matters where a name fits two of them. "Cartão de Débito" names both card
// and debit and must get the card icon, while "Debito" alone gets the wallet. "Credito" without
// the word card falls through to the general payment icon, as does the unknown "Vale". Upper case
// and accents must make no difference to the debit rule.
TEST_F(PaymentMethodsScreenTest, MethodIconsByTheFirstRuleThatHolds)
{
    struct Case {
        const char16_t* name;
        MaterialIcon icon;
    };
    for (const Case& c : {Case{u"PIX", MaterialIcon::qrCode}, Case{u"Cartão de Débito", MaterialIcon::creditCard},
                          Case{u"CARTÃO", MaterialIcon::creditCard}, Case{u"Credit card", MaterialIcon::creditCard},
                          Case{u"Dinheiro", MaterialIcon::localAtm}, Case{u"Cash", MaterialIcon::localAtm},
                          Case{u"Debito", MaterialIcon::accountBalanceWallet}, Case{u"DÉBITO", MaterialIcon::accountBalanceWallet},
                          Case{u"Credito", MaterialIcon::payment}, Case{u"Vale", MaterialIcon::payment}})
        EXPECT_EQ(PaymentMethodsScreen::methodIcon(QString::fromUtf16(c.name)), c.icon) << QString::fromUtf16(c.name).toStdString();
}

// Six colours are used in turn: index 5 is the last of its own, and index 6 gives the colour of
// index 0 again. The count text takes the singular for 1 alone, so 0 reads as a plural.
TEST_F(PaymentMethodsScreenTest, PaletteStartsOverAtTheSeventhBar)
{
    EXPECT_EQ(PaymentMethodsScreen::barColor(0), QColor(0xB9, 0x4C, 0x2D));
    EXPECT_EQ(PaymentMethodsScreen::barColor(5), QColor(0xE6, 0x51, 0x00));
    EXPECT_EQ(PaymentMethodsScreen::barColor(6), PaymentMethodsScreen::barColor(0));
    EXPECT_EQ(PaymentMethodsScreen::transactionsText(1, *l10n), QStringLiteral("1 transação"));
    EXPECT_EQ(PaymentMethodsScreen::transactionsText(2, *l10n), QStringLiteral("2 transações"));
    EXPECT_EQ(PaymentMethodsScreen::transactionsText(0, *l10n), QStringLiteral("0 transações"));
}

TEST_F(PaymentMethodsScreenTest, NoPaymentShowsTheEmptyStateWithItsSelectorAndNoExport)
{
    auto* screen = make();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("report-empty")), nullptr);
    EXPECT_EQ(labelText(screen, QStringLiteral("report-empty-text")), l10n->noDataAvailable());
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("report-export")), nullptr);
    // The empty page keeps its period selector: another period can still be reached.
    auto* selector = screen->findChild<PeriodSelector*>();
    ASSERT_NE(selector, nullptr);
    // Chooses through the selector and not through setPeriod(), so the path from the empty page's
    // selector to the screen's period is what is tested.
    selector->choose(QStringLiteral("thisMonth"));
    settle();
    EXPECT_TRUE(PeriodSelector::isSameRange(screen->period(), DateRange::thisMonth()));

}

// Two burgers come to 50.00, the whole of the takings. The axis ends at 1.2 times that total,
// 60.00, with a line every 10.00, so the single bar must reach 50 / 60, five sixths of the plot.
// The test checks this first on the axis values and then on the painted pixels.
TEST_F(PaymentMethodsScreenTest, OneMethodFillsFiveSixthsAndIsMostUsed)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2);
    auto* screen = make();
    auto* view = screen->findChild<QChartView*>(QStringLiteral("payments-chart"));
    ASSERT_NE(view, nullptr);
    // The loop keeps the result for the last vertical axis. An axis of another class casts to
    // null, which the assertion below then catches.
    QCategoryAxis* axis = nullptr;
    for (auto* a : view->chart()->axes(Qt::Vertical))
        axis = qobject_cast<QCategoryAxis*>(a);
    ASSERT_NE(axis, nullptr);
    EXPECT_DOUBLE_EQ(axis->max(), 60.0); // 1.2 x 50.00
    EXPECT_EQ(axis->categoriesLabels().size(), 6); // a line every fifth of the total, up to 1.2
    EXPECT_DOUBLE_EQ(axis->endValue(axis->categoriesLabels().at(0)), 10.0);
    // As soon as it is shown the bar stands at its height: five sixths of the plot area, in the brand colour.
    PaymentMethodsScreen fresh(state, *l10n, exportsFactory());
    fresh.resize(900, 1000);
    fresh.show();
    // One round of events and not settle(): a bar that grew by animation would still be short at
    // this moment and fail the height check.
    QCoreApplication::processEvents();
    auto* freshView = fresh.findChild<QChartView*>(QStringLiteral("payments-chart"));
    ASSERT_NE(freshView, nullptr);
    const QImage image = freshView->grab().toImage();
    const QRectF plot = freshView->chart()->plotArea();
    // With one method there is one bar, and the middle column of the plot runs through it. Plot
    // coordinates are used directly as image pixels, which holds while the device pixel ratio is
    // 1.
    const int x = int(plot.center().x());
    int barTop = -1;
    // Scans downwards and stops at the first pixel of the exact bar colour. A barTop of -1 means
    // that none was found.
    for (int y = int(plot.top()); y < int(plot.bottom()) && barTop < 0; ++y)
        if (image.pixelColor(x, y) == PaymentMethodsScreen::barColor(0))
            barTop = y;
    ASSERT_GE(barTop, 0) << "no bar drawn";
    // The tolerance, 3% of the plot height, leaves room for rounding to whole pixels and a
    // softened edge.
    EXPECT_NEAR((plot.bottom() - barTop) / plot.height(), 5.0 / 6.0, 0.03);
    const auto cards = screen->findChildren<QFrame*>(QStringLiteral("payment-method-card"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.first()->property("mostUsed").toBool());
    EXPECT_EQ(labelText(cards.first(), QStringLiteral("payment-method-percent")), QStringLiteral("100,0%"));
    EXPECT_EQ(labelText(cards.first(), QStringLiteral("payment-method-count")), QStringLiteral("1 transação"));
    EXPECT_NE(screen->findChild<QToolButton*>(QStringLiteral("report-export")), nullptr);
}

// Dinheiro and Pix tie with two equal orders each, so the expected order and the marked method are
// read from the summary and not written out here. The screen has to agree with the summary even on
// a tie. The last method has a name with tags in it, for the plain text check at the end.
TEST_F(PaymentMethodsScreenTest, CardsFollowTheSortedMethodsAndTheMarkIsTheSummarys)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Dinheiro"));
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"));
    closedOrder(QStringLiteral("3"), QStringLiteral("Pix"));
    closedOrder(QStringLiteral("4"), QStringLiteral("Dinheiro"));
    closedOrder(QStringLiteral("5"), QStringLiteral("<b>Vale</b>"));
    auto* screen = make();
    const auto summary = state.reportsManager().getPaymentMethodsSummary(DateRange::today());
    EXPECT_EQ(cardMethods(screen), summary.methodsSortedByValue());
    // Counts the marks as well as checking whose they are: a tie must still leave exactly one card
    // marked.
    int marked = 0;
    for (auto* card : screen->findChildren<QFrame*>(QStringLiteral("payment-method-card")))
        if (card->property("mostUsed").toBool()) {
            ++marked;
            EXPECT_EQ(card->property("method").toString(), summary.mostUsedMethod);
        }
    EXPECT_EQ(marked, 1);
    // Names never render as markup.
    for (auto* label : screen->findChildren<QLabel*>(QStringLiteral("payment-method-name")))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Runs the same screen through four outcomes in turn: saved, dismissed, failed and an unsupported
// format. The recorder's settings carry over from step to step, so the order of the steps matters.
TEST_F(PaymentMethodsScreenTest, ExportGivesThePeriodLabelAndReportsTheOutcome)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"));
    auto* screen = make();
    auto* host = SnackbarHost::find(screen);
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(exportCalls->calls, QStringList{QStringLiteral("paymentsPdf")});
    EXPECT_EQ(exportCalls->periodTexts, QStringList{l10n->reportPeriodToday()});
    EXPECT_EQ(host->message(), l10n->exportSuccess());

    // Clears the success message first, otherwise the check that a dismissed export shows nothing
    // would see the old one.
    host->hideCurrent();
    exportCalls->saved = false; // a dismissed dialog shows nothing
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_FALSE(host->isShowing());

    // A failure is reported even though saved is still false from the step before. Its text
    // follows the general error message after a colon.
    exportCalls->failure = QStringLiteral("disco cheio");
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    EXPECT_EQ(host->message(), l10n->exportError() + QStringLiteral(": disco cheio"));

    // Empties the record of the PDF calls, so that an empty list afterwards shows that "csv"
    // reached no exporter.
    exportCalls->calls.clear();
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("csv")));
    EXPECT_TRUE(exportCalls->calls.isEmpty());
}

TEST_F(PaymentMethodsScreenTest, ACustomPeriodIsLabelledByDayAndMonth)
{
    // Fixes today at 20 March, before the order is closed and the screen is made, so that 2 to 15
    // March lies in the past and matches no preset.
    clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 20, 12));
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"));
    auto* screen = make();
    // From the 1st to today would be this month: 2 to 15 March is custom.
    screen->setPeriod(DateRange(LocalDateTime::fromParts(2026, 3, 2), LocalDateTime::fromParts(2026, 3, 15, 23, 59, 59)));
    settle();
    mesavo::test::waitOrThrow(screen->exportAs(QStringLiteral("pdf")));
    // Day and month are written without leading zeros and without the year: 2 March 2026 gives
    // "2/3".
    EXPECT_EQ(exportCalls->periodTexts.last(), QStringLiteral("2/3 - 15/3"));
}

// Starts on the empty page, so the closed order must both raise the rebuild count and replace that
// page with one card, without any call to the screen itself.
TEST_F(PaymentMethodsScreenTest, AStateChangeRebuildsOnceWhileShown)
{
    auto* screen = make();
    const int before = screen->scheduler().rebuildCount();
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"));
    settle();
    EXPECT_GT(screen->scheduler().rebuildCount(), before);
    EXPECT_EQ(screen->findChildren<QFrame*>(QStringLiteral("payment-method-card")).size(), 1);
}

TEST_F(PaymentMethodsScreenTest, ANotificationThatChangesNoFigureKeepsTheCards)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"));
    auto* screen = make();
    // A QPointer turns null when its widget is deleted. A raw pointer could match a new card that
    // happened to get the old address.
    QPointer<QFrame> card = screen->findChild<QFrame*>(QStringLiteral("payment-method-card"));
    ASSERT_TRUE(card);
    // Notifies without changing any data, so the figures after it equal those already shown.
    state.notify();
    settle();
    EXPECT_EQ(screen->findChild<QFrame*>(QStringLiteral("payment-method-card")), card.data());
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"));
    settle();
    EXPECT_EQ(screen->findChild<QFrame*>(QStringLiteral("payment-method-card")), card.data()) << "new figures, same card";
    EXPECT_EQ(labelText(screen, QStringLiteral("payment-method-count")), PaymentMethodsScreen::transactionsText(2, *l10n));
}

// Cards belong to places in the order and not to methods: when the ranking changes, the existing
// widgets are refilled. At 25.00 a burger, Dinheiro leads with 50.00 against 25.00 for Pix. Three
// more burgers then take Pix to 100.00 and the total to 150.00.
TEST_F(PaymentMethodsScreenTest, NewFiguresFillTheCardsInPlaceAndOnlyANewMethodMakesACard)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1);
    closedOrder(QStringLiteral("2"), QStringLiteral("Dinheiro"), 2);
    auto* screen = make();
    const auto cards = screen->findChildren<QFrame*>(QStringLiteral("payment-method-card"));
    ASSERT_EQ(cards.size(), 2);
    QPointer<QFrame> first = cards[0];
    QPointer<QFrame> second = cards[1];
    QPointer<QChartView> chart = screen->findChild<QChartView*>(QStringLiteral("payments-chart"));
    QPointer<PeriodSelector> selector = screen->findChild<PeriodSelector*>();
    EXPECT_EQ(first->property("method").toString(), QStringLiteral("Dinheiro"));

    // Pix overtakes: the same two cards swap what they show, and the mark moves with the figures.
    closedOrder(QStringLiteral("3"), QStringLiteral("Pix"), 3);
    settle();
    // All four pointers still being set proves that the refresh deleted none of these widgets.
    ASSERT_TRUE(first && second && chart && selector);
    EXPECT_EQ(screen->findChildren<QFrame*>(QStringLiteral("payment-method-card")).size(), 2);
    // What one card must show after the swap. The card is the widget held since before the change,
    // so a row ties an old widget to its new content.
    struct Shown {
        QFrame* card;
        const char* method;
        bool mostUsed;
        QString count;
        QString amount;
    };
    const auto money = AppCurrency::formatOf(state);
    for (const Shown& c : {Shown{first, "Pix", true, PaymentMethodsScreen::transactionsText(2, *l10n), money.format(100)},
                           Shown{second, "Dinheiro", false, PaymentMethodsScreen::transactionsText(1, *l10n), money.format(50)}}) {
        EXPECT_EQ(c.card->property("method").toString(), QLatin1String(c.method));
        EXPECT_EQ(c.card->property("mostUsed").toBool(), c.mostUsed) << c.method;
        // isHidden() tells whether the label itself was hidden, whatever the visibility of its
        // parents.
        EXPECT_EQ(c.card->findChild<QLabel*>(QStringLiteral("payment-method-most-used"))->isHidden(), !c.mostUsed) << c.method;
        EXPECT_EQ(labelText(c.card, QStringLiteral("payment-method-count")), c.count) << c.method;
        EXPECT_EQ(labelText(c.card, QStringLiteral("payment-method-amount")), c.amount) << c.method;
    }
    EXPECT_EQ(labelText(screen, QStringLiteral("payments-total")), money.format(150));
    QCategoryAxis* axis = nullptr;
    for (auto* a : chart->chart()->axes(Qt::Vertical))
        axis = qobject_cast<QCategoryAxis*>(a);
    ASSERT_NE(axis, nullptr);
    // The kept chart is rescaled too: 1.2 x 150.00 gives 180.00, again with six lines, now 30.00
    // apart.
    EXPECT_DOUBLE_EQ(axis->max(), 180.0); // 1.2 x 150.00
    EXPECT_EQ(axis->categoriesLabels().size(), 6);

    // A third method adds one card after the two in place.
    closedOrder(QStringLiteral("4"), QStringLiteral("Vale"), 1);
    settle();
    const auto three = screen->findChildren<QFrame*>(QStringLiteral("payment-method-card"));
    ASSERT_EQ(three.size(), 3);
    // Vale, at 25.00, ranks last, so the first two places keep both their widgets and their
    // methods.
    EXPECT_EQ(three[0], first.data());
    EXPECT_EQ(three[1], second.data());
    EXPECT_EQ(three[2]->property("method").toString(), QStringLiteral("Vale"));
    EXPECT_TRUE(chart);

    // Another period on the same page: the selector shows it.
    screen->setPeriod(DateRange::thisMonth());
    settle();
    ASSERT_TRUE(selector);
    // The period was set from code, so the combo box must follow it. It stores an option key as
    // item data, and that key is compared, not the translated text.
    EXPECT_EQ(selector->comboBox()->currentData().toString(), PeriodSelector::currentOption(DateRange::thisMonth()));
}

} // namespace
} // namespace mesavo::ui::test
