/*
 * Drives the admin settings section through its buttons, found by object name, and checks what
 * each press changes in the preference store, the print log database or the page navigator. Each
 * test places one section, built either for the desktop hub or for the narrower list layout. A
 * press that would destroy data raises a confirm dialog, which the test answers before it reads
 * the result. Both destructive actions are tried with a no as well as a yes.
 */
#include "../settings_ui_fixture.h"

#include "kit/app_currency.h"
#include "printing/database_service.h"
#include "settings/sections/admin_section.h"
#include "settings/settings_grid.h"
#include "state/store/record_repositories.h"

namespace mesavo::ui::test {
namespace {

class AdminSectionTest : public SettingsUiFixture {
protected:
    AdminSectionTest() : printLog(dataDir.filePath(QStringLiteral("mesavo.db"))) {}

    // Only the desktop form gets the courier and fee callbacks, which just count. The list form
    // gets none, so its buttons have to push real screens.
    AdminSection* section(bool desktop, int width = 1000)
    {
        SettingsSectionContext context{scope, desktop, {}};
        AdminSection::Openers openers;
        openers.printLog = &printLog;
        if (desktop) {
            openers.couriers = [this] { ++couriersOpened; };
            openers.serviceFee = [this] { ++feeOpened; };
        }
        return place(new AdminSection(context, std::move(openers)), width);
    }
    // The ASSERT returns from this helper only, so with no dialog open the failure is recorded and
    // the calling test still goes on.
    void answer(bool yes)
    {
        auto* d = dialog(QStringLiteral("confirm-dialog"));
        ASSERT_TRUE(d);
        d->findChild<QAbstractButton*>(yes ? QStringLiteral("confirm-dialog-confirm") : QStringLiteral("confirm-dialog-cancel"))->click();
        for (int i = 0; i < 10; ++i)
            settle();
    }
    // Polls for about one second at most and stops at the first text. A timeout is not a failure
    // here; the caller's comparison reports it. A message still on display ends the wait at once.
    void waitForSnack()
    {
        for (int i = 0; i < 100 && snackText().isEmpty(); ++i)
            QTest::qWait(10);
    }

    DatabaseService printLog;
    int couriersOpened = 0;
    int feeOpened = 0;
};

TEST_F(AdminSectionTest, RestoringTheDefaultsReplacesCustomMethodsWithTheCurrencysList)
{
    // The default list depends on the currency, so it is set before anything is saved or restored.
    QCoro::waitFor(state.setBusinessCurrencyCode(QStringLiteral("USD")));
    settle();
    PaymentMethodsRepository(store).save({QStringLiteral("Vale"), QStringLiteral("Pix")});
    section(true);
    ASSERT_TRUE(press(QStringLiteral("admin-restore_defaults")));
    answer(false);
    EXPECT_EQ(PaymentMethodsRepository(store).load(QStringLiteral("USD")), QStringList({"Vale", "Pix"}));
    ASSERT_TRUE(press(QStringLiteral("admin-restore_defaults")));
    EXPECT_TRUE(dialog(QStringLiteral("confirm-dialog"))->findChild<QLabel*>(QStringLiteral("confirm-dialog-body"))->text().contains(
        QStringLiteral("padroes da moeda")));
    answer(true);
    EXPECT_EQ(PaymentMethodsRepository(store).load(QStringLiteral("USD")), PaymentMethodsRepository::defaultMethodsForCurrency(QStringLiteral("USD")));
    EXPECT_EQ(snackText(), QStringLiteral("Formas de pagamento restauradas"));
}

TEST_F(AdminSectionTest, ClearingThePrintLogReportsTheRowsRemoved)
{
    // The second case starts on the log the first one emptied, so clearing nothing must still give
    // a message, with 0 in it.
    const struct {
        int rows;
        const char* message;
    } cases[] = {{3, "3 logs removidos"}, {0, "0 logs removidos"}};
    section(false, 420);
    for (const auto& c : cases) {
        for (int i = 0; i < c.rows; ++i)
            printLog.registrarLogImpressao(QStringLiteral("teste"), std::nullopt, true, std::nullopt);
        ASSERT_TRUE(press(QStringLiteral("admin-clear_print_logs")));
        answer(true);
        waitForSnack();
        EXPECT_EQ(snackText(), QString::fromUtf8(c.message));
        EXPECT_TRUE(printLog.listarLogsFiltrado().isEmpty());
        // Without this, waitForSnack would find "3 logs removidos" still showing and the second
        // case would compare against it.
        SnackbarHost::install(&host)->hideCurrent();
    }
    // Cancelled: nothing goes.
    printLog.registrarLogImpressao(QStringLiteral("teste"), std::nullopt, false, std::nullopt);
    ASSERT_TRUE(press(QStringLiteral("admin-clear_print_logs")));
    answer(false);
    EXPECT_EQ(printLog.listarLogsFiltrado().size(), 1);
}

TEST_F(AdminSectionTest, TheDesktopHubOpensCouriersAndTheFeeInItsFrame)
{
    section(true);
    ASSERT_TRUE(press(QStringLiteral("admin-couriers")));
    ASSERT_TRUE(press(QStringLiteral("admin-service_fee")));
    EXPECT_EQ(couriersOpened, 1);
    EXPECT_EQ(feeOpened, 1);
    for (const char* id : {"payment_methods", "couriers", "service_fee", "setup", "diagnostics", "print_logs", "restore_defaults",
                           "clear_print_logs"})
        EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("admin-") + QString::fromLatin1(id))) << id;
}

TEST_F(AdminSectionTest, TheListLayoutPushesTheCourierAndFeeScreens)
{
    auto* admin = section(false, 420);
    ASSERT_TRUE(press(QStringLiteral("admin-couriers")));
    auto* navigator = PageNavigator::find(admin);
    ASSERT_TRUE(navigator);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(navigator->topPage()->findChild<QWidget*>(QStringLiteral("couriers-screen")));
    // Popped first, so the page on top at the last check cannot be the couriers screen left from
    // before.
    navigator->pop();
    settle();
    ASSERT_TRUE(press(QStringLiteral("admin-service_fee")));
    EXPECT_TRUE(navigator->topPage()->findChild<QWidget*>(QStringLiteral("service-fee-screen")));
}

TEST_F(AdminSectionTest, DesktopTilesPairUpFrom760)
{
    EXPECT_EQ(AdminSection::tilesPerRow(759), 1);
    EXPECT_EQ(AdminSection::tilesPerRow(760), 2);
    section(true, 1000);
    auto* group = host.findChild<SettingsGrid*>(QStringLiteral("admin-group-0"));
    ASSERT_TRUE(group);
    // The columns follow the group's own width, which need not be the 1000 given to the section.
    EXPECT_EQ(group->columns(), AdminSection::tilesPerRow(group->width()));
}

} // namespace
} // namespace mesavo::ui::test
