/*
 * Drives the courier delivery report screen as a user would: orders go through the state facades,
 * chips and buttons are clicked, and the checks read the tiles, the snackbar and the copied or
 * printed text. Orders made before make() are in the first load; those made after it test the
 * refresh of an open screen. settle() has to run between an action and its check, so make() and
 * press() call it themselves, while delivery() leaves it to the test.
 */
#include "../reports_fixture.h"

#include "core/printing/cups_queues.h"
#include "core/printing/pdf_text.h"
#include "kit/app_currency.h"
#include "kit/snackbar.h"
#include "printing/database_service.h"
#include "reports/common/report_date_dialogs.h"
#include "reports/courier/delivery_courier_report_screen.h"
#include "share/share_hand_off.h"
#include "support/scoped_time_zone.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using reports::courier::RangePreset;

// Answers the share calls at once and opens nothing; copied keeps the texts in call order, so a
// test can count the copies and read the last one.
class CopiedTexts final : public ShareHandOff {
public:
    QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest) override { co_return ShareSaveResult{}; }
    bool openFile(const QString&) override { return false; }
    void copyText(const QString& text) override { copied.append(text); }
    ChatLinkResult openChatLink(const QString&) override { return ChatLinkResult::copied; }
    QStringList copied;
};

class CourierReportScreenTest : public ReportsFixture {
protected:
    QWidget host;
    std::shared_ptr<CopiedTexts> share = std::make_shared<CopiedTexts>();

    // The share service and the snackbar host must be in place before the screen is built and
    // used. host is the parent and owns the screen, so the tests hold a plain pointer and don't
    // delete it.
    DeliveryCourierReportScreen* make()
    {
        scope.services.share = share;
        SnackbarHost::install(&host);
        auto* screen = new DeliveryCourierReportScreen(scope, exportsFactory(), &host);
        host.resize(1000, 1000);
        screen->resize(1000, 1000);
        host.show();
        screen->show();
        settle();
        return screen;
    }
    // A delivery of one burger, paid and closed, with its fee and the courier's cost.
    void delivery(const QString& label, const std::optional<QString>& courier, double fee, double cost)
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::delivery;
        args.label = label;
        args.createdBy = QStringLiteral("Servidor");
        args.deliveryFee = fee;
        if (courier) {
            // The id comes from the name, so two deliveries with the same name belong to one
            // courier. Without a name the cost argument isn't used.
            args.courierId = courier->toLower();
            args.courierNameSnapshot = *courier;
            args.courierCost = cost;
        }
        auto order = state.createGenericOrderFromGarcom(args);
        OrdersStateFacade::AddItemArgs item;
        item.orderId = order->id;
        item.productId = QStringLiteral("burger");
        mesavo::test::waitOrThrow(state.addItemToGenericOrderFromGarcom(item));
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = order->id;
        payment.method = QStringLiteral("Pix");
        // One burger costs 25, so a fee of 8 makes the payment 33 and nothing is left open before
        // the close.
        payment.amount = 25 + fee;
        mesavo::test::waitOrThrow(state.addGenericOrderPayment(payment));
        mesavo::test::waitOrThrow(state.closeGenericOrder(order->id));
    }
    // gtest's ASSERT needs a void function and returns from this one only: after a missing button
    // the test itself goes on, with the failure recorded.
    void press(QWidget* screen, const QString& name)
    {
        auto* b = screen->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        settle();
    }
    QStringList tiles(QWidget* screen)
    {
        QStringList values;
        // Tests index this list, so the tile order matters: deliveries, without courier, sales,
        // fees, courier costs, net result, average per delivery.
        for (auto* label : screen->findChildren<QWidget*>(QStringLiteral("courier-metric-value")))
            values.append(label->property("text").toString());
        return values;
    }
    QString snackbarText()
    {
        auto* bar = SnackbarHost::find(&host);
        return bar && bar->isShowing() ? bar->message() : QString();
    }
};

