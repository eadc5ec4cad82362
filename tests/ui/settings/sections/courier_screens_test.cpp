/*
 * Covers the courier register: the list screen, its stored order, and the dialog that creates or
 * edits one courier. Screen tests replace the form with a prepared answer and compare the screen's
 * list with what the store holds, since other parts of the program can write to the same list.
 * Dialog tests start the real form as a coroutine, work its fields and then collect the result.
 * The last tests look at the rows themselves, for the phone line and the switch between one and
 * two lines.
 */
#include "../settings_ui_fixture.h"

#include "kit/money_line_edit.h"
#include "settings/sections/courier_screens.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace mesavo::ui::test {
namespace {

// The phone is left unset and the cost is 5, so a test that depends on either has to set it.
DeliveryCourier courierNamed(const char* id, const char* name, bool active = true)
{
    DeliveryCourier c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromUtf8(name);
    c.active = active;
    c.defaultDeliveryCost = 5;
    return c;
}

class CourierScreensTest : public SettingsUiFixture {
protected:
    DeliveryCouriersScreen* screen(bool desktop = true, int width = 1000)
    {
        auto* s = place(new DeliveryCouriersScreen(scope, desktop), width);
        // Stands in for the dialog: whatever nextForm holds when the form opens is returned as the
        // saved courier, and an empty one means the form gave nothing back. It must therefore be
        // set before the press or the openForm call.
        s->setFormOpener([this](QWidget*, std::optional<DeliveryCourier>) -> QCoro::Task<std::optional<DeliveryCourier>> {
            co_return nextForm;
        });
        return s;
    }
    // Reads the store afresh and keeps its order, so it shows what was written and not what the
    // screen believes.
    QStringList storedIds()
    {
        QStringList ids;
        for (const auto& c : DeliveryCourierPersistence(store).load())
            ids.append(c.id);
        return ids;
    }
    std::optional<DeliveryCourier> nextForm;
};

TEST_F(CourierScreensTest, AnEmptyRegisterShowsItsAddButtonThenTheList)
{
    auto* couriers = screen();
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("courier-empty")));
    nextForm = courierNamed("c1", "Ana");
    ASSERT_TRUE(press(QStringLiteral("courier-empty-add")));
    settle();
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("courier-empty")));
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("courier-row-c1")));
    EXPECT_EQ(couriers->couriers().size(), 1);
    EXPECT_EQ(storedIds(), QStringList({"c1"}));
}

TEST_F(CourierScreensTest, AFormSaveSortsAndASwitchKeepsThePlace)
{
    DeliveryCourierPersistence(store).save({courierNamed("c1", "Zeca"), courierNamed("c2", "bia"), courierNamed("c3", "Caio", false)});
    auto* couriers = screen();
    // A switch writes the list back in place: c1 stays first although it is now inactive, so the
    // row does not jump away under the user's finger.
    couriers->toggleActive(QStringLiteral("c1"));
    EXPECT_EQ(storedIds(), QStringList({"c1", "c2", "c3"}));
    EXPECT_FALSE(DeliveryCourierPersistence(store).load().first().active);
    nextForm = courierNamed("c4", "Ana");
    // Saving a form is what sorts. Ana (c4) and bia (c2) are active and lead; c1 was switched off
    // above, so Zeca now falls behind Caio (c3) among the inactive.
    QCoro::waitFor(couriers->openForm(std::nullopt));
    // Active first, by name in lower case; the inactive ones last.
    EXPECT_EQ(storedIds(), QStringList({"c4", "c2", "c3", "c1"}));
}

TEST_F(CourierScreensTest, ACourierStoredElsewhereWhileTheScreenIsOpenStays)
{
    DeliveryCourierPersistence(store).save({courierNamed("c1", "Ana")});
    auto* couriers = screen();
    // The ticket's quick add stores a courier the screen never loaded.
    state.saveDeliveryCourier(courierNamed("quick", "Bruno"));
    // The change has to be applied to the list as stored now. Writing back the list loaded when
    // the screen opened would drop "quick".
    couriers->toggleActive(QStringLiteral("c1"));
    EXPECT_EQ(storedIds(), QStringList({"c1", "quick"}));
    nextForm = courierNamed("c9", "Carla");
    QCoro::waitFor(couriers->openForm(std::nullopt));
    EXPECT_TRUE(storedIds().contains(QStringLiteral("quick")));
    // The screen shows what was written.
    EXPECT_EQ(couriers->couriers().size(), 3);
}

