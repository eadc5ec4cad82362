/*
 * Drives a real DiagnosticsScreen whose dependencies are lambdas that read the fixture's own
 * fields, so a test steers the next check run, remote lookup or print by assigning a field. A test
 * fills results, calls open(), which returns once the first run has ended, then finds widgets by
 * object name and compares their text, order or absence. The counters runs and remoteLookups tell
 * how often the screen asked, and the gate holds a coroutine until the test releases it, which is
 * how overlapping runs and a closed screen are staged. The last fixture swaps in CUPS-backed
 * printers and reads the printed job back from a capture queue.
 */
#include "setup_test_support.h"

#include "core/printing/cups_queues.h"
#include "kit/page_navigator.h"
#include "printing/database_service.h"
#include "settings/config_screen.h"
#include "setup/diagnostics_screen.h"
#include "state/signal_wait.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using S = DiagnosticStatus;
using R = DiagnosticRelevance;
using mesavo::test::setupDiagResult;

// Only the capture queue, so the test page cannot go to another printer.
class DiagCaptureOnlyCups : public mesavo::test::RecordingCups {
public:
    QList<SystemPrinter> printers() override
    {
        // The base class is asked again on each call. When the capture queue is not in its list
        // the result is empty, which looks the same as having no printer.
        QList<SystemPrinter> only;
        for (const SystemPrinter& p : RecordingCups::printers())
            if (p.id == mesavo::test::kCaptureQueue)
                only.append(p);
        return only;
    }
};

// No printer installed at all.
class DiagNoPrinters : public mesavo::test::RecordingCups {
public:
    QList<SystemPrinter> printers() override { return {}; }
};

// Owns the screen and everything its lambdas touch. The screen is a child of root but is deleted
// by hand, in the destructor or inside a test, because the moment it disappears matters to the
// coroutines still running.
class DiagnosticsScreenTest : public ShellFixture {
protected:
    DiagnosticsScreenTest() : log(dataDir.filePath(QStringLiteral("print_log.sqlite")))
    {
        animations::setEnabled(false);
        // The snackbar host hangs on root and not on the screen, so snack() can still be asked
        // after a test has deleted the screen.
        SnackbarHost::install(&root);
        root.resize(1000, 800);
        PageNavigator::markWorkArea(&root);
    }
    ~DiagnosticsScreenTest() override
    {
        // Must happen here and not be left to root: members are destroyed in reverse order, so the
        // gate, results and the counters would be gone before root deleted its child. settle()
        // then runs while the fields that the lambdas reach through this are still alive.
        delete screen;
        settle();
        animations::setEnabled(true);
    }

    DiagnosticsScreenDeps deps()
    {
        // Each lambda captures this and reads the fields when it is called, not when deps() runs.
        // That is why a test may change the fields after open() and have the open screen follow.
        DiagnosticsScreenDeps d;
        d.runChecks = [this]() -> QCoro::Task<QList<DiagnosticResult>> {
            ++runs;
            // The run keeps its own number from before any suspension. If run 2 waits at the gate
            // while run 3 starts, runs is 3 but mine is still 2, so the held run later returns
            // answers[2].
            const int mine = runs;
            // Nothing: the fixture went while the run was held.
            if (holdRuns && !co_await awaitSignal(&gate, &mesavo::test::SetupGate::released))
                throw WaitAbandoned{};
            // Read after the gate, unlike holdRuns: a held run fails or succeeds by the value
            // failRuns has when it resumes.
            if (failRuns)
                throw std::runtime_error("store closed");
            // A run without an entry of its own in answers falls back to results, so most tests
            // set results alone.
            co_return answers.value(mine, results);
        };
        d.remoteBackup = [this]() -> QCoro::Task<backup::RemoteBackupState> {
            // Counted before the wait, so a test can see that the lookup has started while it is
            // still held.
            ++remoteLookups;
            if (holdRemote && !co_await awaitSignal(&gate, &mesavo::test::SetupGate::released))
                throw WaitAbandoned{};
            backup::RemoteBackupState state;
            state.exists = remoteExists;
            state.configured = remoteConfigured;
            co_return state;
        };
        // Built from the current value of printers on each call, so replacing that pointer changes
        // what the next print gets.
        d.printing = [this] { return PrintDependencies{&store, &log, printers, nullptr, false, nullptr}; };
        return d;
    }

