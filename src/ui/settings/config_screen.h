#pragma once

#include "models/change_notifier.h"
#include "models/local_date_time.h"
#include "settings/settings_destination.h"
#include "settings/settings_sections.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace mesavo::ui {

struct DesktopScope;
class DesktopConfigDashboard;

// What the hub is opened with; fixed for the life of one hub.
struct ConfigScreenOptions {
    std::optional<QString> initialSectionId; // group to open once, after the first frame
    std::optional<QString> initialTargetId;  // destination inside that group
    bool showDiagnostics = false;
    bool desktopMode = false;
    // Desktop layout: opens the shell's own support page instead of the support section.
    std::function<void()> onOpenSupport;
    // The store's name, read each time the dashboard is made, so that a rename shows on the way back to it.
    std::function<QString()> storeName;
    std::optional<QString> storeId;
    std::optional<QString> installationId;
};

// What the hub reads through; empty members take the program's.
struct ConfigScreenDeps {
    std::function<std::optional<LocalDateTime>()> lastBackupTime;
};

// The one entry to every setting: five groups, resolved from a group id and an optional sub-target to one
// destination. The desktop layout shows the dashboard or one destination embedded under a back bar; the
// list layout shows tiles and pushes each destination as a page.
class ConfigScreen : public QWidget {
    Q_OBJECT
public:
    ConfigScreen(const DesktopScope& scope, ConfigScreenOptions options, QWidget* parent = nullptr,
                 ConfigScreenDeps deps = {});
    ~ConfigScreen() override;

    // The destination an address leads to, made in the current catalogue.
    SettingsDestination destinationFor(const QString& groupId, const std::optional<QString>& subTarget) const;
    // A destination by its own id (group, group entry or one of the on-demand ones).
    SettingsDestination destinationById(const QString& id) const;
    QList<SettingsDestination> mainDestinations() const;

    void openSection(const QString& groupId, const std::optional<QString>& subTarget);
    void openDestination(const SettingsDestination& destination);
    void refreshDiagnostics();
    // Desktop layout: back from the embedded destination to the dashboard.
    void showDashboard();

    bool desktopMode() const { return m_options.desktopMode; }
    // Desktop layout: the embedded destination's id; empty on the dashboard.
    QString selectedDestinationId() const { return m_selected ? m_selected->id : QString(); }
    const SettingsDiagnosticsRun& diagnostics() const { return m_run; }
    int diagnosticsRuns() const { return m_runs; }

Q_SIGNALS:
    void diagnosticsChanged();

private:
    void rebuild();
    void scheduleRebuild();
    QWidget* buildDashboard();
    QWidget* buildEmbedded(const SettingsDestination& destination);
    QWidget* buildList();
    void runDiagnostics();
    QCoro::Task<> awaitDiagnostics(quint64 generation);
    SettingsSectionContext sectionContext(bool desktop) const;
    SettingsDestination groupMenu(const QString& id, const QString& title, const QString& subtitle, MaterialIcon icon,
                                  QList<SettingsDestination> items) const;
    QList<SettingsDestination> operationsDestinations() const;
    QList<SettingsDestination> backupSupportDestinations() const;
    void openInitialTarget();
    void pushDestinationPage(const SettingsDestination& destination);

    const DesktopScope& m_scope;
    const ConfigScreenOptions m_options;
    ConfigScreenDeps m_deps;
    SettingsDiagnosticsRun m_run;
    quint64 m_runGeneration = 0;
    int m_runs = 0;
    bool m_initialTargetOpened = false;
    std::optional<SettingsDestination> m_selected;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
    DesktopConfigDashboard* m_dashboard = nullptr;
    QVariantAnimation* m_stagger = nullptr;
    QList<QWidget*> m_staggered;
    double m_staggerProgress = 1.0;
    ChangeNotifier::ListenerId m_listener = 0;
    bool m_queued = false;
};

// The hub in its list layout, both flags off, opening the group and target once it is shown: for the
// orders screen's operational alerts.
ConfigScreen* makeSettingsHubPage(const DesktopScope& scope, const QString& sectionId, const std::optional<QString>& targetId,
                                  QWidget* parent);
// The same, pushed over the work area that holds from; completes when it closes.
QCoro::Task<> openSettingsHub(QWidget* from, const DesktopScope& scope, QString sectionId, std::optional<QString> targetId);

} // namespace mesavo::ui
