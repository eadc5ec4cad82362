#pragma once

#include "kit/material_icon.h"
#include "models/order_enums.h"
#include "printing/print_facade.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace mesavo::lan {
class LocalNetPinStore;
}

namespace mesavo::ui {

struct DesktopScope;
class ProgressRing;

// What the wizard reaches; empty members take the program's.
struct SetupWizardDeps {
    // The system's printers of the printer step; default: the shell's, else the program's.
    std::function<PrintDependencies()> printing;
    // The backup account: the linked e-mail and the interactive link; default: the program's backup service.
    std::function<std::optional<QString>()> linkedEmail;
    std::function<QCoro::Task<std::optional<QString>>()> linkAccount;
    // Where the waiters' PIN is kept; default: the shell's LAN host. None: read empty, never written.
    std::function<std::shared_ptr<lan::LocalNetPinStore>()> pinStore;
};

// The five-step assistant of the store's basic settings: store data, fee and retention, printer and receipt
// width, the waiters' server, the backup account. Each "Continuar" saves every step; completing also marks
// setup done and closes the page.
class SetupWizardScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetupWizardScreen(const DesktopScope& scope, SetupWizardDeps deps = {}, QWidget* parent = nullptr);

    // Pushes the wizard as a page over from; completes when it closes.
    static QCoro::Task<> open(QWidget* from, const DesktopScope& scope, SetupWizardDeps deps = {});

    int currentStep() const { return m_step; }
    bool loading() const { return m_loading; }
    // The last load stopped part-way: nothing is saved until a load succeeds.
    bool loadFailed() const { return m_loadFailed; }
    bool completing() const { return m_completing; }
    bool scanning() const { return m_scanning; }
    bool linking() const { return m_linking; }
    ServiceFeeMode feeMode() const { return m_feeMode; }
    double globalFeePercent() const { return m_globalPercent; }
    int retentionHours() const { return m_retentionHours; }
    // The receipt printer's queue chosen on the printer step; none: the stored one stays.
    const std::optional<QString>& selectedPrinter() const { return m_selectedPrinter; }
    const QList<SystemPrinter>& foundPrinters() const { return m_printers; }
    const std::optional<QString>& scanMessage() const { return m_scanMessage; }
    const std::optional<QString>& linkedEmail() const { return m_linkedEmail; }
    // Saves finished, successful or not (tests wait on it).
    int savesFinished() const { return m_savesFinished; }

Q_SIGNALS:
    void completed();

private:
    QCoro::Task<> load();
    QCoro::Task<> reload();
    QCoro::Task<bool> saveCurrentState();
    QCoro::Task<> nextStep();
    void prevStep();
    QCoro::Task<> completeWizard();
    QCoro::Task<> scanPrinters();
    QCoro::Task<> linkGoogleAccount();
    void closePage();

    void buildChrome();
    QWidget* buildPage0();
    QWidget* buildPage1();
    QWidget* buildPage2();
    QWidget* buildPage3();
    QWidget* buildPage4();
    QWidget* infoBanner(MaterialIcon icon, const QString& text, QWidget* parent);
    QLineEdit* inputField(const QString& name, const QString& label, MaterialIcon icon, QWidget* parent, QVBoxLayout* into);
    QPushButton* feeChip(const QString& name, MaterialIcon icon, const QString& label, ServiceFeeMode mode, QWidget* parent);
    QWidget* buildPerTypeFields(QWidget* parent);
    void perTypeRow(QVBoxLayout* into, const QString& label, QLineEdit* field);
    void goToStep(int step, bool forward);
    void renderChrome();
    void renderFee();
    void renderRetention();
    void renderPrinter();
    void renderAccount();
    PrintDependencies printing() const;

    const DesktopScope& m_scope;
    SetupWizardDeps m_deps;

    // Fields.
    QLineEdit* m_storeName = nullptr;
    QLineEdit* m_storePhone = nullptr;
    QLineEdit* m_storeAddress = nullptr;
    QLineEdit* m_receiptWidth = nullptr;
    QLineEdit* m_serverPort = nullptr;
    QLineEdit* m_serverPin = nullptr;
    QLineEdit* m_globalField = nullptr;
    QLineEdit* m_tableFee = nullptr;
    QLineEdit* m_counterFee = nullptr;
    QLineEdit* m_deliveryFee = nullptr;

    QList<SystemPrinter> m_printers;
    bool m_scanning = false;
    std::optional<QString> m_selectedPrinter;
    std::optional<QString> m_scanMessage;
    int m_step = 0;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_completing = false;
    bool m_linking = false;
    std::optional<QString> m_linkedEmail;
    int m_retentionHours = 3;
    ServiceFeeMode m_feeMode = ServiceFeeMode::none;
    double m_globalPercent = 0;
    int m_savesFinished = 0;

    // Chrome.
    QStackedWidget* m_top = nullptr; // loading | wizard
    QToolButton* m_back = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_skip = nullptr;
    QList<QFrame*> m_segments;
    QWidget* m_stepCard = nullptr;
    QWidget* m_loadFailedBanner = nullptr;
    QLabel* m_stepIcon = nullptr;
    QLabel* m_stepTitle = nullptr;
    QLabel* m_stepNumber = nullptr;
    QStackedWidget* m_pager = nullptr;
    QPushButton* m_next = nullptr;
    ProgressRing* m_nextRing = nullptr;

    // Dynamic parts of the pages.
    QList<QPushButton*> m_feeChips;
    QWidget* m_feeGlobal = nullptr;
    QWidget* m_feePerType = nullptr;
    QLabel* m_retentionLabel = nullptr;
    QLabel* m_retentionPill = nullptr;
    QSlider* m_retentionSlider = nullptr;
    QVBoxLayout* m_printerBody = nullptr;
    QWidget* m_printerRefreshSlot = nullptr;
    QToolButton* m_printerRefresh = nullptr;
    ProgressRing* m_printerRing = nullptr;
    QPushButton* m_noPrinter = nullptr;
    QVBoxLayout* m_accountBody = nullptr;
    QPushButton* m_linkButton = nullptr;
};

} // namespace mesavo::ui