    void open()
    {
        // Set results, failRuns and the other fields before this point, since the first run may
        // read them as soon as the screen exists.
        screen = new DiagnosticsScreen(scope, deps(), &root);
        screen->resize(1000, 800);
        root.show();
        screen->show();
        // Both halves are needed: loading() alone could be false before the first run has begun.
        // The wait also relies on runs being 0 beforehand, so a test that opens the screen again
        // has to reset it.
        ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return runs > 0 && !screen->loading(); }));
        settle();
    }
    template <typename T = QWidget>
    T* part(const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    QString text(const QString& name) const
    {
        auto* label = part<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The result cards in screen order.
    QStringList cardIds() const
    {
        // isVisibleTo(screen) leaves out cards that are hidden inside the screen but still counts
        // those scrolled out of view.
        QList<QWidget*> cards;
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->objectName().startsWith(QLatin1String("diagnostics-card-")) && w->isVisibleTo(screen))
                cards.append(w);
        // findChildren() follows the object tree, which need not match the layout, so the order is
        // taken from each card's y position in screen coordinates.
        std::sort(cards.begin(), cards.end(), [&](QWidget* a, QWidget* b) {
            return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y();
        });
        QStringList ids;
        // 17 is the length of "diagnostics-card-", so "diagnostics-card-printer" becomes
        // "printer".
        for (QWidget* w : cards)
            ids.append(w->objectName().mid(17));
        return ids;
    }
    SnackbarHost* snack() { return SnackbarHost::find(&root); }

    QWidget root;
    DatabaseService log;
    // Null until a test sets it; only the printing test does.
    std::shared_ptr<PrinterPlatform> printers;
    DiagnosticsScreen* screen = nullptr;
    mesavo::test::SetupGate gate;
    QList<DiagnosticResult> results;
    // Answers for particular runs, keyed by run number, where the run started by open() is 1.
    QHash<int, QList<DiagnosticResult>> answers;
    bool holdRuns = false;
    bool failRuns = false;
    bool holdRemote = false;
    bool remoteExists = true;
    bool remoteConfigured = true;
    int runs = 0;
    int remoteLookups = 0;
};

TEST_F(DiagnosticsScreenTest, SplitsOrdersAndCountsTheResults)
{
    struct Case {
        const char* name;
        QList<DiagnosticResult> results;
        QStringList order;
        QString attentionChip, warningsChip, errorsChip;
        int attention, informational;
        bool allClear;
    };
    // In the mixed case the blocking error moves ahead of the warning listed before it, while the
    // two warnings keep their given order. Two warnings and one error make 3 for attention, and
    // the optional check with unknown status is the 1 informational result. In the second case
    // nothing needs attention, so all three stay in the given order and the all-clear part
    // appears.
    const Case cases[] = {
        {"mixed",
         {setupDiagResult("printer", S::warning, R::actionable), setupDiagResult("waiter_network", S::error, R::blocking, "local_network"),
          setupDiagResult("last_backup", S::warning, R::actionable), setupDiagResult("permissions", S::unknown, R::optional, "system")},
         {"waiter_network", "printer", "last_backup", "permissions"},
         "3 Precisa de atenção",
         "2 alertas",
         "1 Precisa corrigir",
         3,
         1,
         false},
        {"all optional",
         {setupDiagResult("printer", S::ok, R::optional), setupDiagResult("permissions", S::unknown, R::optional, "system"),
          setupDiagResult("waiter_network", S::ok, R::info, "local_network")},
         {"printer", "permissions", "waiter_network"},
         "0 Precisa de atenção",
         "0 alertas",
         "0 Precisa corrigir",
         0,
         3,
         true},
    };
    for (const Case& c : cases) {
        results = c.results;
        // open() waits for runs > 0, so the count of the previous case has to be cleared or that
        // half of the wait would hold at once. On the first pass screen is null and the delete
        // does nothing.
        runs = 0;
        delete screen;
        open();
        EXPECT_EQ(cardIds(), c.order) << c.name;
        EXPECT_EQ(text("diagnostics-chip-attention-text"), c.attentionChip) << c.name;
        EXPECT_EQ(text("diagnostics-chip-warnings-text"), c.warningsChip) << c.name;
        EXPECT_EQ(text("diagnostics-chip-errors-text"), c.errorsChip) << c.name;
        EXPECT_EQ(text("diagnostics-attention-count"), QString::number(c.attention)) << c.name;
        EXPECT_EQ(text("diagnostics-info-count"), QString::number(c.informational)) << c.name;
        EXPECT_EQ(part("diagnostics-all-clear") != nullptr, c.allClear) << c.name;
        EXPECT_TRUE(text("diagnostics-last-run").startsWith("Atualizado em ")) << c.name;
    }
}