// "7 dias" is seven calendar dates, also across the start of daylight saving time.
TEST_F(CourierReportScreenTest, PresetsCoverCalendarDays)
{
    // In this zone clocks went forward on 4 November 2018, when the day began at 01:00. Taking 6
    // times 24 hours from midnight of the 7th would land on 31 October at 23:00, one date too
    // early.
    const mesavo::test::ScopedTimeZone zone("America/Sao_Paulo");
    clock.clock().setNow(LocalDateTime::fromParts(2018, 11, 7, 15));
    auto* screen = make();
    const struct {
        const char* chip;
        RangePreset preset;
        // Both ends count: the 7th minus 6 days is the 1st, and minus 29 days is 9 October. The
        // end is the last second of today, not the current 15:00.
        LocalDateTime start;
    } cases[] = {{"courier-chip-sevenDays", RangePreset::sevenDays, LocalDateTime::fromParts(2018, 11, 1)},
                 {"courier-chip-thirtyDays", RangePreset::thirtyDays, LocalDateTime::fromParts(2018, 10, 9)},
                 {"courier-chip-today", RangePreset::today, LocalDateTime::fromParts(2018, 11, 7)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        press(screen, QString::fromLatin1(c.chip));
        EXPECT_EQ(screen->preset(), c.preset);
        EXPECT_EQ(screen->period().start, c.start);
        EXPECT_EQ(screen->period().end, LocalDateTime::fromParts(2018, 11, 7, 23, 59, 59));
        EXPECT_TRUE(screen->findChild<QPushButton*>(QString::fromLatin1(c.chip))->property("chosen").toBool());
    }
}

TEST_F(CourierReportScreenTest, TheCourierFilterNarrowsTheFiguresAndAPresetClearsIt)
{
    delivery(QStringLiteral("D1"), QStringLiteral("Ana"), 8, 5);
    delivery(QStringLiteral("D2"), QStringLiteral("Ana"), 6, 4);
    // No courier: this order counts in the deliveries and in the second tile, and adds its 7 to
    // the fees, 8 + 6 + 7 = 21.
    delivery(QStringLiteral("D3"), std::nullopt, 7, 0);
    auto* screen = make();
    const auto money = AppCurrency::formatOf(state);
    const auto full = screen->fullReport();
    ASSERT_EQ(full.entries.size(), 3);
    EXPECT_EQ(tiles(screen).mid(0, 2), (QStringList{QStringLiteral("3"), QStringLiteral("1")}));
    EXPECT_EQ(tiles(screen).value(3), money.format(21));
    auto* box = screen->findChild<QComboBox*>(QStringLiteral("courier-filter"));
    ASSERT_NE(box, nullptr);
    const int none = box->findData(reports::DeliveryCourierReport::kWithoutCourierKey);
    box->setCurrentIndex(none);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test sends
    // it by hand.
    Q_EMIT box->activated(none);
    settle();
    EXPECT_EQ(screen->courierKey(), reports::DeliveryCourierReport::kWithoutCourierKey);
    // Without a courier: no ranking, and "Sem motoboy" equals "Entregas".
    EXPECT_EQ(tiles(screen).mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    auto* ranking = screen->findChild<QFrame*>(QStringLiteral("courier-ranking"));
    EXPECT_TRUE(ranking == nullptr || ranking->isHidden());
    // Every courier of the period stays in the list; an order closed elsewhere keeps the choice.
    box = screen->findChild<QComboBox*>(QStringLiteral("courier-filter"));
    // Three entries: the unfiltered one at index 0, the one courier, and the one for orders
    // without a courier.
    EXPECT_EQ(box->count(), 3);
    delivery(QStringLiteral("D4"), std::nullopt, 3, 0);
    settle();
    EXPECT_EQ(screen->courierKey(), reports::DeliveryCourierReport::kWithoutCourierKey);
    EXPECT_EQ(tiles(screen).value(0), QStringLiteral("2"));
    press(screen, QStringLiteral("courier-chip-sevenDays"));
    EXPECT_EQ(screen->courierKey(), std::nullopt);
    EXPECT_EQ(tiles(screen).value(0), QStringLiteral("4"));
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("courier-filter"))->currentIndex(), 0);
}

TEST_F(CourierReportScreenTest, CustomRangeTakesWholeDaysAndACancelKeepsEverything)
{
    auto* screen = make();
    press(screen, QStringLiteral("courier-chip-sevenDays"));
    const auto before = screen->period();
    // The cancel runs first, while seven days is still the chosen preset and before is the period
    // to compare with.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        press(screen, QStringLiteral("courier-chip-custom"));
        auto* dialog = visibleDialog<DateRangeDialog>();
        ASSERT_NE(dialog, nullptr);
        if (!confirm) {
            dialog->reject();
            settle();
            EXPECT_EQ(screen->preset(), RangePreset::sevenDays);
            EXPECT_EQ(screen->period(), before);
            continue;
        }
        dialog->clickDay(QDate(2026, 2, 10));
        // The second click on the same day closes the range there, giving one day from 00:00:00 to
        // 23:59:59.
        dialog->clickDay(QDate(2026, 2, 10));
        dialog->accept();
        settle();
        EXPECT_EQ(screen->preset(), RangePreset::custom);
        EXPECT_EQ(screen->period().start, LocalDateTime::fromParts(2026, 2, 10));
        EXPECT_EQ(screen->period().end, LocalDateTime::fromParts(2026, 2, 10, 23, 59, 59));
    }
}

