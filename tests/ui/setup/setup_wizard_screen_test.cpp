#include "setup_test_support.h"

#include "kit/detached_task.h"
#include "kit/elided_label.h"
#include "kit/page_navigator.h"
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

class SetupWizardTest : public ShellFixture {
protected:
    SetupWizardTest() : log(dataDir.filePath(QStringLiteral("print_log.sqlite")))
    {
        animations::setEnabled(false);
        QCoro::waitFor(state.initialize());
        settle();
        SnackbarHost::install(&root);
        root.resize(1000, 800);
        PageNavigator::markWorkArea(&root);
        root.show();
    }
    ~SetupWizardTest() override
    {
        if (auto* navigator = PageNavigator::find(&root))
            while (navigator->depth() > 0)
                navigator->pop();
        delete wizard.data();
        settle();
        animations::setEnabled(true);
    }

    SetupWizardDeps deps()
    {
        SetupWizardDeps d;
        d.printing = [this] { return PrintDependencies{&store, &log, nullptr, bluetooth, false, nullptr}; };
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
        startDetached(std::move(task), "wizard test");
        settle();
        wizard = root.findChild<SetupWizardScreen*>(QStringLiteral("setup-wizard"));
        ASSERT_NE(wizard, nullptr);
        ASSERT_TRUE(setupWaitFor([&] { return !wizard->loading() && !wizard->scanning(); }));
        settle();
    }
    template <typename T = QWidget>
    T* part(const QString& name) const
    {
        return wizard->findChild<T*>(name);
    }
    QLineEdit* field(const QString& name) const { return part<QLineEdit>(name); }
    QString text(const QString& name) const
    {
        auto* label = part<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    void next()
    {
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
    std::shared_ptr<mesavo::test::SetupFakeBluetoothClient> bluetooth = std::make_shared<mesavo::test::SetupFakeBluetoothClient>();
    std::shared_ptr<mesavo::test::SetupMemoryPinStore> pins = std::make_shared<mesavo::test::SetupMemoryPinStore>();
    std::optional<QString> linked;
    std::optional<QString> linkAnswer;
    int links = 0;
    QPointer<SetupWizardScreen> wizard;
};

TEST_F(SetupWizardTest, LoadsTheStoredValues)
{
    store.setString("loja_nome", QStringLiteral("Cantina"));
    store.setString("loja_fone", QStringLiteral("(11) 5555-0000"));
    store.setInt("cupom_largura", 42);
    store.setString("printer_addr", QStringLiteral("AA:BB"));
    pins->pin = QStringLiteral("4321");
    linked = QStringLiteral("loja@example.com");
    QCoro::waitFor(state.updateServiceFeeConfig(QHash<GenericOrderType, double>{{GenericOrderType::mesa, 12.5}}, 0.0,
                                                ServiceFeeMode::porTipo));
    open();
    EXPECT_EQ(field("setup-store-name")->text(), "Cantina");
    EXPECT_EQ(field("setup-store-phone")->text(), "(11) 5555-0000");
    EXPECT_EQ(field("setup-store-address")->text(), "");
    EXPECT_EQ(field("setup-receipt-width")->text(), "42");
    EXPECT_EQ(field("setup-server-port")->text(), "43210");
    EXPECT_EQ(field("setup-server-pin")->text(), "4321");
    // The shortest form: 12.5 is not rounded to 13; a type without a stored percent shows 0.
    EXPECT_EQ(field("setup-fee-table")->text(), "12.5");
    EXPECT_EQ(field("setup-fee-counter")->text(), "0");
    EXPECT_EQ(field("setup-fee-global-percent")->text(), "");
    EXPECT_EQ(wizard->feeMode(), ServiceFeeMode::porTipo);
    EXPECT_EQ(wizard->selectedPrinterAddress(), "AA:BB");
    EXPECT_EQ(text("setup-retention-pill"), "3 h");
    EXPECT_EQ(text("setup-retention-label"), QString::fromUtf8("Pedidos fechados visíveis por"));
    EXPECT_EQ(part<QSlider>("setup-retention-slider")->value(), 3);
    EXPECT_EQ(part<ElidedLabel>("setup-backup-email")->fullText(), "loja@example.com");
    EXPECT_EQ(text("setup-wizard-step"), "1 / 5");
    EXPECT_FALSE(part("setup-wizard-back")->isVisible());
}

// A failed load ends loading and says so, on the snackbar and on the page.
TEST_F(SetupWizardTest, AFailedLoadEndsLoadingWithASnackbar)
{
    store.setInt("loja_nome", 5); // a damaged store: the name is not a text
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
    store.setString("printer_addr", QStringLiteral("AA:BB"));
    pins->pin = QStringLiteral("4321");
    QCoro::waitFor(state.updateServiceFeeConfig(QHash<GenericOrderType, double>{{GenericOrderType::mesa, 12.5}}, 0.0,
                                                ServiceFeeMode::porTipo));
    pins->failReads = true;
    open();
    ASSERT_TRUE(wizard->loadFailed());
    auto* continueButton = part<QPushButton>("setup-wizard-next");
    auto* skip = part<QPushButton>("setup-wizard-skip");
    EXPECT_FALSE(continueButton->isEnabled());
    EXPECT_FALSE(skip->isEnabled());
    continueButton->click();
    skip->click();
    settle();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_EQ(depth(), 1) << "the page stays";
    EXPECT_EQ(store.getString("printer_addr"), QStringLiteral("AA:BB"));
    EXPECT_EQ(pins->writes, 0);
    EXPECT_EQ(pins->pin, QStringLiteral("4321"));
    EXPECT_EQ(state.serviceFeeMode(), ServiceFeeMode::porTipo);
    EXPECT_FALSE(state.hasCompletedSetupWizard());

    // Loaded again, "Continuar" saves as always, with the values that are now known.
    pins->failReads = false;
    part<QPushButton>("setup-wizard-reload")->click();
    ASSERT_TRUE(setupWaitFor([&] { return !wizard->loading() && !wizard->scanning(); }));
    settle();
    EXPECT_FALSE(wizard->loadFailed());
    EXPECT_FALSE(part("setup-wizard-load-failed")->isVisible());
    EXPECT_EQ(field("setup-server-pin")->text(), QStringLiteral("4321"));
    ASSERT_TRUE(continueButton->isEnabled());
    next();
    EXPECT_EQ(wizard->currentStep(), 1);
    EXPECT_EQ(store.getString("printer_addr"), QStringLiteral("AA:BB"));
    EXPECT_EQ(pins->pin, QStringLiteral("4321"));
    EXPECT_EQ(pins->writes, 1);
    EXPECT_EQ(state.serviceFeeMode(), ServiceFeeMode::porTipo);
}

TEST_F(SetupWizardTest, ContinueSavesEveryStepParsed)
{
    open();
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
        if (wizard->currentStep() == 4)
            part<QToolButton>("setup-wizard-back")->click();
        next();
        EXPECT_EQ(store.getString("loja_nome"), QString::fromUtf8(c.savedName)) << c.name;
        EXPECT_EQ(store.getInt("cupom_largura"), c.savedWidth) << c.width;
        EXPECT_EQ(store.getInt("garcom_server_port"), c.savedPort) << c.port;
    }
    EXPECT_FALSE(state.hasCompletedSetupWizard());
}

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
    const Case cases[] = {
        {"none keeps both", "setup-fee-none", nullptr, "50", 12.5, 12.5, ServiceFeeMode::none},
        {"global unedited keeps 12.5", "setup-fee-global", nullptr, "50", 12.5, 12.5, ServiceFeeMode::global},
        {"global with a comma", "setup-fee-global", "10,5", nullptr, 10.5, 12.5, ServiceFeeMode::global},
        {"by type unedited keeps 12.5", "setup-fee-by-type", nullptr, nullptr, 12.5, 12.5, ServiceFeeMode::porTipo},
        {"by type with a comma", "setup-fee-by-type", nullptr, "7,25", 12.5, 7.25, ServiceFeeMode::porTipo},
    };
    for (const Case& c : cases) {
        QCoro::waitFor(state.updateServiceFeeConfig(stored, 12.5, ServiceFeeMode::global));
        delete wizard.data();
        if (auto* navigator = PageNavigator::find(&root))
            while (navigator->depth() > 0)
                navigator->pop();
        settle();
        open();
        part<QPushButton>(QString::fromLatin1(c.chip))->click();
        if (c.global) {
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
        EXPECT_DOUBLE_EQ(state.serviceFeeByType().value(GenericOrderType::delivery), 4) << c.name;
    }
}

// The PIN goes to the protected store only; without one it is never written.
TEST_F(SetupWizardTest, ThePinGoesToTheProtectedStore)
{
    open();
    field("setup-server-pin")->setText(QStringLiteral("  12 34 "));
    next();
    EXPECT_EQ(pins->pin, "12 34");
    EXPECT_FALSE(store.contains("garcom_server_pin"));
    for (const QString& key : store.keys())
        EXPECT_FALSE(store.typeOf(key) == PreferenceType::text && store.getString(key) == "12 34") << key.toStdString();
    delete wizard.data();
    if (auto* navigator = PageNavigator::find(&root))
        navigator->pop();
    settle();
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
    next();
    EXPECT_EQ(wizard->currentStep(), 0);
    EXPECT_TRUE(snack()->isShowing());
    EXPECT_TRUE(snack()->message().startsWith("Erro ao salvar: ")) << snack()->message().toStdString();
    part<QPushButton>("setup-wizard-skip")->click();
    ASSERT_TRUE(setupWaitFor([&] { return !wizard->completing(); }));
    settle();
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(state.hasCompletedSetupWizard());
    EXPECT_TRUE(part("setup-wizard-skip")->isEnabled());
    EXPECT_TRUE(part("setup-wizard-next")->isEnabled());
}

TEST_F(SetupWizardTest, SkipOnTheFirstStepSavesMarksAndCloses)
{
    store.setInt("cupom_largura", 48);
    open();
    ASSERT_EQ(depth(), 1);
    part<QPushButton>("setup-wizard-skip")->click();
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
    field("setup-store-name")->setText(QStringLiteral("Segunda"));
    next();
    field("setup-store-name")->setText(QStringLiteral("Nunca salva"));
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
    part<QToolButton>("setup-wizard-back")->click();
    EXPECT_EQ(wizard->currentStep(), 0);
    for (int i = 0; i < 4; ++i)
        next();
    EXPECT_EQ(wizard->currentStep(), 4);
    EXPECT_EQ(part<QPushButton>("setup-wizard-next")->text(), l10n->completeSetup());
    part<QToolButton>("setup-wizard-back")->click();
    EXPECT_EQ(wizard->currentStep(), 3);
    EXPECT_EQ(part<QPushButton>("setup-wizard-next")->text(), l10n->continueButton());
    next();
    part<QPushButton>("setup-wizard-next")->click();
    ASSERT_TRUE(setupWaitFor([&] { return wizard.isNull(); }));
    EXPECT_TRUE(state.hasCompletedSetupWizard());
}

TEST_F(SetupWizardTest, RetentionAboveTheSliderIsSavedBackUnlessMoved)
{
    state.setClosedOrdersRetentionHours(30);
    settle();
    open();
    EXPECT_EQ(text("setup-retention-pill"), "30 h");
    EXPECT_EQ(part<QSlider>("setup-retention-slider")->value(), 24);
    next();
    EXPECT_EQ(state.closedOrdersRetentionHours(), 30);
    part<QSlider>("setup-retention-slider")->setValue(5);
    EXPECT_EQ(text("setup-retention-pill"), "5 h");
    next();
    EXPECT_EQ(state.closedOrdersRetentionHours(), 5);
}

TEST_F(SetupWizardTest, PrinterScanOutcomes)
{
    const BluetoothDevice named{QStringLiteral("MPT-II"), QStringLiteral("AA:BB")};
    const BluetoothDevice unnamed{QString(), QStringLiteral("CC:DD")};
    store.setString("printer_addr", QStringLiteral("ZZ:99"));
    bluetooth->devices = {named, unnamed};
    open();
    // The saved address is not among them: it stays selected and no row or the no-printer choice is marked.
    EXPECT_EQ(wizard->foundDevices().size(), 2);
    EXPECT_EQ(part<ElidedLabel>("setup-printer-device-0-title")->fullText(), "MPT-II");
    EXPECT_EQ(text("setup-printer-device-0-address"), "AA:BB");
    EXPECT_EQ(part<ElidedLabel>("setup-printer-device-1-title")->fullText(), "CC:DD");
    EXPECT_EQ(part("setup-printer-device-1-address"), nullptr);
    EXPECT_FALSE(part("setup-printer-device-0")->property("selected").toBool());
    EXPECT_FALSE(part("setup-printer-device-1")->property("selected").toBool());
    EXPECT_FALSE(part("setup-printer-none")->property("selected").toBool());
    next();
    EXPECT_EQ(store.getString("printer_addr"), "ZZ:99");

    struct Case {
        const char* name;
        std::optional<bool> on;
        bool throws;
        QString message;
        bool openButton;
        bool snack;
    };
    const Case cases[] = {
        {"off", false, false, l10n->uiAtiveBluetoothAparelhoBuscarImpressorasPareadas(), true, true},
        {"fails", true, true, l10n->printerFetchFailedMessage(), false, false},
        {"nothing paired", true, false, l10n->printerNoPairedFoundMessage(), false, false},
    };
    for (const Case& c : cases) {
        snack()->hideCurrent();
        bluetooth->on = c.on;
        bluetooth->throws = c.throws;
        bluetooth->devices = {};
        auto* refresh = part<QToolButton>("setup-printer-refresh");
        ASSERT_FALSE(refresh->isHidden()) << c.name;
        refresh->click();
        ASSERT_TRUE(setupWaitFor([&] { return !wizard->scanning(); })) << c.name;
        settle();
        EXPECT_EQ(text("setup-printer-message"), c.message) << c.name;
        EXPECT_EQ(part("setup-printer-open-bluetooth") != nullptr, c.openButton) << c.name;
        EXPECT_EQ(snack()->isShowing(), c.snack) << c.name;
        EXPECT_EQ(wizard->selectedPrinterAddress(), "ZZ:99") << c.name;
    }
    bluetooth->on = false;
    part<QToolButton>("setup-printer-refresh")->click();
    ASSERT_TRUE(setupWaitFor([&] { return !wizard->scanning(); }));
    settle();
    part<QPushButton>("setup-printer-open-bluetooth")->click();
    EXPECT_EQ(bluetooth->settingsOpened, 1);
}

// The first scan runs without feedback; the null client of this desktop ends with no paired device.
TEST_F(SetupWizardTest, TheFirstScanIsQuietAndTheNullClientFindsNothing)
{
    bluetooth->on = false;
    open();
    EXPECT_TRUE(wizard->bluetoothOff());
    EXPECT_FALSE(snack()->isShowing());
    EXPECT_NE(part("setup-printer-open-bluetooth"), nullptr);
    delete wizard.data();
    PageNavigator::find(&root)->pop();
    settle();

    auto null = std::make_shared<NullBluetoothPrinterClient>();
    SetupWizardDeps d = deps();
    d.printing = [this, null] { return PrintDependencies{&store, &log, nullptr, null, false, nullptr}; };
    auto task = SetupWizardScreen::open(&root, scope, d);
    startDetached(std::move(task), "wizard test");
    settle();
    wizard = root.findChild<SetupWizardScreen*>(QStringLiteral("setup-wizard"));
    ASSERT_TRUE(setupWaitFor([&] { return wizard && !wizard->loading() && !wizard->scanning(); }));
    settle();
    EXPECT_EQ(text("setup-printer-message"), l10n->printerNoPairedFoundMessage());
    // Choosing no printer and continuing removes the saved address.
    store.setString("printer_addr", QStringLiteral("AA:BB"));
    part<QPushButton>("setup-printer-none")->click();
    EXPECT_TRUE(part("setup-printer-none")->property("selected").toBool());
    next();
    EXPECT_FALSE(store.contains("printer_addr"));
}

TEST_F(SetupWizardTest, AccountLinkKeepsTheEarlierEmailWhenItFails)
{
    linked = QStringLiteral("antes@example.com");
    open();
    part<QPushButton>("setup-backup-link")->click();
    ASSERT_TRUE(setupWaitFor([&] { return links == 1 && !wizard->linking(); }));
    settle();
    EXPECT_EQ(part<ElidedLabel>("setup-backup-email")->fullText(), "antes@example.com");
    linkAnswer = QStringLiteral("depois@example.com");
    part<QPushButton>("setup-backup-link")->click();
    ASSERT_TRUE(setupWaitFor([&] { return links == 2 && !wizard->linking(); }));
    settle();
    EXPECT_EQ(part<ElidedLabel>("setup-backup-email")->fullText(), "depois@example.com");
    EXPECT_FALSE(snack()->isShowing());
}

} // namespace
} // namespace mesavo::ui::test