TEST_F(DiagnosticsScreenTest, CardsShowTheirButtonsAndDetailsOnlyWhenThereAreAny)
{
    results = {setupDiagResult("printer", S::warning, R::actionable, "operations", "printer", true, QStringLiteral("Testar impressora"),
                               QStringLiteral("Envie um teste | Largura 30")),
               setupDiagResult("cloud", S::warning, R::actionable, "operations", std::nullopt, true),
               setupDiagResult("nosection", S::error, R::blocking, QString(), std::nullopt, true),
               setupDiagResult("plain", S::ok, R::info, QString())};
    open();
    EXPECT_EQ(part<QPushButton>("diagnostics-action-printer")->text(), "Testar impressora");
    EXPECT_EQ(part<QPushButton>("diagnostics-open-printer")->text(), l10n->openSection());
    EXPECT_EQ(text("diagnostics-details-printer"), "Envie um teste | Largura 30");
    // Actionable without a label reads "Atualizar".
    EXPECT_EQ(part<QPushButton>("diagnostics-action-cloud")->text(), "Atualizar");
    EXPECT_EQ(part("diagnostics-details-cloud"), nullptr);
    EXPECT_EQ(part("diagnostics-open-nosection"), nullptr);
    EXPECT_NE(part("diagnostics-action-nosection"), nullptr);
    EXPECT_EQ(part("diagnostics-open-plain"), nullptr);
    EXPECT_EQ(part("diagnostics-action-plain"), nullptr);
    EXPECT_EQ(text("diagnostics-message-plain"), "Mensagem plain");
    EXPECT_EQ(text("diagnostics-status-nosection"), "Precisa corrigir");
    EXPECT_EQ(text("diagnostics-status-plain"), "Tudo certo");
}

// A failed run shows the error view with a retry instead of spinning; the retry shows the lists.
TEST_F(DiagnosticsScreenTest, AFailedRunShowsTheErrorViewAndRetries)
{
    // Set before open(), so that run 1 is the one that throws. open() still returns, because a
    // failed run has to end loading as well.
    failRuns = true;
    results = {setupDiagResult("printer", S::ok, R::info)};
    open();
    EXPECT_TRUE(screen->failed());
    ASSERT_NE(part("diagnostics-error"), nullptr);
    EXPECT_EQ(text("diagnostics-error-text"), l10n->uiErroCarregarDetalhes());
    EXPECT_TRUE(screen->refreshButton()->isEnabled());
    failRuns = false;
    part<QPushButton>("diagnostics-retry")->click();
    // Run 1 failed, so runs == 2 shows that the retry button really started a new run.
    ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return runs == 2 && !screen->loading(); }));
    settle();
    EXPECT_FALSE(screen->failed());
    EXPECT_EQ(cardIds(), QStringList({"printer"}));
}

// Only the newest run's answer is applied: an older run that ends later is dropped.
TEST_F(DiagnosticsScreenTest, AnOlderRunEndingLaterNeverOverwritesTheNewest)
{
    open();
    // open() was run 1, so 2 is the older of the two overlapping runs and 3 the newest.
    answers[2] = {setupDiagResult("old", S::error, R::blocking)};
    answers[3] = {setupDiagResult("new", S::ok, R::info)};
    // Run 2 stops at the gate. It tests holdRuns when it starts, so clearing the flag below lets
    // run 3 pass without freeing run 2.
    holdRuns = true;
    screen->runChecks();
    EXPECT_TRUE(screen->loading());
    EXPECT_FALSE(screen->refreshButton()->isEnabled());
    holdRuns = false;
    screen->runChecks();
    ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return !screen->loading(); }));
    settle();
    EXPECT_EQ(cardIds(), QStringList({"new"}));
    // Run 2 ends only now, with "old" as its answer, and the list must not change.
    gate.release();
    settle();
    EXPECT_EQ(cardIds(), QStringList({"new"}));
}

// A server started or stopped on another page while the screen is open: the checks run again, so the waiters'
// network card never says "off" beside a running server.
TEST_F(DiagnosticsScreenTest, TheHostStartingOrStoppingRunsTheChecksAgain)
{
    results = {setupDiagResult("waiter_network", S::ok, R::optional)};
    open();
    const int before = runs;
    // Stands in for the change made on another page: only the signal is sent, and the screen has
    // to react by itself.
    Q_EMIT fakes.lan->events().statusChanged();
    ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return runs == before + 1 && !screen->loading(); }));
}

TEST_F(DiagnosticsScreenTest, RemoteLookupTellsItsOutcomeAndRunsAgain)
{
    results = {setupDiagResult("last_backup", S::warning, R::actionable, "operations", "backup", true, QStringLiteral("Verificar remoto"))};
    const struct {
        bool exists;
        bool configured;
        const char* message;
    } cases[] = {{true, true, "Backup remoto encontrado."},
                 {false, true, "Nenhum backup remoto encontrado."},
                 // No drive client in this installation: said so, and not "nothing found".
                 {false, false, "O backup na nuvem não está configurado nesta instalação. Use o backup local ou a pasta sincronizada."}};
    open();
    for (const auto& c : cases) {
        // The screen stays open across the cases, since the lookup reads these two fields when the
        // button is pressed.
        remoteExists = c.exists;
        remoteConfigured = c.configured;
        const int before = runs;
        part<QPushButton>("diagnostics-action-last_backup")->click();
        // The text is compared too, because the message of the previous case may still be showing
        // and isShowing() alone would be satisfied by it.
        ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return snack()->isShowing() && snack()->message() == QString::fromUtf8(c.message); })) << c.message;
        ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return runs == before + 1 && !screen->loading(); }));
        settle();
    }
    // One lookup for each press: running the checks again does not look at the remote backup by
    // itself.
    EXPECT_EQ(remoteLookups, 3);
}

