#include "shell/desktop_save_failures.h"

#include "core/state/orders/order_engine_fixture.h"
#include "core/state/store/refused_writes.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_shell.h"
#include "shell_fixture.h"

namespace mesavo::ui::test {
namespace {

class DesktopSaveFailuresTest : public ShellFixture {
protected:
    DesktopSaveFailuresTest()
    {
        mesavo::test::seedEngineStore(store);
        QCoro::waitFor(state.initialize());
    }

    // Settings saves that fail while the store refuses writes.
    void failSaves(int count)
    {
        mesavo::test::RefusedWrites full(store.filePath());
        for (int i = 0; i < count; ++i)
            state.toggleAllowDeleteOpenOrders(i % 2 == 0);
        settle();
    }
};

TEST_F(DesktopSaveFailuresTest, TheShellShowsFailedSavesOnceABurstAndAgainAfterTheNoticeWent)
{
    DesktopShell shell(scope, []() -> QCoro::Task<> { co_return; });
    shell.resize(1440, 900);
    shell.show();
    settle();
    auto* failures = shell.findChild<DesktopSaveFailures*>();
    ASSERT_NE(failures, nullptr);
    auto* snackbar = SnackbarHost::find(&shell);
    ASSERT_NE(snackbar, nullptr);

    failSaves(20);
    EXPECT_EQ(failures->noticesShown(), 1);
    EXPECT_TRUE(snackbar->isShowing());
    EXPECT_EQ(snackbar->message(), l10n->changesNotSaved());
    EXPECT_EQ(snackbar->tone(), SnackbarTone::red);
    EXPECT_EQ(snackbar->durationMs(), DesktopSaveFailures::kNoticeMs);

    // More failures while the notice stands join it.
    failSaves(3);
    EXPECT_EQ(failures->noticesShown(), 1);

    // Once it has gone, the next failure is told again; saves that go through tell nothing.
    snackbar->hideCurrent();
    state.toggleAllowDeleteOpenOrders(true);
    settle();
    EXPECT_EQ(failures->noticesShown(), 1);
    failSaves(1);
    EXPECT_EQ(failures->noticesShown(), 2);
    EXPECT_TRUE(snackbar->isShowing());
}

} // namespace
} // namespace mesavo::ui::test
