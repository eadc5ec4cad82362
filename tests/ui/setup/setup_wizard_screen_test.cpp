/*
 * Drives the five-step setup wizard as a user would, through named widgets, and checks what
 * reaches the preference store, the app state and the PIN store. Each test prepares stored values
 * and fakes first, then opens the wizard as a page and waits for its load and printer scan.
 * Continue saves the fields of the whole wizard on each step, while the last step and Skip also
 * mark the setup as completed and close the page. Failed loads and failed saves are covered as
 * well, because they must leave the earlier settings alone.
 */
#include "setup_test_support.h"

#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/page_navigator.h"
#include "core/printing/cups_queues.h"
#include "core/printing/fake_printing.h"
#include "printing/database_service.h"
#include "setup/setup_wizard_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using mesavo::test::setupWaitFor;

// Owns the window, the fakes and a weak pointer to the wizard. The fakes are read through lambdas
// when the wizard asks for them, so a test must change them before open() if the load is to see
// the change.
class SetupWizardTest : public ShellFixture {
protected:
    SetupWizardTest() : log(dataDir.filePath(QStringLiteral("print_log.sqlite")))
    {
        // With animations off, a page that is pushed or popped does not depend on their timing.
        // The switch is not a member of the fixture, so the destructor turns it on again for the
        // tests that follow.
        animations::setEnabled(false);
        QCoro::waitFor(state.initialize());
        settle();
        SnackbarHost::install(&root);
        root.resize(1000, 800);
        PageNavigator::markWorkArea(&root);
        root.show();
    }
    // The pages go while the store, the print log and the fakes still exist, because the wizard's
    // dependencies point into this object. Deleting the wizard is harmless if popping already
    // destroyed it, since the QPointer is null by then.
    ~SetupWizardTest() override
    {
        if (auto* navigator = PageNavigator::find(&root))
            while (navigator->depth() > 0)
                navigator->pop();
        delete wizard.data();
        settle();
        animations::setEnabled(true);
    }

