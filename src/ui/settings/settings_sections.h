#pragma once

// The settings sections that other work areas build, as the hub reaches them: one factory per destination.
// A destination whose section is not in this version gets a placeholder with its title and icon; the work
// area that builds it replaces its own factory here and nothing else.

#include "models/diagnostics.h"
#include "settings/settings_destination.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mesavo::ui {

struct DesktopScope;

// What every section factory is given.
struct SettingsSectionContext {
    const DesktopScope& scope;
    bool desktopMode = false;
    // Opens another destination of the hub by its id ("company_profile", "business", ...).
    std::function<void(const QString& destinationId)> openDestination;
};

// The hub's one diagnostics run, as the summary card and the health panel read it.
struct SettingsDiagnosticsRun {
    enum class Phase { none, pending, finished, failed };
    Phase phase = Phase::none;
    QList<DiagnosticResult> results;
};

QWidget* makeLocalNetworkSection(const SettingsSectionContext& context, QWidget* parent);
QWidget* makeGarcomModeSection(const SettingsSectionContext& context, QWidget* parent);
QWidget* makeOnlineMenuSection(const SettingsSectionContext& context, QWidget* parent);
QWidget* makeStockSection(const SettingsSectionContext& context, QWidget* parent);
QWidget* makePrinterSection(const SettingsSectionContext& context, QWidget* parent);
QWidget* makeProductionSectorsSection(const SettingsSectionContext& context, QWidget* parent);
QWidget* makeBackupSection(const SettingsSectionContext& context, QWidget* parent);
QWidget* makeSupportSection(const SettingsSectionContext& context, QWidget* parent);
// The company account screen in its embedded form.
QWidget* makeCompanyProfileSection(const SettingsSectionContext& context, QWidget* parent);
// The cash reminder card of the system section, in the section's layout.
QWidget* makeCashReminderCard(const SettingsSectionContext& context, QWidget* parent);
// The list layout's diagnostics summary card.
QWidget* makeDiagnosticsSummaryCard(const SettingsSectionContext& context, const SettingsDiagnosticsRun& run,
                                    std::function<void()> refresh,
                                    std::function<void(QString group, std::optional<QString> target)> openSection,
                                    QWidget* parent);

// The payment methods manager over from: the final names, or none when dismissed. Each edit is saved as made.
QCoro::Task<std::optional<QStringList>> openPaymentMethodsManager(QWidget* from, const SettingsSectionContext& context,
                                                                   QStringList names, QString currencyCode);
// Pages pushed over the work area; each completes when its page closes.
QCoro::Task<> openPrintLogPage(QWidget* from, const SettingsSectionContext& context);
QCoro::Task<> openSetupWizardPage(QWidget* from, const SettingsSectionContext& context);
QCoro::Task<> openDiagnosticsPage(QWidget* from, const SettingsSectionContext& context);

// The plain card a destination shows while its section is not in this version.
QWidget* makeSettingsPlaceholder(const QString& title, MaterialIcon icon, const QString& missing, QWidget* parent);

} // namespace mesavo::ui
