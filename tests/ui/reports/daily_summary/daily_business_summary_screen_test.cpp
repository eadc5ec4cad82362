/*
 * Tests the screen that sums up one business day: moving between days, picking a date, the
 * figures, export, print and refresh. The fixture's clock defines today and its state supplies the
 * session and the orders; the screen receives its services through the scope, where the print test
 * puts its own before make(). Buttons are pressed by object name, and settle() lets the screen
 * catch up before it is read. Figures are compared with the reports manager's summary of the same
 * day or with sums of burgers at 25.
 */
#include "../reports_fixture.h"

#include "core/printing/cups_queues.h"
#include "core/printing/pdf_text.h"
#include "kit/app_currency.h"
#include "kit/snackbar.h"
#include "printing/database_service.h"
#include "reports/blocks/daily_summary_blocks.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/daily_summary/daily_business_summary_screen.h"
#include "support/scoped_time_zone.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

class DailySummaryScreenTest : public ReportsFixture {
protected:
    QWidget host;
    // Without a day the screen opens on today. The host is its parent and also carries the
    // snackbar that snackbarText() looks for.
    DailyBusinessSummaryScreen* make(std::optional<LocalDateTime> day = std::nullopt)
    {
        SnackbarHost::install(&host);
        auto* screen = new DailyBusinessSummaryScreen(scope, exportsFactory(), day, &host);
        host.resize(900, 1000);
        screen->resize(900, 1000);
        host.show();
        screen->show();
        settle();
        return screen;
    }
    static QToolButton* button(QWidget* screen, const char* name)
    {
        return screen->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // A disabled button ignores click(), so pressing one changes nothing. The assertion leaves
    // this helper alone, not the test that called it.
    void press(QWidget* screen, const char* name)
    {
        auto* b = button(screen, name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        settle();
    }
    QString snackbarText()
    {
        auto* bar = SnackbarHost::find(&host);
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    // The texts come in the order in which the tiles were added, and the expected lists below
    // depend on that order.
    QStringList tileValues(QWidget* screen)
    {
        QStringList values;
        for (auto* label : screen->findChildren<QLabel*>(QStringLiteral("daily-metric-value")))
            values.append(label->text());
        return values;
    }
};

// Days step by the calendar, also where a midnight did not exist, and never past today.
TEST_F(DailySummaryScreenTest, DaysStepByCalendarDaysAndStopAtToday)
{
    // The times are made inside each zone.
    const struct {
        // In São Paulo the clocks went from 0:00 to 1:00 on 4 November 2018, so that day has 23
        // hours and starts at 1:00. Midnight of the 5th minus 24 hours is 23:00 on the 3rd, which
        // would skip the 4th; a step by calendar day lands on it.
        const char* zone;
        int year, month, day, hour, minute;
        // Days of the month expected after one and two steps back. The first case meets the short
        // day on its first step, the second case on its second.
        int dayBack;
        int twoBack;
    } cases[] = {{"America/Sao_Paulo", 2018, 11, 5, 12, 0, 4, 3},
                 {"America/Sao_Paulo", 2018, 11, 6, 0, 30, 5, 4},
                 {"UTC", 2026, 3, 7, 0, 30, 6, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // The zone has to be in force before any time is made, and it lasts until after the screen
        // is deleted at the end of the pass.
        const mesavo::test::ScopedTimeZone zone(c.zone);
        const LocalDateTime now = LocalDateTime::fromParts(c.year, c.month, c.day, c.hour, c.minute);
        clock.clock().setNow(now);
        auto* screen = make();
        EXPECT_TRUE(screen->isToday());
        EXPECT_FALSE(button(screen, "report-summary-next-day")->isEnabled());
        press(screen, "report-summary-previous-day");
        EXPECT_EQ(screen->selectedDate().day(), c.dayBack);
        // The expected hour is worked out from the start of today, one calendar day back, so it
        // also holds for a day that does not begin at 0:00.
        EXPECT_EQ(screen->selectedDate().hour(), now.startOfDay().addDays(-1).hour());
        EXPECT_TRUE(button(screen, "report-summary-next-day")->isEnabled());
        press(screen, "report-summary-previous-day");
        EXPECT_EQ(screen->selectedDate().day(), c.twoBack);
        press(screen, "report-summary-next-day");
        press(screen, "report-summary-next-day");
        EXPECT_TRUE(screen->isToday());
        EXPECT_FALSE(button(screen, "report-summary-next-day")->isEnabled());
        delete screen;
    }
}

// The full layout and the empty view exclude each other, so both days are checked for one being
// there and the other being gone.
TEST_F(DailySummaryScreenTest, EmptyOnlyWithoutAnyActivity)
{
    // The fixture's session was opened at 8:00 today: a day with only a session shows the full layout.
    auto* screen = make();
    EXPECT_EQ(screen->findChild<reports::daily::EmptySummary*>(), nullptr);
    EXPECT_NE(screen->findChild<reports::daily::CashSummaryCard*>(), nullptr);
    press(screen, "report-summary-previous-day");
    EXPECT_NE(screen->findChild<reports::daily::EmptySummary*>(), nullptr);
    EXPECT_EQ(labelText(screen, QStringLiteral("daily-empty-text")), l10n->dailyBusinessNoData());
    EXPECT_EQ(screen->findChild<reports::daily::CashSummaryCard*>(), nullptr);
}

TEST_F(DailySummaryScreenTest, FiguresAreTheEnginesInTheStoresMoney)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 2);
    closedOrder(QStringLiteral("2"), QStringLiteral("Dinheiro"), 1);
    // An order left open counts as created and as open, but not as closed: with the two sales
    // above that makes 3 created and 1 open.
    OrdersStateFacade::CreateOrderArgs open;
    open.type = GenericOrderType::mesa;
    open.label = QStringLiteral("3");
    state.createGenericOrderFromGarcom(open);
    auto* screen = make();
    settle();
    const auto summary = state.reportsManager().getDailyBusinessSummary(Clock::now());
    const auto money = AppCurrency::formatOf(state);
    EXPECT_EQ(tileValues(screen), (QStringList{money.format(summary.totalSold), money.format(summary.totalReceived),
                                               money.format(summary.totalPending), money.format(summary.averageTicket),
                                               QString::number(summary.ordersCreated), QString::number(summary.ordersClosed),
                                               QString::number(summary.openOrders)}));
    EXPECT_EQ(summary.ordersCreated, 3);
    EXPECT_EQ(summary.openOrders, 1);
    // An order closed elsewhere reaches the open screen on the next turn, on the same day.
    closedOrder(QStringLiteral("4"), QStringLiteral("Pix"));
    settle();
    // The summary was taken before the fourth order and serves as the base, to which the new sale
    // adds 25.
    EXPECT_EQ(tileValues(screen).value(0), money.format(summary.totalSold + 25));
    EXPECT_TRUE(screen->isToday());
}

TEST_F(DailySummaryScreenTest, ThePickerRunsFrom2000ToTodayAndSetsTheDay)
{
    auto* screen = make();
    bool done = false;
    // The pointers are passed as parameters because those are copied into the coroutine's frame.
    // Captures would live in the lambda object, which is gone at the end of this statement while
    // pickDate() is still waiting for the dialog.
    [](DailyBusinessSummaryScreen* s, bool* finished) -> QCoro::Task<> {
        co_await s->pickDate();
        *finished = true;
    }(screen, &done);
    auto* dialog = visibleDialog<ReportDayDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2026, 3, 7));
    dialog->calendar()->setSelectedDate(QDate(2025, 12, 31));
    dialog->accept();
    // The accepted day is taken over when the coroutine resumes. done is set after that, so the
    // screen is read once pickDate() has finished.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    settle();
    EXPECT_EQ(screen->selectedDate(), LocalDateTime::fromParts(2025, 12, 31));
    EXPECT_TRUE(button(screen, "report-summary-next-day")->isEnabled());
}