// Leaving the screen while the lookup runs shows nothing and starts no run.
TEST_F(DiagnosticsScreenTest, LeavingDuringAnActionShowsNothing)
{
    results = {setupDiagResult("last_backup", S::warning, R::actionable, "operations", "backup", true)};
    open();
    holdRemote = true;
    part<QPushButton>("diagnostics-action-last_backup")->click();
    // Makes sure the lookup is suspended at the gate before the screen is deleted; otherwise the
    // test could delete it before the action had begun.
    ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return remoteLookups == 1; }));
    const int before = runs;
    delete screen;
    // Cleared because the fixture's destructor deletes screen again, which is harmless only for a
    // null pointer.
    screen = nullptr;
    gate.release();
    settle();
    // Something that must not happen gives no condition to wait for, so late events get a short
    // fixed time to show up.
    QTest::qWait(50);
    EXPECT_EQ(runs, before);
    EXPECT_FALSE(snack()->isShowing());
}

TEST_F(DiagnosticsScreenTest, OpenSectionPushesTheHubOnTheChecksSection)
{
    results = {setupDiagResult("printer", S::warning, R::actionable, "operations", "printer", true)};
    // The title of the pushed page is built from the title of the check, giving "Configurar
    // Impressora" below.
    results.first().check.title = QStringLiteral("Impressora");
    open();
    part<QPushButton>("diagnostics-open-printer")->click();
    settle();
    PageNavigator* navigator = PageNavigator::find(screen);
    ASSERT_NE(navigator, nullptr);
    ASSERT_GE(navigator->depth(), 1);
    QWidget* page = navigator->findChildren<QWidget*>(QStringLiteral("page-navigator-page")).first();
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page-navigator-title"))->text(), "Configurar Impressora");
    auto* hub = page->findChild<ConfigScreen*>(QStringLiteral("diagnostics-section-hub"));
    ASSERT_NE(hub, nullptr);
    // The hub is pushed in its non-desktop mode and must not start a diagnostics run of its own.
    EXPECT_FALSE(hub->desktopMode());
    EXPECT_EQ(hub->diagnosticsRuns(), 0);
}

class DiagnosticsScreenCupsTest : public DiagnosticsScreenTest {
protected:
    void SetUp() override { mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue}); }
};

// "Testar impressora" prints the test page into the capture queue and says so, then runs again.
TEST_F(DiagnosticsScreenCupsTest, TestPrintGoesThroughThePrintSystem)
{
    // Ends the test before anything is printed if SetUp() skipped or failed.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Kept under its concrete type because jobsOn() is needed later, while printers holds the same
    // object through the platform interface.
    auto cups = std::make_shared<DiagCaptureOnlyCups>();
    printers = cups;
    results = {setupDiagResult("printer", S::warning, R::actionable, "operations", "printer", true, QStringLiteral("Testar impressora"))};
    open();
    const int before = runs;
    part<QPushButton>("diagnostics-action-printer")->click();
    // The job goes through the real print system, hence the limit of 30000 in place of the default
    // wait.
    ASSERT_TRUE(mesavo::test::setupWaitFor(
        [&] { return snack()->isShowing() && snack()->message() == l10n->printerTestSuccess(); }, 30000));
    ASSERT_TRUE(mesavo::test::setupWaitFor([&] { return runs == before + 1 && !screen->loading(); }));
    settle();
    const QList<int> jobs = cups->jobsOn(mesavo::test::kCaptureQueue);
    // Exactly one job, and a capture that is not empty, show that the page reached the queue and
    // was not merely reported as printed.
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_FALSE(mesavo::test::waitForCapture(jobs.first()).isEmpty());
    // Without a printer the same action says it failed.
    printers = std::make_shared<DiagNoPrinters>();
    // The open screen sees the empty printer list without being reopened, because the printing
    // lambda reads the field on each call.
    SnackbarHost::find(&root)->hideCurrent();
    part<QPushButton>("diagnostics-action-printer")->click();
    ASSERT_TRUE(mesavo::test::setupWaitFor(
        [&] { return snack()->isShowing() && snack()->message() == l10n->printerTestFailed(); }, 30000));
}

} // namespace
} // namespace mesavo::ui::test
