/*
 * Runs failed print jobs through a whole desktop shell and checks what the operator is told and
 * what a reprint sends to the printer. A test builds a PrintJobFailure by hand and emits it on the
 * follower that the fixture placed in the shell's print services, so no real print queue takes
 * part. The outcome is read back from the snackbar, the recorded toasts, the documents the fake
 * printers took and the rows in the print log. The shell has to exist before a failure is
 * announced, because a signal reaches only those already connected to it.
 */
#include "shell/desktop_print_failures.h"

#include "core/printing/fake_printing.h"
#include "core/printing/pdf_text.h"
#include "core/state/orders/order_engine_fixture.h"
#include "kit/snackbar.h"
#include "notifications/windows_notification.h"
#include "shell/desktop_shell.h"
#include "shell_fixture.h"

#include <QPushButton>

namespace mesavo::ui::test {
namespace {

// Records the desktop notifications instead of sending them to the plug-in.
class RecordingToasts : public notifications::WindowsNotificationPlatform {
public:
    QCoro::Task<void> showPluginTemplate(notifications::NotificationMessage message, std::optional<QString>) override
    {
        shown.append(message);
        co_return;
    }
    QCoro::Task<void> removeNotification(QString, QString, QString) override { co_return; }
    QCoro::Task<void> registerAumid(QString, QString) override { co_return; }
    QList<notifications::NotificationMessage> shown;
};

class DesktopPrintFailuresTest : public ShellFixture {
protected:
    DesktopPrintFailuresTest()
    {
        // Set through a static function, so the recorder would stay in place for later tests if
        // the destructor did not take it out again.
        notifications::WindowsNotificationPlatform::setInstance(toasts);
        // The shell gets the same fake printers, follower and log that the tests hold, which is
        // how a test can both cause a failure and see the reprint.
        scope.services.printing = [this] { return PrintDependencies{&store, &log, printers, nullptr, false, follower}; };
        mesavo::test::seedEngineStore(store); // the catalog and an open cash session
        // The store has to be seeded before the state loads from it: the order below needs the
        // open cash session and the "burger" product.
        QCoro::waitFor(state.initialize());
        OrdersStateFacade::CreateOrderArgs args;
        args.type = GenericOrderType::mesa;
        args.label = QStringLiteral("5");
        order = state.createGenericOrderFromGarcom(args);
        OrdersStateFacade::AddItemArgs burger;
        burger.orderId = order->id;
        burger.productId = QStringLiteral("burger");
        QCoro::waitFor(state.addItemToGenericOrderFromGarcom(burger));
    }
    ~DesktopPrintFailuresTest() override { notifications::WindowsNotificationPlatform::setInstance(nullptr); }

    std::unique_ptr<DesktopShell> makeShell()
    {
        auto shell = std::make_unique<DesktopShell>(scope, []() -> QCoro::Task<> { co_return; });
        shell->resize(1440, 900);
        shell->show();
        settle();
        return shell;
    }

    // Fills in what a failed job carries about the fixture's order. A sector name is set only when
    // a sector id is given, and the wording of the failure follows the kind: a production ticket
    // names the kitchen, anything else reads as a receipt until the test changes it.
    PrintJobFailure failure(PrintJobSubject::Kind kind, int jobId, QString sectorId = {})
    {
        PrintJobFailure f;
        f.job.printerId = QStringLiteral("mesavo-dead");
        f.job.jobId = jobId;
        f.job.subject.kind = kind;
        f.job.subject.orderId = order->id;
        f.job.subject.orderTitle = QStringLiteral("Pedido #001 (Mesa 5)");
        f.job.subject.sectorId = sectorId;
        f.job.subject.sectorName = sectorId.isEmpty() ? QString() : QStringLiteral("Cozinha");
        f.job.failureMessage = kind == PrintJobSubject::Kind::productionTicket ? QStringLiteral("Falha ao imprimir via de Cozinha.")
                                                                               : QStringLiteral("Falha ao imprimir cupom detalhado.");
        f.reason = QStringLiteral("The printer may not exist or is unavailable at this time.");
        f.stillQueued = true;
        // Comes last because the text is made from the job and the reason set above; the final
        // argument matches stillQueued.
        f.message = PrintJobFollower::failureText(f.job, f.reason, true);
        return f;
    }

    // Emits the follower's own signal in place of a real job failing, then lets the shell react
    // before the caller looks at it.
    void announce(const PrintJobFailure& f)
    {
        Q_EMIT follower->jobFailed(f);
        settle();
    }

    // Expects the notice to be up with its action visible, and returns once at least one document
    // was sent. sent() is not emptied here, so the wait means something only for the first reprint
    // of a test, and a test expecting several documents has to wait for the rest itself. A failed
    // ASSERT leaves this helper only, not the calling test.
    void pressReprint(QWidget* shell)
    {
        auto* action = SnackbarHost::find(shell)->findChild<QPushButton*>(QStringLiteral("snackbar-action"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isVisible());
        EXPECT_EQ(action->text(), QStringLiteral("Reimprimir"));
        QTest::mouseClick(action, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !printers->sent().isEmpty(); }, 5000));
        settle();
    }