    // The lambdas capture this and not the values: each call sees the current printers, linked and
    // pins. Replacing a member before open() is therefore enough to give the wizard another
    // platform or no PIN store.
    SetupWizardDeps deps()
    {
        SetupWizardDeps d;
        d.printing = [this] { return PrintDependencies{&store, &log, printers, nullptr, false, nullptr}; };
        d.linkedEmail = [this] { return linked; };
        d.linkAccount = [this]() -> QCoro::Task<std::optional<QString>> {
            ++links;
            co_return linkAnswer;
        };
        d.pinStore = [this]() -> std::shared_ptr<lan::LocalNetPinStore> { return pins; };
        return d;
    }
    // Pushed as a page, as the settings open it.
    void open()
    {
        auto task = SetupWizardScreen::open(&root, scope, deps());
        // The task is detached instead of awaited, so the test can go on and work with the page.
        startDetached(std::move(task), "wizard test");
        settle();
        wizard = root.findChild<SetupWizardScreen*>(QStringLiteral("setup-wizard"));
        ASSERT_NE(wizard, nullptr);
        // The load and the printer scan are separate states, and both must end before the fields
        // and the printer rows can be compared. An ASSERT in here returns from this helper alone,
        // not from the test that called it.
        ASSERT_TRUE(setupWaitFor([&] { return !wizard->loading() && !wizard->scanning(); }));
        settle();
    }
    template <typename T = QWidget>
    T* part(const QString& name) const
    {
        return wizard->findChild<T*>(name);
    }
    QLineEdit* field(const QString& name) const { return part<QLineEdit>(name); }
    // A missing label gives a marker text, so the comparison fails with a readable message instead
    // of dereferencing null.
    QString text(const QString& name) const
    {
        auto* label = part<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    void next()
    {
        // The count is taken before the click, so a save that finishes during the click is still
        // noticed. Failed saves count as finished too, which lets the failure tests use this
        // helper. It reads the wizard after the click, so a step that completes and closes the
        // page must be clicked directly.
        const int saves = wizard->savesFinished();
        part<QPushButton>("setup-wizard-next")->click();
        ASSERT_TRUE(setupWaitFor([&] { return wizard->savesFinished() > saves; }));
        settle();
    }
    int depth()
    {
        auto* navigator = PageNavigator::find(&root);
        return navigator ? navigator->depth() : 0;
    }
    SnackbarHost* snack() { return SnackbarHost::find(&root); }

    QWidget root;
    DatabaseService log;
    // Two queues for the two ways a row is drawn: "escritorio" is the system default and has a
    // display name of its own, while "termica" has the same id and name and therefore gets no
    // address line.
    std::shared_ptr<mesavo::test::FakePrinterPlatform> fakePrinters = std::make_shared<mesavo::test::FakePrinterPlatform>(
        QList<SystemPrinter>{{"escritorio", "Escritório", {}, {}, {}, true, true}, {"termica", "termica", {}, {}, {}, false, true}});
    // The same object as fakePrinters, seen through the base type. A test may put a real platform
    // here before open().
    std::shared_ptr<PrinterPlatform> printers = fakePrinters;
    std::shared_ptr<mesavo::test::SetupMemoryPinStore> pins = std::make_shared<mesavo::test::SetupMemoryPinStore>();
    std::optional<QString> linked;
    std::optional<QString> linkAnswer;
    int links = 0;
    // Becomes null when the page is destroyed, which is how the tests notice that the wizard has
    // closed.
    QPointer<SetupWizardScreen> wizard;
};

TEST_F(SetupWizardTest, LoadsTheStoredValues)
{
    store.setString("loja_nome", QStringLiteral("Cantina"));
    store.setString("loja_fone", QStringLiteral("(11) 5555-0000"));
    store.setInt("cupom_largura", 42);
    store.setString("desktop_windows_printer_url_v1", QStringLiteral("termica"));
    store.setString("printer_addr", QStringLiteral("AA:BB"));
    pins->pin = QStringLiteral("4321");
    linked = QStringLiteral("loja@example.com");
    // Only the table percent is given and the global one is 0, so the page must show 12.5 for
    // tables, 0 for the counter and an empty global field.
    QCoro::waitFor(state.updateServiceFeeConfig(QHash<GenericOrderType, double>{{GenericOrderType::mesa, 12.5}}, 0.0,
                                                ServiceFeeMode::porTipo));
    open();
    EXPECT_EQ(field("setup-store-name")->text(), "Cantina");
    EXPECT_EQ(field("setup-store-phone")->text(), "(11) 5555-0000");
    EXPECT_EQ(field("setup-store-address")->text(), "");
    EXPECT_EQ(field("setup-receipt-width")->text(), "42");
    // No port was stored, so the field is filled with the fallback 43210.
    EXPECT_EQ(field("setup-server-port")->text(), "43210");
    EXPECT_EQ(field("setup-server-pin")->text(), "4321");
    // The shortest form: 12.5 is not rounded to 13; a type without a stored percent shows 0.
    EXPECT_EQ(field("setup-fee-table")->text(), "12.5");
    EXPECT_EQ(field("setup-fee-counter")->text(), "0");
    EXPECT_EQ(field("setup-fee-global-percent")->text(), "");
    EXPECT_EQ(wizard->feeMode(), ServiceFeeMode::porTipo);
    EXPECT_EQ(wizard->selectedPrinter(), "termica"); // the receipt printer, not the Bluetooth address
    EXPECT_EQ(text("setup-retention-pill"), "3 h");
    EXPECT_EQ(text("setup-retention-label"), QString::fromUtf8("Pedidos fechados visíveis por"));
    // The test stores no retention, and the pill and the slider must agree on the same 3 hours.
    EXPECT_EQ(part<QSlider>("setup-retention-slider")->value(), 3);
    EXPECT_EQ(part<ElidedLabel>("setup-backup-email")->fullText(), "loja@example.com");
    EXPECT_EQ(text("setup-wizard-step"), "1 / 5");
    EXPECT_FALSE(part("setup-wizard-back")->isVisible());
}

// A failed load ends loading and says so, on the snackbar and on the page.
TEST_F(SetupWizardTest, AFailedLoadEndsLoadingWithASnackbar)
{
    store.setInt("loja_nome", 5); // a damaged store: the name is not a text
    // open() itself waits for loading to end, so a load that hung after the error would already
    // fail there.
    open();
    EXPECT_FALSE(wizard->loading());
    EXPECT_TRUE(wizard->loadFailed());
    EXPECT_TRUE(snack()->isShowing());
    EXPECT_EQ(snack()->message(), l10n->uiErroCarregarDetalhes());
    EXPECT_TRUE(part("setup-wizard-load-failed")->isVisible());
    EXPECT_EQ(text("setup-wizard-load-failed-text"), l10n->setupWizardLoadFailed());
}

// A load that stopped at the PIN (the keyring's prompt cancelled) used to let "Continuar" and "Saltar" write
// what never loaded: the printer deleted, the PIN wiped, the service fee switched off.
TEST_F(SetupWizardTest, AfterAFailedLoadNeitherContinueNorSkipWritesAndALoadAgainRestoresTheSaves)
{
    store.setString("desktop_windows_printer_url_v1", QStringLiteral("termica"));
    pins->pin = QStringLiteral("4321");
    QCoro::waitFor(state.updateServiceFeeConfig(QHash<GenericOrderType, double>{{GenericOrderType::mesa, 12.5}}, 0.0,
                                                ServiceFeeMode::porTipo));
    // The printer and the fee are readable and only the PIN fails, so this is a load that breaks
    // partway with real settings at stake.
    pins->failReads = true;
    open();
    ASSERT_TRUE(wizard->loadFailed());
    auto* continueButton = part<QPushButton>("setup-wizard-next");
    auto* skip = part<QPushButton>("setup-wizard-skip");
    EXPECT_FALSE(continueButton->isEnabled());
    EXPECT_FALSE(skip->isEnabled());
    // click() does nothing on a disabled button. The helper next() cannot be used here, because no
    // save would finish and it would wait until its timeout.
    continueButton->click();
    skip->click();
    settle();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(depth(), 1) << "the page stays";
    // Each of these would differ if a save had run with the values of a page that never loaded:
    // the printer, the PIN and its write count, the fee mode and the completion mark.
    EXPECT_EQ(store.getString("desktop_windows_printer_url_v1"), QStringLiteral("termica"));
    EXPECT_EQ(pins->writes, 0);
    EXPECT_EQ(pins->pin, QStringLiteral("4321"));
    EXPECT_EQ(state.serviceFeeMode(), ServiceFeeMode::porTipo);
    EXPECT_FALSE(state.hasCompletedSetupWizard());

    // Loaded again, "Continuar" saves as always, with the values that are now known.
    pins->failReads = false;
    // The reload happens on the same page, so the button pointers taken above remain in use
    // afterwards.
    part<QPushButton>("setup-wizard-reload")->click();
    ASSERT_TRUE(setupWaitFor([&] { return !wizard->loading() && !wizard->scanning(); }));
    settle();
    EXPECT_FALSE(wizard->loadFailed());
    EXPECT_FALSE(part("setup-wizard-load-failed")->isVisible());
    EXPECT_EQ(field("setup-server-pin")->text(), QStringLiteral("4321"));
    ASSERT_TRUE(continueButton->isEnabled());
    next();
    EXPECT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(store.getString("desktop_windows_printer_url_v1"), QStringLiteral("termica"));
    EXPECT_EQ(pins->pin, QStringLiteral("4321"));
    // Exactly one write: the two clicks during the failed state added none, and this Continue
    // writes the PIN back even though it was not edited.
    EXPECT_EQ(pins->writes, 1);
    EXPECT_EQ(state.serviceFeeMode(), ServiceFeeMode::porTipo);
}

TEST_F(SetupWizardTest, ContinueSavesEveryStepParsed)
{
    open();
    // Each row is one Continue. A blank name becomes MESAVO and other names are trimmed. A width
    // that is not a whole number or is out of range falls back to 30 instead of being clamped:
    // "32.5", "0" and "999999999" all give 30, while "100" is kept. A port is trimmed, so " 9000 "
    // gives 9000, and an empty or non-numeric one gives 43210.
    const struct {
        const char* name;
        const char* width;
        const char* port;
        const char* savedName;
        qint64 savedWidth;
        qint64 savedPort;
    } cases[] = {
        {"   ", "abc", "", "MESAVO", 30, 43210},     {" Bar do Zé ", "32.5", "8080", "Bar do Zé", 30, 8080},
        {"Loja", "100", " 9000 ", "Loja", 100, 9000}, {"Loja", "0", "x", "Loja", 30, 43210},
        {"Loja", "999999999", "1", "Loja", 30, 1},
    };
    for (const auto& c : cases) {
        field("setup-store-name")->setText(QString::fromUtf8(c.name));
        field("setup-receipt-width")->setText(QString::fromLatin1(c.width));
        field("setup-server-port")->setText(QString::fromLatin1(c.port));
        // On the last step Continue would complete the setup and close the page. The first four
        // rows lead from step 0 to step 4; the fifth goes back to step 3 first and returns to 4,
        // so the setup stays uncompleted. The fields are filled before going back, so this also
        // needs Back to keep typed text.
        if (wizard->currentStep() == 4)
            part<QToolButton>("setup-wizard-back")->click();
        next();
        EXPECT_EQ(store.getString("loja_nome"), QString::fromUtf8(c.savedName)) << c.name;
        EXPECT_EQ(store.getInt("cupom_largura"), c.savedWidth) << c.width;
        EXPECT_EQ(store.getInt("garcom_server_port"), c.savedPort) << c.port;
    }
    EXPECT_FALSE(state.hasCompletedSetupWizard());
}

// The chosen mode decides which typed percents are saved. A percent that belongs to another mode
// keeps its stored value, even if its field was edited.
TEST_F(SetupWizardTest, TheFeeModeDecidesWhatReplacesTheStoredParts)
{
    const QHash<GenericOrderType, double> stored{{GenericOrderType::mesa, 12.5}, {GenericOrderType::delivery, 4}};
    struct Case {
        const char* name;
        const char* chip;
        const char* global;  // typed, or null to leave the field
        const char* table;
        double savedGlobal;
        double savedTable;
        ServiceFeeMode mode;
    };
    // In the first two rows 50 is typed for tables, but the mode is not by type, so 12.5 stays. A
    // decimal comma is read like a point: "10,5" is saved as 10.5 and "7,25" as 7.25. The unedited
    // rows show that 12.5 survives loading and saving without being rounded.
    const Case cases[] = {
        {"none keeps both", "setup-fee-none", nullptr, "50", 12.5, 12.5, ServiceFeeMode::none},
        {"global unedited keeps 12.5", "setup-fee-global", nullptr, "50", 12.5, 12.5, ServiceFeeMode::global},
        {"global with a comma", "setup-fee-global", "10,5", nullptr, 10.5, 12.5, ServiceFeeMode::global},
        {"by type unedited keeps 12.5", "setup-fee-by-type", nullptr, nullptr, 12.5, 12.5, ServiceFeeMode::porTipo},
        {"by type with a comma", "setup-fee-by-type", nullptr, "7,25", 12.5, 7.25, ServiceFeeMode::porTipo},
    };
    for (const Case& c : cases) {
        // The previous row changed the configuration, so each one starts again from the same
        // stored percents in global mode.
        QCoro::waitFor(state.updateServiceFeeConfig(stored, 12.5, ServiceFeeMode::global));
        // The old wizard must be gone before open(), which finds the page by its object name and
        // could otherwise pick up the earlier one.
        delete wizard.data();
        if (auto* navigator = PageNavigator::find(&root))
            while (navigator->depth() > 0)
                navigator->pop();
        settle();
        open();
        part<QPushButton>(QString::fromLatin1(c.chip))->click();
        if (c.global) {
            // Typed as real key events, so the field itself has to accept the comma. Selecting
            // everything first makes the keys replace the loaded percent instead of joining it.
            field("setup-fee-global-percent")->setFocus();
            field("setup-fee-global-percent")->selectAll();
            QTest::keyClicks(field("setup-fee-global-percent"), QString::fromLatin1(c.global));
        }
        if (c.table)
            field("setup-fee-table")->setText(QString::fromLatin1(c.table));
        next();
        EXPECT_EQ(state.serviceFeeMode(), c.mode) << c.name;
        EXPECT_DOUBLE_EQ(state.globalServiceFeePercent(), c.savedGlobal) << c.name;
        EXPECT_DOUBLE_EQ(state.serviceFeeByType().value(GenericOrderType::mesa), c.savedTable) << c.name;
        // No row edits the delivery percent, so a save that rebuilt the table from the edited
        // field alone would lose this 4.
        EXPECT_DOUBLE_EQ(state.serviceFeeByType().value(GenericOrderType::delivery), 4) << c.name;
    }
}

// The PIN goes to the protected store only; without one it is never written.
TEST_F(SetupWizardTest, ThePinGoesToTheProtectedStore)
{
    open();
    // Only the outer spaces are removed; the one inside the PIN is kept.
    field("setup-server-pin")->setText(QStringLiteral("  12 34 "));
    next();
    EXPECT_EQ(pins->pin, "12 34");
    EXPECT_FALSE(store.contains("garcom_server_pin"));
    // Goes through the whole store, so a copy of the PIN under some other key is found too. The
    // type is checked first so that getString is asked for text entries only.
    for (const QString& key : store.keys())
        EXPECT_FALSE(store.typeOf(key) == PreferenceType::text && store.getString(key) == "12 34") << key.toStdString();
    delete wizard.data();
    if (auto* navigator = PageNavigator::find(&root))
        navigator->pop();
    settle();
    // From here the wizard is given a null PIN store. Its field must be empty, and Continue must
    // still advance without putting the typed PIN into the preferences.
    pins.reset();
    open();
    EXPECT_EQ(field("setup-server-pin")->text(), "");
    field("setup-server-pin")->setText(QStringLiteral("9999"));
    next();
    EXPECT_EQ(wizard->currentStep(), 1);
    EXPECT_FALSE(store.contains("garcom_server_pin"));
}

// A failed save says so and stays on its step; a failed completion neither closes nor marks.
TEST_F(SetupWizardTest, AFailedSaveOrCompletionStays)
{
    open();
    pins->failWrites = true;
    // Returns although the write throws, because the attempt counts as a finished save.
    next();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_TRUE(snack()->isShowing());
    // Only the start is compared, since the rest of the message comes from the error.
    EXPECT_TRUE(snack()->message().startsWith("Erro ao salvar: ")) << snack()->message().toStdString();
    // Skip saves before it marks the setup as completed, so the same failing PIN write has to stop
    // it.
    part<QPushButton>("setup-wizard-skip")->click();
    ASSERT_TRUE(setupWaitFor([&] { return !wizard->completing(); }));
    settle();
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(state.hasCompletedSetupWizard());
    // Both buttons must be usable again, or the user could not retry after the error.
    EXPECT_TRUE(part("setup-wizard-skip")->isEnabled());
    EXPECT_TRUE(part("setup-wizard-next")->isEnabled());
}

// Skip runs the same save as Continue with whatever the page loaded. The stored width of 48 is
// kept, while the name and the port, which were not stored, are written with their fallbacks
// MESAVO and 43210.
TEST_F(SetupWizardTest, SkipOnTheFirstStepSavesMarksAndCloses)
{
    store.setInt("cupom_largura", 48);
    open();
    ASSERT_EQ(depth(), 1);
    part<QPushButton>("setup-wizard-skip")->click();
    // Waits for the page object itself to be destroyed, because after a successful skip the wizard
    // can no longer be asked about its state.
    ASSERT_TRUE(setupWaitFor([&] { return wizard.isNull(); }));
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(state.hasCompletedSetupWizard());
    EXPECT_EQ(store.getString("loja_nome"), "MESAVO");
    EXPECT_EQ(store.getInt("cupom_largura"), 48);
    EXPECT_EQ(store.getInt("garcom_server_port"), 43210);
    EXPECT_TRUE(store.contains("setup_wizard_completed_at_v1"));
}

TEST_F(SetupWizardTest, ClosingAfterTwoContinuesKeepsTheirSavesAndNoMark)
{
    open();
    field("setup-store-name")->setText(QStringLiteral("Primeira"));
    next();
    EXPECT_EQ(text("setup-wizard-step"), "2 / 5");
    EXPECT_TRUE(part("setup-wizard-back")->isVisible());
    // The wizard is on its second step by now, yet the store name is saved again, since each
    // Continue saves the fields of all steps.
    field("setup-store-name")->setText(QStringLiteral("Segunda"));
    next();
    field("setup-store-name")->setText(QStringLiteral("Nunca salva"));
    // Popping the page is leaving without Continue: the third name is dropped, and the two saves
    // before it remain.
    PageNavigator::find(&root)->pop();
    settle();
    EXPECT_EQ(store.getString("loja_nome"), "Segunda");
    EXPECT_FALSE(state.hasCompletedSetupWizard());
    // Reopening starts on the first step with what was saved.
    open();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(field("setup-store-name")->text(), "Segunda");
}

TEST_F(SetupWizardTest, TheLastStepCompletesAndBackGoesOneStep)
{
    open();
    // The button is hidden on the first step, but click() works on a hidden button as well, so the
    // step itself must not go below 0.
    part<QToolButton>("setup-wizard-back")->click();
    EXPECT_EQ(wizard->currentStep(), 0);
    // Four Continues lead from step 0 to step 4, the last of the five.
    for (int i = 0; i < 4; ++i)
        next();
    EXPECT_EQ(wizard->currentStep(), 4);
    EXPECT_EQ(part<QPushButton>("setup-wizard-next")->text(), l10n->completeSetup());
    part<QToolButton>("setup-wizard-back")->click();
    EXPECT_EQ(wizard->currentStep(), 3);
    EXPECT_EQ(part<QPushButton>("setup-wizard-next")->text(), l10n->continueButton());
    next();
    // Clicked directly because this one closes the page, and next() would go on to read the
    // destroyed wizard.
    part<QPushButton>("setup-wizard-next")->click();
    ASSERT_TRUE(setupWaitFor([&] { return wizard.isNull(); }));
    EXPECT_TRUE(state.hasCompletedSetupWizard());
}

TEST_F(SetupWizardTest, RetentionAboveTheSliderIsSavedBackUnlessMoved)
{
    // 30 hours lies above the slider's end at 24. The pill shows the true value while the slider
    // can only stand at 24, so saving the slider's position would shorten the retention without
    // the user touching it.
    state.setClosedOrdersRetentionHours(30);
    settle();
    open();
    EXPECT_EQ(text("setup-retention-pill"), "30 h");
    EXPECT_EQ(part<QSlider>("setup-retention-slider")->value(), 24);
    next();
    EXPECT_EQ(state.closedOrdersRetentionHours(), 30);
    // Once the slider is moved its value counts, and the 30 hours are replaced by 5.
    part<QSlider>("setup-retention-slider")->setValue(5);
    EXPECT_EQ(text("setup-retention-pill"), "5 h");
    next();
    EXPECT_EQ(state.closedOrdersRetentionHours(), 5);
}

// The printer step lists the system's queues, the default first; a stored printer that is not listed stays
// chosen with no row or the no-printer choice marked; a tap chooses a queue; empty and failed lists say so.
TEST_F(SetupWizardTest, PrinterScanOutcomes)
{
    store.setString("desktop_windows_printer_url_v1", QStringLiteral("removida"));
    open();
    EXPECT_EQ(wizard->foundPrinters().size(), 2);
    // The system default is marked in its title. The address line below it appears only where the
    // id differs from the name, so "termica" has none.
    EXPECT_EQ(part<ElidedLabel>("setup-printer-device-0-title")->fullText(), "Escritório (padrao do sistema)");
    EXPECT_EQ(text("setup-printer-device-0-address"), "escritorio");
    EXPECT_EQ(part<ElidedLabel>("setup-printer-device-1-title")->fullText(), "termica");
    EXPECT_EQ(part("setup-printer-device-1-address"), nullptr);
    // No row and not even the no-printer choice is marked. Marking one would suggest that the
    // stored printer had been replaced.
    EXPECT_FALSE(part("setup-printer-device-0")->property("selected").toBool());
    EXPECT_FALSE(part("setup-printer-device-1")->property("selected").toBool());
    EXPECT_FALSE(part("setup-printer-none")->property("selected").toBool());
    next();
    EXPECT_EQ(store.getString("desktop_windows_printer_url_v1"), "removida");

    part<QPushButton>("setup-printer-device-1")->click();
    settle(); // the rows are drawn again
    EXPECT_TRUE(part("setup-printer-device-1")->property("selected").toBool());
    next();
    EXPECT_EQ(store.getString("desktop_windows_printer_url_v1"), "termica");

    struct Case {
        const char* name;
        bool fails;
        QString message;
    };
    // An empty list and a list that cannot be read are different outcomes with their own messages.
    const Case cases[] = {
        {"nothing installed", false, l10n->printerNoPairedFoundMessage()},
        {"the list cannot be read", true, l10n->printerFetchFailedMessage()},
    };
    for (const Case& c : cases) {
        fakePrinters->setPrinters({});
        if (c.fails)
            fakePrinters->failListing();
        auto* refresh = part<QToolButton>("setup-printer-refresh");
        // Uses isHidden() because isVisible() would also be false when a parent is not shown. What
        // matters here is that the button itself was not hidden.
        ASSERT_FALSE(refresh->isHidden()) << c.name;
        refresh->click();
        ASSERT_TRUE(setupWaitFor([&] { return !wizard->scanning(); })) << c.name;
        settle();
        EXPECT_EQ(text("setup-printer-message"), c.message) << c.name;
        EXPECT_EQ(wizard->selectedPrinter(), "termica") << c.name; // a scan never changes the choice
    }
}

// Skipping the printer step ("Continuar sem impressora") keeps the configured receipt printer, and the
// Bluetooth address is never the wizard's to touch.
TEST_F(SetupWizardTest, SkippingThePrinterKeepsTheConfiguredOne)
{
    store.setString("desktop_windows_printer_url_v1", QStringLiteral("termica"));
    store.setString("printer_addr", QStringLiteral("AA:BB"));
    open();
    EXPECT_TRUE(part("setup-printer-device-1")->property("selected").toBool());
    // The no-printer choice means leaving the setting as it is. It does not delete the stored
    // queue.
    part<QPushButton>("setup-printer-none")->click();
    EXPECT_TRUE(part("setup-printer-none")->property("selected").toBool());
    next();
    EXPECT_EQ(store.getString("desktop_windows_printer_url_v1"), "termica");
    EXPECT_EQ(store.getString("printer_addr"), "AA:BB");
    // With nothing configured, the skip writes no printer at all.
    store.remove("desktop_windows_printer_url_v1");
    // The setting was removed behind the open page, so a printer appearing now could only come
    // from the wizard writing the one it had loaded.
    next();
    EXPECT_FALSE(store.contains("desktop_windows_printer_url_v1"));
}

// With the test queues: the step lists the print system's queues, and the chosen one then gets the receipts.
class SetupWizardCupsTest : public SetupWizardTest {
protected:
    // The check for the test queue runs after the constructors, so the base fixture is already set
    // up by then.
    void SetUp() override { mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue}); }
};

