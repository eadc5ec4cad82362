/*
 * Drives the desktop's runtime and first-run gates through real widgets and mouse clicks. The
 * runtime gate reads a stored mode, shows either the waiter placeholder or the first-run gate, and
 * writes the mode back; the first-run gate shows its setup choices until the setup is complete,
 * then its shell. The tests look at the page on show, the stored string, the device mode and the
 * telemetry together, since one switch has to move them all. Clicks and resizes are followed by
 * settle() before the results are read.
 */
#include "shell/desktop_first_run_gate.h"
#include "shell/desktop_runtime_gate.h"

#include "kit/snackbar.h"
#include "shell/desktop_shell.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

class DesktopGatesTest : public ShellFixture {
protected:
    std::unique_ptr<DesktopRuntimeGate> makeGate()
    {
        auto gate = std::make_unique<DesktopRuntimeGate>(scope);
        gate->resize(1440, 900);
        gate->show();
        return gate;
    }

    // Reads the store directly, so the tests see what was written and not what the gate believes;
    // an empty optional means no mode was stored.
    std::optional<QString> storedMode() const
    {
        return store.getString(QStringLiteral("desktop_runtime_mode_v1"));
    }

    // A failed ASSERT here leaves only this helper, and the calling test runs on. The settle()
    // lets the work set off by the click finish before the caller looks.
    void press(QWidget* root, const QString& name)
    {
        auto* widget = find<QWidget>(root, name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
};

TEST_F(DesktopGatesTest, FirstStartShowsProgressThenTheSetupAndStoresServer)
{
    auto gate = makeGate();
    // Looked at before settle(): the gate is still at its progress page and has stored nothing
    // yet.
    EXPECT_NE(find(gate.get(), QStringLiteral("desktop-gate-progress")), nullptr);
    EXPECT_FALSE(storedMode().has_value());
    settle();
    EXPECT_NE(qobject_cast<DesktopFirstRunGate*>(gate->current()), nullptr);
    EXPECT_EQ(storedMode(), QStringLiteral("server"));
    EXPECT_NE(find(gate.get(), QStringLiteral("first-run-screen")), nullptr);
}

TEST_F(DesktopGatesTest, StoredModeDecidesThePathAndTheDeviceMode)
{
    // Each row gives the string stored before the start and what must hold after it. With "waiter"
    // the device goes from servidor to garcom and telemetry records one true; with "server" the
    // mode stays as it was and the list stays empty. "Waiter" with a capital is not matched, and
    // the default overwrites it in the store.
    struct Case {
        std::optional<QString> stored;
        bool waiterPath;
        AppMode deviceMode;
        QList<bool> modeHeartbeats;
        std::optional<QString> storedAfter;
    } cases[] = {
        {QStringLiteral("waiter"), true, AppMode::garcom, {true}, QStringLiteral("waiter")},
        {QStringLiteral("server"), false, AppMode::servidor, {}, QStringLiteral("server")},
        {QStringLiteral("Waiter"), false, AppMode::servidor, {}, QStringLiteral("server")}, // not a name: the default
    };
    for (const auto& c : cases) {
        // The rows share one fixture, so the mode left by the waiter row is put back first. The
        // list is cleared after that, so that anything the reset records is not counted.
        state.modeManager().setMode(AppMode::servidor);
        fakes.telemetry->modeChanges.clear();
        if (c.stored)
            store.setString(QStringLiteral("desktop_runtime_mode_v1"), *c.stored);
        auto gate = makeGate();
        settle();
        EXPECT_EQ(qobject_cast<DesktopWaiterPlaceholder*>(gate->current()) != nullptr, c.waiterPath);
        EXPECT_EQ(state.modeManager().mode(), c.deviceMode);
        EXPECT_EQ(fakes.telemetry->modeChanges, c.modeHeartbeats);
        EXPECT_EQ(storedMode(), c.storedAfter);
    }
}

TEST_F(DesktopGatesTest, ModeSwitchesGoBothWays)
{
    // With the setup already complete the first-run gate goes on to its shell, which holds the
    // switch button pressed below.
    completeSetup();
    auto gate = makeGate();
    settle();
    auto* firstRun = qobject_cast<DesktopFirstRunGate*>(gate->current());
    ASSERT_NE(firstRun, nullptr);
    ASSERT_NE(firstRun->shell(), nullptr);
    press(firstRun->shell(), QStringLiteral("desktop-switch-mode"));
    ASSERT_NE(qobject_cast<DesktopWaiterPlaceholder*>(gate->current()), nullptr);
    EXPECT_EQ(storedMode(), QStringLiteral("waiter"));
    EXPECT_EQ(state.modeManager().mode(), AppMode::garcom);

    // current() is asked again after the switch, because the page found earlier has been replaced.
    press(gate->current(), QStringLiteral("waiter-switch-to-server"));
    EXPECT_NE(qobject_cast<DesktopFirstRunGate*>(gate->current()), nullptr);
    EXPECT_EQ(storedMode(), QStringLiteral("server"));
    EXPECT_EQ(state.modeManager().mode(), AppMode::servidor);
}

TEST_F(DesktopGatesTest, StartingEmptyShowsTheShellAndTheNextStartGoesStraightThere)
{
    {
        // The callback's task ends without doing anything, so what changes here comes from the
        // gate itself.
        DesktopFirstRunGate gate(scope, [] { return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }()); });
        gate.resize(1440, 900);
        gate.show();
        EXPECT_EQ(gate.shell(), nullptr);
        press(&gate, QStringLiteral("first-run-start-empty"));
        EXPECT_NE(gate.shell(), nullptr);
        EXPECT_TRUE(state.hasCompletedSetupWizard());
    }
    // The first gate is gone by now, so this one can learn of the finished setup only through what
    // it shares in scope. There is no settle(): the shell must exist once the constructor returns.
    DesktopFirstRunGate next(scope, [] { return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }()); });
    EXPECT_NE(next.shell(), nullptr);
}