    DatabaseService log{dataDir.filePath(QStringLiteral("mesavo.db"))};
    std::shared_ptr<mesavo::test::FakePrinterPlatform> printers = std::make_shared<mesavo::test::FakePrinterPlatform>();
    std::shared_ptr<PrintJobFollower> follower = std::make_shared<PrintJobFollower>();
    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    GenericOrderPtr order;
};

TEST_F(DesktopPrintFailuresTest, AFailedReceiptIsShownAndReprintedFromTheNotice)
{
    auto shell = makeShell();
    const PrintJobFailure f = failure(PrintJobSubject::Kind::detailedReceipt, 41);
    announce(f);
    auto* snackbar = SnackbarHost::find(shell.get());
    EXPECT_EQ(snackbar->message(), f.message);
    EXPECT_EQ(snackbar->durationMs(), DesktopPrintFailures::kNoticeMs);
    EXPECT_TRUE(toasts->shown.isEmpty()); // the window is in front

    pressReprint(shell.get());
    ASSERT_EQ(printers->sent().size(), 1);
    // The failure holds the order's id and title but none of its items, so finding the burger
    // shows that the receipt was built from the order itself.
    const QString text = mesavo::test::readPdf(printers->sent().first().pdf).text;
    EXPECT_TRUE(text.contains(QStringLiteral("X-Burger"))) << text.toStdString();
    // The row is written once the queue has answered, before the result is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackbar->message() == QStringLiteral("Impressão enviada."); }, 5000))
        << snackbar->message().toStdString();
    const auto rows = log.listarLogsFiltrado();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].tipo, QStringLiteral("pedido_detalhado"));
    EXPECT_EQ(rows[0].referencia, order->id);
}

TEST_F(DesktopPrintFailuresTest, AFailedKitchenTicketInTheBackgroundAlsoNotifiesTheDesktopAndReprintsAsAReprint)
{
    auto shell = makeShell();
    window.visible = false; // hidden to the tray
    const PrintJobFailure f = failure(PrintJobSubject::Kind::productionTicket, 42, QStringLiteral("kitchen"));
    announce(f);
    // The toast is an addition: the snackbar checked below carries the same text for when the
    // window is opened again.
    ASSERT_EQ(toasts->shown.size(), 1);
    EXPECT_EQ(toasts->shown[0].title, QStringLiteral("Impressão não saiu"));
    EXPECT_EQ(toasts->shown[0].body, f.message);
    // The tag ends in the job id, 42 here.
    EXPECT_EQ(toasts->shown[0].tag, QStringLiteral("print_failure_42"));
    EXPECT_EQ(SnackbarHost::find(shell.get())->message(), f.message);

    pressReprint(shell.get());
    ASSERT_EQ(printers->sent().size(), 1);
    const QString text = mesavo::test::readPdf(printers->sent().first().pdf).text;
    EXPECT_TRUE(text.contains(QStringLiteral("VIA COZINHA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("REIMPRESSÃO")));
    EXPECT_TRUE(text.contains(QStringLiteral("X-Burger")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SnackbarHost::find(shell.get())->message() == QStringLiteral("Impressão enviada."); }, 5000));
    const auto rows = log.listarLogsFiltrado();
    ASSERT_EQ(rows.size(), 1);
    // A ticket's log type ends in the sector id, "kitchen", where the receipt above is logged
    // without one.
    EXPECT_EQ(rows[0].tipo, QStringLiteral("pedido_producao_kitchen"));
    EXPECT_EQ(toasts->shown.size(), 1); // told once
}

TEST_F(DesktopPrintFailuresTest, FailuresWhileTheNoticeShowsJoinItAndReprintTogether)
{
    auto shell = makeShell();
    PrintJobFailure other = failure(PrintJobSubject::Kind::other, 50);
    other.job.type = QStringLiteral("relatorio_caixa");
    other.job.failureMessage = QStringLiteral("Falha ao imprimir relatorio de caixa.");
    // Without a subject the job points to no order, which leaves nothing to reprint.
    other.job.subject = {};
    // The text made by failure() still speaks of a receipt, so it is built again from the changed
    // job.
    other.message = PrintJobFollower::failureText(other.job, other.reason, true);
    announce(other);
    auto* snackbar = SnackbarHost::find(shell.get());
    auto* action = snackbar->findChild<QPushButton*>(QStringLiteral("snackbar-action"));
    EXPECT_FALSE(action->isVisible()); // nothing the operator could reprint from here

    announce(failure(PrintJobSubject::Kind::detailedReceipt, 51));
    // The notice now stands for jobs 50, 51 and 52. Two of them belong to an order, so the action
    // that was hidden for the report alone has to appear for pressReprint.
    announce(failure(PrintJobSubject::Kind::productionTicket, 52, QStringLiteral("kitchen")));
    // The log row keeps its stored words; the notice reads the catalogue's.
    EXPECT_TRUE(snackbar->message().startsWith(QStringLiteral("3 impressões não saíram:\n• Falha ao imprimir relatório de caixa.")))
        << snackbar->message().toStdString();
    pressReprint(shell.get());
    // pressReprint returns after the first document. Two are expected for three failures: the
    // receipt and the kitchen ticket, but not the report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printers->sent().size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackbar->message() == QStringLiteral("Impressão enviada."); }, 5000));

    // A failure after the notice has gone starts a notice of its own.
    snackbar->hideCurrent();
    // The full text has to equal this one failure's message; a list still holding the earlier
    // three would start with a count instead.
    const PrintJobFailure later = failure(PrintJobSubject::Kind::detailedReceipt, 53);
    announce(later);
    EXPECT_EQ(snackbar->message(), later.message);
}

TEST_F(DesktopPrintFailuresTest, AReprintThatFailsSaysSo)
{
    auto shell = makeShell();
    // Refused before the button is pressed, so the reprint itself meets the failure. pressReprint
    // still waits for a document in sent(), so the attempt has to be recorded there even though it
    // is refused.
    printers->refuse(QStringLiteral("front"));
    announce(failure(PrintJobSubject::Kind::detailedReceipt, 60));
    pressReprint(shell.get());
    auto* snackbar = SnackbarHost::find(shell.get());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return snackbar->message() == QStringLiteral("Falha ao imprimir. Verifique a impressora."); }, 5000))
        << snackbar->message().toStdString();
}

} // namespace
} // namespace mesavo::ui::test
