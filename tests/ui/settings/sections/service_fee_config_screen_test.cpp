/*
 * Drives the service fee screen through its named widgets and checks what reaches the app state. A
 * test stores a fee configuration through the state, places the screen, edits its fields, saves,
 * then compares the state and the snackbar text. The configuration goes in before the screen is
 * built, so that the fields can show it. One test makes the database refuse the write and follows
 * the failure up to the message; another opens the screen as a pushed page, which a save closes.
 */
#include "../settings_ui_fixture.h"

#include "settings/sections/service_fee_config_screen.h"
#include "state/store/preference_keys.h"

#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace mesavo::ui::test {
namespace {

class ServiceFeeConfigScreenTest : public SettingsUiFixture {
protected:
    ServiceFeeConfigScreen* screen(bool desktop = true, int width = 1000)
    {
        return place(new ServiceFeeConfigScreen(scope, desktop), width);
    }
    QLineEdit* field(const char* name) const { return host.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    void save()
    {
        // A failed ASSERT leaves just this helper, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(press(QStringLiteral("fee-save")));
        // press() settles once already; the extra rounds let the rest of the save run, up to the
        // snackbar or the closing page.
        for (int i = 0; i < 5; ++i)
            settle();
    }
    // SQLite itself refuses the fee's key, as a full disk would.
    void refuseFeeWrites()
    {
        {
            // A second connection to the store's own file, named so that it replaces no other.
            // Triggers are kept in the database file, so they bind the store's connection too.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fee_refusal"));
            db.setDatabaseName(store.filePath());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // A write can reach the row as an insert or as an update, so both are blocked. The
            // WHEN clause lets other keys through.
            for (const char* when : {"INSERT", "UPDATE"})
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_fee_%1 BEFORE %1 ON prefs WHEN NEW.key = '%2' "
                                                  "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")
                                       .arg(QString::fromLatin1(when), prefkeys::serviceFeeConfig)));
            db.close();
        }
        // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, hence the
        // inner block above.
        QSqlDatabase::removeDatabase(QStringLiteral("fee_refusal"));
    }
};

TEST_F(ServiceFeeConfigScreenTest, AStoredFractionShowsAsItIsAndAnUntouchedSaveKeepsIt)
{
    QCoro::waitFor(state.updateServiceFeeConfig(std::nullopt, 12.5, ServiceFeeMode::global));
    screen();
    EXPECT_EQ(field("fee-global")->text(), QStringLiteral("12.5"));
    save();
    EXPECT_DOUBLE_EQ(state.globalServiceFeePercent(), 12.5);
    EXPECT_EQ(snackText(), l10n->serviceFeeConfigSaved());
}

TEST_F(ServiceFeeConfigScreenTest, FieldsFollowTheInputRule)
{
    QCoro::waitFor(state.updateServiceFeeConfig(std::nullopt, 10, ServiceFeeMode::global));
    screen();
    auto* global = field("fee-global");
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"12.345", "12.34"}, {"abc", ""}, {"1,5", "1"}, {"1234567890", "123456789"}, {"150", "150"}};
    for (const auto& c : cases) {
        // Typed key by key and pasted whole, the field keeps the same.
        global->clear();
        QTest::keyClicks(global, QString::fromLatin1(c.typed));
        // Typed, the 5 arrives as a key of its own, without the comma; pasted, the field judges
        // the whole string. For this case just the pasted result is compared.
        if (QString::fromLatin1(c.typed) != QStringLiteral("1,5")) {
            EXPECT_EQ(global->text(), QString::fromLatin1(c.kept)) << c.typed;
        }
        global->clear();
        // insert() passes through the field's validation as a paste does, which setText() would
        // skip.
        global->insert(QString::fromLatin1(c.typed));
        EXPECT_EQ(global->text(), QString::fromLatin1(c.kept)) << c.typed;
    }
    // 150 % is no service fee: refused with a word, the stored one stays.
    const double before = state.globalServiceFeePercent();
    // The last case left 150 in the field, so that is what this save submits.
    save();
    EXPECT_DOUBLE_EQ(state.globalServiceFeePercent(), before);
    // An empty field saves as 0; it is neither an error nor a way to keep the stored 10.
    global->clear();
    save();
    EXPECT_DOUBLE_EQ(state.globalServiceFeePercent(), 0);
}

