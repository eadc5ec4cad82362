/*
 * Renders the setup wizard, the diagnostics screen, its summary card and the alerts dialog in
 * fixed states and saves each as a PNG, for people to look at: nothing compares the images. The
 * one test prepares shared state and fake printers once, then goes through every scene at each of
 * two widths. Each scene builds its own root widget in its own block, so no page or dialog carries
 * over to the next. The wizard and diagnostics pages are opened as detached tasks, grabbed, then
 * popped before their root goes away.
 */
#include "setup_test_support.h"

#include "core/printing/fake_printing.h"

#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/page_navigator.h"
#include "printing/database_service.h"
#include "setup/config_diagnostics_summary_card.h"
#include "setup/diagnostics_screen.h"
#include "setup/operational_alerts_sheet.h"
#include "setup/setup_wizard_screen.h"
#include "state/signal_wait.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mesavo::ui::test {
namespace {

using S = DiagnosticStatus;
using R = DiagnosticRelevance;
using mesavo::test::setupDiagResult;

QList<DiagnosticResult> lookResults()
{
    // One result for each of the four statuses, and both actionable and blocking relevance beside
    // optional, so a single picture shows the different kinds of card.
    return {setupDiagResult("printer", S::warning, R::actionable, "operations", "printer", true, QStringLiteral("Testar impressora"),
                            QStringLiteral("Envie um teste para confirmar a impressora. | Largura do cupom: 30 caracteres")),
            setupDiagResult("waiter_network", S::ok, R::optional, "local_network", std::nullopt, false, std::nullopt,
                            QStringLiteral("Ative se usar o modo garçom.")),
            setupDiagResult("last_backup", S::error, R::blocking, "operations", "backup", true, QStringLiteral("Verificar remoto"),
                            QStringLiteral("Faça um backup inicial.")),
            setupDiagResult("permissions", S::unknown, R::optional, "system", std::nullopt, false, std::nullopt,
                            QStringLiteral("Confira no celular."))};
}

// Grabs every screen of the setup area at the shell's two widths into MESAVO_SETUP_LOOK (a folder). Skipped
// otherwise.
class SetupScreensLook : public ShellFixture {};

TEST_F(SetupScreensLook, Grabs)
{
    // The variable is both the switch and the target folder: unset and empty are treated alike and
    // skip the test.
    const QString folder = qEnvironmentVariable("MESAVO_SETUP_LOOK");
    if (folder.isEmpty())
        GTEST_SKIP() << "only grabbed on request";
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    animations::setEnabled(false);
    // Waited for before any scene is built, since the screens are given scope and the later
    // settings are written to the same state.
    QCoro::waitFor(state.initialize());
    DatabaseService log(dataDir.filePath(QStringLiteral("print_log.sqlite")));
    auto printers = std::make_shared<mesavo::test::FakePrinterPlatform>(QList<SystemPrinter>{
        {QStringLiteral("termica-usb"), QStringLiteral("Impressora térmica (USB)"), {}, {}, {}, false, true},
        {QStringLiteral("escritorio"), QStringLiteral("escritorio"), {}, {}, {}, true, true}});
    // Matches the id of the first fake printer, so the saved choice refers to a printer that the
    // platform lists.
    store.setString("desktop_windows_printer_url_v1", QStringLiteral("termica-usb"));
    auto pins = std::make_shared<mesavo::test::SetupMemoryPinStore>();
    pins->pin = QStringLiteral("2468");
    QCoro::waitFor(state.updateServiceFeeConfig(QHash<GenericOrderType, double>{{GenericOrderType::mesa, 10}}, 12.5,
                                                ServiceFeeMode::porTipo));

    for (const int width : {900, 1180}) {
        const int height = 760;
        // Settles, waits 50 ms and settles again, so that work started by a short timer is also in
        // the picture. The width goes into the file name, for example "wizard-1-900.png", so the
        // second pass does not overwrite the first.
        auto save = [&](QWidget* w, const QString& name) {
            settle();
            QTest::qWait(50);
            settle();
            w->grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name).arg(width)));
        };
        {
            QWidget root;
            root.resize(width, height);
            PageNavigator::markWorkArea(&root);
            SnackbarHost::install(&root);
            root.show();
            SetupWizardDeps deps;
            deps.printing = [&] { return PrintDependencies{&store, &log, printers, nullptr, false, nullptr}; };
            deps.linkedEmail = [] { return std::optional<QString>(QStringLiteral("loja.centro@example.com")); };
            // Answers at once with no account, so the wizard never waits on a real sign-in.
            deps.linkAccount = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
            deps.pinStore = [pins]() -> std::shared_ptr<lan::LocalNetPinStore> { return pins; };
            // Started without waiting for it, because this same function has to go on to grab the
            // pages and close them.
            startDetached(SetupWizardScreen::open(&root, scope, deps), "look");
            settle();
            auto* wizard = root.findChild<SetupWizardScreen*>();
            // The first grab must come after both the loading and the printer scan, or step 1
            // would show a passing state.
            mesavo::test::setupWaitFor([&] { return !wizard->loading() && !wizard->scanning(); });
            // Five pictures but only four presses of the next button: the last step is grabbed and
            // then left by popping the page.
            for (int step = 0; step < 5; ++step) {
                save(&root, QStringLiteral("wizard-%1").arg(step + 1));
                if (step < 4) {
                    // Taken before the click, so a save that finishes at once still counts as
                    // newer. Waiting for the count to rise keeps the next picture from showing the
                    // step just left.
                    const int saves = wizard->savesFinished();
                    wizard->findChild<QPushButton*>(QStringLiteral("setup-wizard-next"))->click();
                    mesavo::test::setupWaitFor([&] { return wizard->savesFinished() > saves; });
                }
            }
            PageNavigator::find(&root)->pop();
            settle();
        }
        struct DiagScene {
            const char* name;
            bool fail;
            bool hold;
            QList<DiagnosticResult> results;
        };
        // The flags choose how the run ends: fail throws and gives the error view, hold keeps the
        // run at the gate and leaves the screen loading. The results do not matter in those two
        // scenes and are left empty.
        const DiagScene scenes[] = {
            {"diagnostics-lists", false, false, lookResults()},
            {"diagnostics-all-clear", false, false, {setupDiagResult("printer", S::ok, R::info), setupDiagResult("permissions", S::unknown, R::optional, "system")}},
            {"diagnostics-error", true, false, {}},
            {"diagnostics-loading", false, true, {}},
        };
        for (const DiagScene& scene : scenes) {
            QWidget root;
            root.resize(width, height);
            PageNavigator::markWorkArea(&root);
            root.show();
            mesavo::test::SetupGate gate;
            DiagnosticsScreenDeps deps;
            // Copied into locals so that the lambda owns its values; only the gate is captured by
            // reference.
            const auto results = scene.results;
            const bool fail = scene.fail;
            const bool hold = scene.hold;
            deps.runChecks = [results, fail, hold, &gate]() -> QCoro::Task<QList<DiagnosticResult>> {
                // Nothing: the look went while the run was held, and with it what this lambda holds.
                if (hold && !co_await awaitSignal(&gate, &mesavo::test::SetupGate::released))
                    throw WaitAbandoned{};
                if (fail)
                    throw std::runtime_error("look");
                co_return results;
            };
            startDetached(DiagnosticsScreen::open(&root, scope, deps), "look");
            settle();
            // There is no wait for loading to end here, because the held scene never gets there
            // before it is grabbed.
            save(&root, QString::fromLatin1(scene.name));
            // The page is closed first and the gate released after it, so a held run ends with no
            // screen left to show its answer. settle() then lets it finish before the gate, which
            // the lambda refers to, is destroyed at the end of the block.
            PageNavigator::find(&root)->pop();
            gate.release();
            settle();
        }
        struct CardScene {
            const char* name;
            SettingsDiagnosticsRun::Phase phase;
        };
        for (const CardScene& c : {CardScene{"card-waiting", SettingsDiagnosticsRun::Phase::pending},
                                   CardScene{"card-answered", SettingsDiagnosticsRun::Phase::finished},
                                   CardScene{"card-failed", SettingsDiagnosticsRun::Phase::failed}}) {
            QWidget root;
            // The card is shown without the page that normally surrounds it, so root is painted in
            // the page colour to give it the same backdrop.
            root.setStyleSheet(QStringLiteral("background: %1;").arg(theme::pageBackground.name()));
            root.resize(width, 420);
            auto* layout = new QVBoxLayout(&root);
            SettingsDiagnosticsRun run;
            run.phase = c.phase;
            // The same results go into all three phases, so the pictures differ by phase alone.
            run.results = lookResults();
            run.results.append(setupDiagResult("cloud", S::warning, R::actionable, "operations", "backup"));
            // Both callbacks do nothing, as the card is only looked at. Root is its parent and
            // deletes it at the end of the block.
            layout->addWidget(new ConfigDiagnosticsSummaryCard(scope, run, [] {}, [](QString, std::optional<QString>) {}, &root));
            layout->addStretch(1);
            root.show();
            save(&root, QString::fromLatin1(c.name));
        }
        for (const bool full : {false, true}) {
            QWidget root;
            // Sets a floor of 820 for the dialog's parent; both current widths, 900 and 1180, are
            // above it and stay as they are.
            root.resize(std::max(width, 820), height);
            root.show();
            OperationalAlertsSummary summary;
            if (full) {
                Product low;
                low.name = QStringLiteral("Coca-Cola lata 350 ml");
                low.stock = 3;
                low.lowStockThreshold = 5;
                Product out;
                out.name = QStringLiteral("Pastel de queijo");
                summary.stockAlerts = {out, low};
                // The name is left empty on purpose of the picture: the row then shows the label
                // made from the address.
                GarcomClientInfo device;
                device.address = QStringLiteral("192.168.0.23");
                summary.pendingWaiterDevices = {device};
                SupportTicket ticket;
                ticket.subject = QStringLiteral("Impressora não imprime a comanda da cozinha");
                ticket.lastMessagePreview = QStringLiteral("Olá! Verificamos a configuração e enviamos os passos para reinstalar o driver.");
                summary.supportTickets = {ticket};
            }
            // No actions are passed, so this dialog is for grabbing only and no row is pressed.
            auto* dialog = OperationalAlertsSheet::show(&root, *l10n, summary, {});
            settle();
            // Grabs the dialog itself and not root, unlike the other scenes.
            save(dialog, full ? QStringLiteral("alerts-full") : QStringLiteral("alerts-empty"));
            delete dialog;
        }
    }
    // Turned back on because the switch is not tied to this test and would stay off for the ones
    // that follow.
    animations::setEnabled(true);
}

} // namespace
} // namespace mesavo::ui::test