TEST_F(DailySummaryScreenTest, ExportShowsItsOutcomeAndFreesTheActions)
{
    // Both outcomes run on one screen, so the second export also depends on the first having given
    // the button back.
    const struct {
        std::optional<QString> failure;
        QString message;
    } cases[] = {{std::nullopt, QStringLiteral("Relatório exportado com sucesso")},
                 {QStringLiteral("disco cheio"), QStringLiteral("Erro ao exportar relatório: disco cheio")}};
    auto* screen = make();
    for (const auto& c : cases) {
        exportCalls->failure = c.failure;
        press(screen, "report-summary-export");
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_EQ(snackbarText(), c.message);
        EXPECT_TRUE(button(screen, "report-summary-print")->isEnabled());
        EXPECT_TRUE(button(screen, "report-summary-export")->isEnabled());
    }
    EXPECT_EQ(exportCalls->calls, (QStringList{QStringLiteral("summaryPdf"), QStringLiteral("summaryPdf")}));
}

// The summary to the capture queue, read back; the refusing queue shows the failure text.
TEST_F(DailySummaryScreenTest, PrintsOnTheCaptureQueueAndShowsARefusal)
{
    mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue});
    // A skip or a fatal failure inside the helper returns from the helper alone, so the test has
    // to stop itself here.
    if (IsSkipped() || HasFatalFailure())
        return;
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 3);
    DatabaseService log(dataDir.filePath(QStringLiteral("log.db")));
    auto cups = std::make_shared<mesavo::test::RecordingCups>();
    // The lambda holds log by reference, so log must live as long as the prints below. cups is
    // shared with the test, which asks it for the jobs afterwards.
    scope.services.printing = [this, cups, &log] { return PrintDependencies{&store, &log, cups, nullptr, false, nullptr}; };
    auto* screen = make();
    // PRINTER selects the queue. The refusing one comes first, and the inner scope then names the
    // capture queue for a second print on the same screen, which therefore must not stay busy
    // after the refusal.
    const mesavo::test::ScopedEnv printer("PRINTER", mesavo::test::kRejectQueue);
    mesavo::test::waitOrThrow(screen->print());
    EXPECT_EQ(snackbarText(), QStringLiteral("Falha ao imprimir teste"));
    EXPECT_FALSE(screen->isBusy());
    {
        const mesavo::test::ScopedEnv capture("PRINTER", mesavo::test::kCaptureQueue);
        mesavo::test::waitOrThrow(screen->print());
    }
    // CUPS handles a job outside this process, so the output may arrive after print() has returned
    // and has to be waited for.
    const auto captured = mesavo::test::waitForCapture(cups->jobsOn(mesavo::test::kCaptureQueue).value(0));
    ASSERT_FALSE(captured.isEmpty());
    const auto text = mesavo::test::readPdfFile(captured).text;
    EXPECT_TRUE(text.contains(QStringLiteral("75"))) << text.toStdString();
}