TEST_F(ServiceFeeConfigScreenTest, ModesKeepTheOtherValuesStored)
{
    QCoro::waitFor(state.updateServiceFeeConfig(
        QHash<GenericOrderType, double>{{GenericOrderType::mesa, 10}, {GenericOrderType::balcao, 0}, {GenericOrderType::delivery, 5}},
        8, ServiceFeeMode::porTipo));
    auto* fee = screen();
    EXPECT_EQ(field("fee-mesa")->text(), QStringLiteral("10"));
    EXPECT_EQ(field("fee-delivery")->text(), QStringLiteral("5"));
    ASSERT_TRUE(press(QStringLiteral("fee-mode-none")));
    EXPECT_EQ(fee->mode(), ServiceFeeMode::none);
    save();
    EXPECT_EQ(state.serviceFeeMode(), ServiceFeeMode::none);
    // Mode none switches the fee off without clearing the values behind it.
    EXPECT_DOUBLE_EQ(state.serviceFeeByType().value(GenericOrderType::delivery), 5);
    // Saving the global mode leaves the per-type values as they were.
    ASSERT_TRUE(press(QStringLiteral("fee-mode-global")));
    field("fee-global")->setText(QStringLiteral("9"));
    save();
    EXPECT_DOUBLE_EQ(state.globalServiceFeePercent(), 9);
    EXPECT_DOUBLE_EQ(state.serviceFeeByType().value(GenericOrderType::mesa), 10);
    ASSERT_TRUE(press(QStringLiteral("fee-mode-porTipo")));
    EXPECT_EQ(field("fee-delivery")->text(), QStringLiteral("5"));
}

TEST_F(ServiceFeeConfigScreenTest, AFailedSaveSaysSoAndTheStatePassesTheFailureOn)
{
    QCoro::waitFor(state.updateServiceFeeConfig(std::nullopt, 10, ServiceFeeMode::global));
    // The 10 above must be stored first, since every later write of this key fails.
    refuseFeeWrites();
    int notified = 0;
    const auto listener = state.addListener([&notified] { ++notified; });
    bool threw = false;
    // The captures live in the temporary lambda, which lasts until waitFor() returns, so the
    // coroutine cannot outlive them.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            auto update = state.updateServiceFeeConfig(std::nullopt, 11, ServiceFeeMode::global);
            co_await std::move(update);
        } catch (const std::exception&) {
            threw = true;
        }
    }());
    EXPECT_TRUE(threw);
    // Listeners hear of the change once even though the write failed.
    EXPECT_EQ(notified, 1);
    state.removeListener(listener);

    auto* fee = screen(false, 420);
    auto* navigator = PageNavigator::of(fee);
    Q_UNUSED(navigator);
    field("fee-global")->setText(QStringLiteral("12"));
    save();
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Erro ao salvar: "))) << snackText().toStdString();
    // After a failure the screen must be ready for another try.
    EXPECT_FALSE(fee->isSaving());
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("fee-save"))->isEnabled());
}

TEST_F(ServiceFeeConfigScreenTest, ASaveOnAPushedPageClosesIt)
{
    QCoro::waitFor(state.updateServiceFeeConfig(std::nullopt, 10, ServiceFeeMode::global));
    auto* anchor = place(new QWidget());
    auto* fee = new ServiceFeeConfigScreen(scope, false);
    auto push = pushPage(anchor, QStringLiteral("Taxa"), fee);
    settle();
    auto* navigator = PageNavigator::find(anchor);
    ASSERT_TRUE(navigator);
    ASSERT_EQ(navigator->depth(), 1);
    auto* globalField = fee->findChild<QLineEdit*>(QStringLiteral("fee-global"));
    globalField->setText(QStringLiteral("7"));
    fee->findChild<QAbstractButton*>(QStringLiteral("fee-save"))->click();
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_DOUBLE_EQ(state.globalServiceFeePercent(), 7);
}

} // namespace
} // namespace mesavo::ui::test