TEST_F(DesktopGatesTest, ChoiceCardsStandSideBySideFrom744Pixels)
{
    DesktopFirstRunGate gate(scope, [] { return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }()); });
    gate.show();
    // 743 and 744 pin the exact border, and going from 1440 down to 500 shows that the cards stack
    // again when the window narrows.
    for (const auto& [width, sideBySide] : {std::pair{743, false}, {744, true}, {1440, true}, {500, false}}) {
        gate.resize(width, 800);
        settle();
        EXPECT_EQ(gate.cardsSideBySide(), sideBySide) << width;
    }
}

TEST_F(DesktopGatesTest, RestoreFlowConfirmsWithTheBackupsCountsAndReportsFailures)
{
    // The order of the rows matters: "restored" completes the setup in the state they all share,
    // so a row after it would start with the setup already done.
    struct Case {
        const char* name;
        bool cancelPick;
        QString pickError;
        bool confirm;
        QString restoreError;
        bool setupComplete;
        QString message;
    } cases[] = {
        {"picker cancelled", true, {}, false, {}, false, {}},
        {"unreadable file", false, QStringLiteral("Arquivo selecionado indisponivel."), false, {}, false,
         QStringLiteral("Não foi possível restaurar o backup: Arquivo selecionado indisponivel.")},
        {"confirmation declined", false, {}, false, {}, false, {}},
        {"restore fails", false, {}, true, QStringLiteral("disco cheio"), false,
         QStringLiteral("Não foi possível restaurar o backup: disco cheio")},
        {"restored", false, {}, true, {}, true, {}},
    };
    for (const auto& c : cases) {
        // The "unreadable file" row has both a picked file and an error set, and the error has to
        // win. The counts 12, 30 and 4 differ so that a mix-up would show in the dialog text.
        fakes.backup->picked = c.cancelPick ? std::nullopt
                                            : std::optional(BackupPickedFile{QStringLiteral("mesavo_backup.zip"), 12, 30, 4, {}});
        fakes.backup->pickError = c.pickError;
        fakes.backup->restoreError = c.restoreError;
        QWidget window;
        SnackbarHost::install(&window);
        // The window is the gate's Qt parent and deletes it at the end of the round, so each row
        // gets a new gate and snackbar host.
        auto* gate = new DesktopFirstRunGate(scope, [] { return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }()); }, &window);
        window.resize(1440, 900);
        gate->resize(1440, 900);
        window.show();
        press(gate, QStringLiteral("first-run-restore"));
        auto* body = find<QLabel>(gate, QStringLiteral("confirm-dialog-body"));
        const bool asked = !c.cancelPick && c.pickError.isEmpty();
        // This also guards the body->text() call below, as body is null when no dialog opened.
        ASSERT_EQ(body != nullptr, asked) << c.name;
        if (asked) {
            EXPECT_EQ(body->text(), QStringLiteral("mesavo_backup.zip\n\n12 produtos, 30 pedidos e 4 categorias serão restaurados neste computador."));
            press(gate, c.confirm ? QStringLiteral("confirm-dialog-confirm") : QStringLiteral("confirm-dialog-cancel"));
        }
        EXPECT_EQ(state.hasCompletedSetupWizard(), c.setupComplete) << c.name;
        EXPECT_EQ(gate->shell() != nullptr, c.setupComplete) << c.name;
        // An empty message means nothing was reported: cancelling, declining and succeeding are
        // all silent.
        EXPECT_EQ(SnackbarHost::find(gate)->message(), c.message) << c.name;
        EXPECT_FALSE(gate->isRestoring());
    }
}

} // namespace
} // namespace mesavo::ui::test