// Another sale of the day: the tiles and the cash card keep their widgets and show the new figures.
TEST_F(DailySummaryScreenTest, ARefreshSetsNewFiguresInTheSameBlocks)
{
    closedOrder(QStringLiteral("1"), QStringLiteral("Pix"), 1);
    auto* screen = make();
    const auto tiles = screen->findChildren<QWidget*>(QStringLiteral("daily-metric-tile"));
    ASSERT_EQ(tiles.size(), 7);
    auto* cash = screen->findChild<QWidget*>(QStringLiteral("daily-cash-card"));
    ASSERT_NE(cash, nullptr);
    closedOrder(QStringLiteral("2"), QStringLiteral("Pix"), 2);
    settle();
    const auto summary = state.reportsManager().getDailyBusinessSummary(Clock::now());
    const auto money = AppCurrency::formatOf(state);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("daily-metric-tile")), tiles);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("daily-cash-card")), cash);
    // Sales of 25 and 50 give 75 sold and received, nothing pending, and an average of 75 / 2 =
    // 37.5 over the two closed orders.
    EXPECT_EQ(tileValues(screen), (QStringList{money.format(75), money.format(75), money.format(0), money.format(37.5),
                                               QString::number(summary.ordersCreated), QStringLiteral("2"),
                                               QString::number(summary.openOrders)}));
    QStringList methods;
    // The details block has to follow as well: both sales were by Pix, so its first value is the
    // whole 75.
    for (auto* label : screen->findChild<QWidget*>(QStringLiteral("daily-details"))->findChildren<QLabel*>(QStringLiteral("daily-value")))
        methods.append(label->text());
    EXPECT_EQ(methods.value(0), money.format(75));
}

} // namespace
} // namespace mesavo::ui::test
