/*
 * Puts one cash scene on the display for half a minute and makes no assertion about it. The test
 * applies the desktop theme, fills the fixture's state with a small trading day unless the empty
 * page is wanted, and builds the register page in a host window. The named scene then opens its
 * dialog or page on top as a detached task, while the test itself goes on to a wait that keeps the
 * event loop running.
 */
#include "cash_fixture.h"

#include "cash/cash_movement_dialog.h"
#include "cash/cash_register_screen.h"
#include "cash/cash_reminder_settings_card.h"
#include "cash/cash_session_detail_screen.h"
#include "cash/close_cash_sheet.h"
#include "cash/open_cash_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace mesavo::ui::test {
namespace {

// Writes a real one-page PDF, so that the preview scene has a page to draw; export and share act
// as if dismissed.
class LookDocuments final : public CashDocumentsPort {
public:
    QCoro::Task<QByteArray> closingReportPdf(PdfCashReportInput) override
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(18);
        painter.setFont(font);
        painter.drawText(QPointF(300, 600), QStringLiteral("Relatorio de fechamento de caixa"));
        // Ends the document before co_return takes the bytes. The painter and writer would
        // otherwise finish it when they go out of scope, too late for the returned copy.
        painter.end();
        co_return bytes;
    }
    QCoro::Task<DocumentOutcome> exportSessionsPdf(QWidget*, QList<std::shared_ptr<CashSession>>, QList<GenericOrderPtr>,
                                                   OrderItemsById) override
    {
        co_return DocumentOutcome::dismissed;
    }
    QCoro::Task<DocumentOutcome> sharePdf(QWidget*, QByteArray, QString) override { co_return DocumentOutcome::dismissed; }
};

// Shows one scene on a real display for a while, to be looked at (MESAVO_CASH_LOOK names it: page, page-empty,
// open, close, movement, detail, preview, settings; MESAVO_CASH_LOOK_WIDTH sizes the page). Skipped otherwise.
class CashScreensLook : public CashFixture {};

TEST_F(CashScreensLook, Scene)
{
    const QString scene = qEnvironmentVariable("MESAVO_CASH_LOOK");
    if (scene.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    // A value that is set but is not a number reads as 0, not as 1400.
    const int width = qEnvironmentVariableIsSet("MESAVO_CASH_LOOK_WIDTH") ? qEnvironmentVariableIntValue("MESAVO_CASH_LOOK_WIDTH") : 1400;
    QWidget host;
    host.resize(width, 940);
    host.move(10, 10);
    scope.services.cashDocuments = std::make_shared<LookDocuments>();
    if (scene != QLatin1String("page-empty")) {
        // Each step takes its time from the clock, so the day is built in sequence: opened at 9:00
        // with 150, then 40 in and 25 out, which makes 165 before any sale.
        clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 9, 0));
        const auto session = mesavo::test::waitOrThrow(state.openCashSession(std::nullopt, 150, QStringLiteral("Troco")));
        mesavo::test::waitOrThrow(state.addCashMovement(session->id, QStringLiteral("Moedas"), CashMovementType::supply, 40));
        mesavo::test::waitOrThrow(state.addCashMovement(session->id, QStringLiteral("Fornecedor de gelo"),
                                                        CashMovementType::withdrawal, 25));
        clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 11, 0));
        settleOrder(makeOrder(QStringLiteral("12"), QStringLiteral("burger"), 2), 50);
        settleOrder(makeOrder(QStringLiteral("4"), QStringLiteral("soda"), 3), 18, QStringLiteral("Pix"));
        // Left unsettled, so the session has an open order beside the two paid ones.
        makeOrder(QStringLiteral("7"), QStringLiteral("burger"), 1);
        // The page is drawn as of 14:35, five hours and 35 minutes after the opening.
        clock.clock().setNow(LocalDateTime::fromParts(2026, 3, 7, 14, 35));
    }
    auto* screen = new CashRegisterScreen(state, *l10n, scope.services, &host);
    screen->resize(width, 940);
    host.show();
    settle();
    // The tasks are detached because a dialog may stay open for as long as someone looks at it,
    // and awaiting it would keep the test from the wait below. A name that no branch knows, "page"
    // among them, leaves the plain register page.
    if (scene == QLatin1String("open"))
        startDetached(screen->showOpenCashDialog(), "look");
    else if (scene == QLatin1String("close") || scene == QLatin1String("preview")) {
        startDetached(screen->showCloseCashDialog(), "look");
        if (scene == QLatin1String("preview")) {
            // Gives the close sheet time to appear and load before it is looked up. If it is not
            // there, the preview is left out.
            QTest::qWait(600);
            if (auto* sheet = host.findChild<CloseCashSheet*>())
                startDetached(sheet->previewPdf(), "look");
        }
    } else if (scene == QLatin1String("movement"))
        startDetached(screen->showMovementDialog(CashMovementType::withdrawal), "look");
    else if (scene == QLatin1String("detail"))
        startDetached(screen->showSessionDetail(state.currentCashSession()), "look");
    else if (scene == QLatin1String("settings")) {
        screen->hide();
        auto* card = new CashReminderSettingsCard(true, state, *l10n,
                                                  std::make_shared<CashReminderService>(store), &host);
        card->setGeometry(40, 40, 520, 320);
        card->show();
    }
    // qWait keeps handling events, so the window paints and answers clicks until the time is up.
    QTest::qWait(30000);
}

} // namespace
} // namespace mesavo::ui::test