TEST_F(CourierScreensTest, AFailedWriteIsReportedAndTheStoredListShown)
{
    DeliveryCourierPersistence(store).save({courierNamed("c1", "Ana")});
    auto* couriers = screen();
    {
        // A second connection to the store's own file plants triggers that refuse the write. They
        // live in the database, so they also bind the store's connection. The inner block ends the
        // life of db and the query before removeDatabase, which Qt requires to come after every
        // use of the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("courier_refusal"));
        db.setDatabaseName(store.filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Both kinds of write are refused, so the test holds whether the store inserts or updates
        // the row. The WHEN clause limits this to the couriers key.
        for (const char* when : {"INSERT", "UPDATE"})
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_couriers_%1 BEFORE %1 ON prefs WHEN NEW.key = '%2' "
                                              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")
                                   .arg(QString::fromLatin1(when), prefkeys::deliveryCouriers)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("courier_refusal"));
    couriers->toggleActive(QStringLiteral("c1"));
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Erro ao salvar: "))) << snackText().toStdString();
    ASSERT_EQ(couriers->couriers().size(), 1);
    // The switch asked for inactive, but the write failed, so the list and the checkbox must both
    // return to the stored active state.
    EXPECT_TRUE(couriers->couriers().first().active);
    EXPECT_TRUE(host.findChild<QCheckBox*>(QStringLiteral("courier-active-c1"))->isChecked());
}

TEST_F(CourierScreensTest, TheDialogChecksTheNameAndReadsTheCostAsCents)
{
    // The task runs up to the open dialog and is kept while the test works the fields. Waiting on
    // it here would block, as nobody would be left to press save.
    auto task = showDeliveryCourierFormDialog(&host, scope, std::nullopt);
    settle();
    auto* d = dialog(QStringLiteral("desktop-courier-form"));
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>(QStringLiteral("courier-name"))->setText(QStringLiteral("   "));
    d->findChild<QAbstractButton*>(QStringLiteral("desktop-courier-save"))->click();
    settle();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("courier-name-error"))->isVisible());
    d->findChild<QLineEdit*>(QStringLiteral("courier-name"))->setText(QStringLiteral(" Ana "));
    // Filled: the message goes at once, not at the next save.
    EXPECT_FALSE(d->findChild<QLabel*>(QStringLiteral("courier-name-error"))->isVisible());
    auto* cost = d->findChild<MoneyLineEdit*>(QStringLiteral("courier-cost"));
    // Digits fill up from the cents: 1234 typed without a separator is read as 12.34.
    QTest::keyClicks(cost, QStringLiteral("1234"));
    d->findChild<QAbstractButton*>(QStringLiteral("desktop-courier-save"))->click();
    settle();
    const auto saved = QCoro::waitFor(std::move(task));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("Ana"));
    EXPECT_DOUBLE_EQ(saved->defaultDeliveryCost, 12.34);
    EXPECT_TRUE(saved->active);
    EXPECT_TRUE(saved->id.startsWith(QStringLiteral("courier_")));
}

TEST_F(CourierScreensTest, EditingKeepsTheIdAndStateAndAZeroCostStartsEmpty)
{
    auto edited = courierNamed("c7", "Ana", false);
    // A zero cost is shown as an empty field, and saving that field untouched gives 0 again. The
    // id and the inactive state have no part in the typing, so they must come through from the
    // courier passed in.
    edited.defaultDeliveryCost = 0;
    auto task = showDeliveryCourierFormDialog(&host, scope, edited);
    settle();
    auto* d = dialog(QStringLiteral("desktop-courier-form"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<MoneyLineEdit*>(QStringLiteral("courier-cost"))->text().isEmpty());
    d->findChild<QAbstractButton*>(QStringLiteral("desktop-courier-save"))->click();
    settle();
    const auto saved = QCoro::waitFor(std::move(task));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, QStringLiteral("c7"));
    EXPECT_FALSE(saved->active);
    EXPECT_DOUBLE_EQ(saved->defaultDeliveryCost, 0);
}

TEST_F(CourierScreensTest, ABlankPhoneShowsNoPhoneLine)
{
    auto withPhone = courierNamed("c1", "Ana");
    withPhone.phone = QStringLiteral("(11) 99999-9999");
    auto blank = courierNamed("c2", "Bia");
    blank.phone = QStringLiteral("   ");
    DeliveryCourierPersistence(store).save({withPhone, blank});
    screen();
    EXPECT_TRUE(host.findChild<QWidget*>(QStringLiteral("courier-row-c1"))->findChild<QLabel*>(QStringLiteral("courier-row-phone")));
    // A phone of spaces counts as none. The label must not exist at all, as a hidden one would
    // still be found here.
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("courier-row-c2"))->findChild<QLabel*>(QStringLiteral("courier-row-phone")));
}

TEST_F(CourierScreensTest, TheDesktopRowTakesOneLineFrom650AndComesBackWhole)
{
    DeliveryCourierPersistence(store).save({courierNamed("c1", "Ana")});
    auto* couriers = screen(true, 1000);
    auto* row = host.findChild<QWidget*>(QStringLiteral("courier-row-c1"));
    ASSERT_TRUE(row);
    QLabel* name = nullptr;
    for (auto* label : row->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Ana"))
            name = label;
    ASSERT_TRUE(name);
    const auto nameLeft = [&] { return name->mapTo(row, QPoint(0, 0)).x(); };
    // The row follows the screen's width; the screen is set so the row gets the width wanted.
    const int besideRow = couriers->width() - row->width();
    const auto rowWidth = [&](int width) {
        couriers->resize(width + besideRow, couriers->height());
        settle();
        EXPECT_EQ(row->width(), width);
    };
    rowWidth(650);
    EXPECT_TRUE(row->property("oneLine").toBool());
    const int left = nameLeft();
    // One pixel under the limit must break the line. The same row widget is resized throughout, so
    // going back to 650 tests undoing the two-line form, not building a fresh row.
    rowWidth(649);
    EXPECT_FALSE(row->property("oneLine").toBool());
    rowWidth(650);
    EXPECT_TRUE(row->property("oneLine").toBool());
    // Back on one line, the name starts where it did: nothing of the two-line form is left in the line.
    EXPECT_EQ(nameLeft(), left);
}

} // namespace
} // namespace mesavo::ui::test