TEST_F(SetupWizardCupsTest, TheStepListsTheSystemsQueues)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Replaced before open(), because the wizard takes the platform from this member when it asks
    // for its printing dependencies.
    printers = std::make_shared<CupsPrinterPlatform>();
    open();
    // The widget names of the rows contain the position in foundPrinters(), so the queue is looked
    // up by id and its index is used for the click. The position depends on the queues of the
    // machine; -1 means that the queue was not listed.
    int capture = -1;
    for (int i = 0; i < wizard->foundPrinters().size(); ++i)
        if (wizard->foundPrinters()[i].id == mesavo::test::kCaptureQueue)
            capture = i;
    ASSERT_GE(capture, 0);
    part<QPushButton>(QStringLiteral("setup-printer-device-%1").arg(capture))->click();
    next();
    EXPECT_EQ(store.getString("desktop_windows_printer_url_v1"), mesavo::test::kCaptureQueue);
}

TEST_F(SetupWizardTest, AccountLinkKeepsTheEarlierEmailWhenItFails)
{
    linked = QStringLiteral("antes@example.com");
    open();
    // linkAnswer is still empty, which is how an attempt without an account ends. The address that
    // was linked before must stay on the page.
    part<QPushButton>("setup-backup-link")->click();
    // The call count is part of the condition, because linking() alone would also be false before
    // the attempt has begun.
    ASSERT_TRUE(setupWaitFor([&] { return links == 1 && !wizard->linking(); }));
    settle();
    EXPECT_EQ(part<ElidedLabel>("setup-backup-email")->fullText(), "antes@example.com");
    linkAnswer = QStringLiteral("depois@example.com");
    part<QPushButton>("setup-backup-link")->click();
    ASSERT_TRUE(setupWaitFor([&] { return links == 2 && !wizard->linking(); }));
    settle();
    EXPECT_EQ(part<ElidedLabel>("setup-backup-email")->fullText(), "depois@example.com");
    // Neither the attempt without an answer nor the successful one may leave an error message on
    // the screen.
    EXPECT_FALSE(snack()->isShowing());
}

} // namespace
} // namespace mesavo::ui::test