TEST_F(CourierReportScreenTest, ShareCopiesFiveLinesOfTheShownReport)
{
    auto* screen = make();
    const auto money = AppCurrency::formatOf(state);
    press(screen, QStringLiteral("report-courier-share"));
    ASSERT_EQ(share->copied.size(), 1);
    EXPECT_EQ(share->copied.first().split(u'\n'),
              (QStringList{QStringLiteral("Entregas por motoboy"), QStringLiteral("Entregas: 0"),
                           QStringLiteral("Taxas cobradas: ") + money.format(0), QStringLiteral("Custos dos motoboys: ") + money.format(0),
                           QStringLiteral("Resultado líquido: ") + money.format(0)}));
    EXPECT_EQ(snackbarText(), l10n->uiTextoCopiado());
    delivery(QStringLiteral("D1"), QStringLiteral("Ana"), 8, 5);
    settle();
    press(screen, QStringLiteral("report-courier-share"));
    // Index 4 is the net result: fee 8 minus cost 5 is 3. The order was closed after the screen
    // opened, so the shared text has to follow the refreshed report.
    EXPECT_EQ(share->copied.last().split(u'\n').value(4), QStringLiteral("Resultado líquido: ") + money.format(3));
}

// The export's failure is shown instead of escaping, and every action is free again after it.
TEST_F(CourierReportScreenTest, ExportEndsWithTheActionsFree)
{
    const struct {
        std::optional<QString> failure;
        QString message;
    } cases[] = {{std::nullopt, QString()}, {QStringLiteral("sem espaço"), QStringLiteral("Erro ao exportar relatório: sem espaço")}};
    auto* screen = make();
    // Success comes first, since it expects no message and the bar of a failed export may still be
    // showing afterwards.
    for (const auto& c : cases) {
        exportCalls->failure = c.failure;
        mesavo::test::waitOrThrow(screen->exportPdf());
        EXPECT_FALSE(screen->isBusy());
        EXPECT_EQ(snackbarText(), c.message);
        for (const char* name : {"report-courier-print", "report-courier-export", "report-courier-share"})
            EXPECT_TRUE(screen->findChild<QToolButton*>(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // The failed call is recorded too, so two entries show that the second export was really
    // started.
    EXPECT_EQ(exportCalls->calls, (QStringList{QStringLiteral("courierPdf"), QStringLiteral("courierPdf")}));
}

// The report to the capture queue, read back; a refusal stays in the print log only.
TEST_F(CourierReportScreenTest, PrintsOnTheCaptureQueue)
{
    mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue});
    // A skip or fatal failure inside the helper ends only the helper, so the test has to return by
    // itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    delivery(QStringLiteral("D1"), QStringLiteral("Ana"), 8, 5);
    DatabaseService log(dataDir.filePath(QStringLiteral("log.db")));
    auto cups = std::make_shared<mesavo::test::RecordingCups>();
    // Has to be set before make() passes scope to the screen. The print log is a database file of
    // its own in the test's data directory.
    scope.services.printing = [this, cups, &log] { return PrintDependencies{&store, &log, cups, nullptr, false, nullptr}; };
    auto* screen = make();
    {
        // PRINTER selects the queue; the inner block ends this setting before the next one is
        // made.
        const mesavo::test::ScopedEnv printer("PRINTER", mesavo::test::kRejectQueue);
        mesavo::test::waitOrThrow(screen->print());
        EXPECT_EQ(snackbarText(), QString());
        EXPECT_FALSE(screen->isBusy());
    }
    const mesavo::test::ScopedEnv printer("PRINTER", mesavo::test::kCaptureQueue);
    mesavo::test::waitOrThrow(screen->print());
    const auto captured = mesavo::test::waitForCapture(cups->jobsOn(mesavo::test::kCaptureQueue).value(0));
    ASSERT_FALSE(captured.isEmpty());
    const auto text = mesavo::test::readPdfFile(captured).text;
    EXPECT_TRUE(text.contains(QStringLiteral("Ana"))) << text.toStdString();
}

// Another delivery of a courier already listed: the tiles keep their widgets and show the new figures.
TEST_F(CourierReportScreenTest, ARefreshSetsNewFiguresInTheSameTiles)
{
    delivery(QStringLiteral("D1"), QStringLiteral("Ana"), 8, 5);
    auto* screen = make();
    const auto metrics = screen->findChildren<QWidget*>(QStringLiteral("courier-metric"));
    ASSERT_EQ(metrics.size(), 7);
    auto* box = screen->findChild<QComboBox*>(QStringLiteral("courier-filter"));
    delivery(QStringLiteral("D2"), QStringLiteral("Ana"), 6, 4);
    settle();
    const auto money = AppCurrency::formatOf(state);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("courier-metric")), metrics);
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("courier-filter")), box);
    // Two burgers at 25 plus fees 8 + 6 give 64; costs 5 + 4 are 9, 14 - 9 leaves 5, and 64 / 2 is
    // 32.
    EXPECT_EQ(tiles(screen), (QStringList{QStringLiteral("2"), QStringLiteral("0"), money.format(64), money.format(14), money.format(9),
                                          money.format(5), money.format(32)}));
}

} // namespace
} // namespace mesavo::ui::test
