#pragma once

#include "models/local_date_time.h"
#include "settings/settings_destination.h"
#include "settings/settings_sections.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class LanHostPort;
class SettingsGrid;

// What the hub hands to its desktop dashboard.
struct DesktopConfigDashboardInputs {
    QList<SettingsDestination> destinations; // the five groups, in order
    SettingsDiagnosticsRun diagnostics;
    std::function<void()> refresh;
    std::function<void(const SettingsDestination&)> openDestination;
    std::function<void(const QString& group, const std::optional<QString>& target)> openSection;
    std::optional<QString> storeName;
    std::optional<QString> storeId;
    std::optional<QString> installationId;
    std::optional<LocalDateTime> lastBackup;
    std::shared_ptr<LanHostPort> lanHost; // may be empty
};

// The desktop settings home: who this computer is, the last backup and the local server, the store's pending
// checks, the groups and the technical ids support asks for. It keeps no state: the hub builds it anew.
class DesktopConfigDashboard : public QWidget {
    Q_OBJECT
public:
    DesktopConfigDashboard(const AppLocalizations& l10n, DesktopConfigDashboardInputs inputs, QWidget* parent = nullptr);

    static int gridColumnsFor(int width);
    static int sideMarginFor(int width);
    static int healthColumnsFor(int innerWidth);
    // The trimmed store name, or "Loja local".
    static QString shownStoreName(const AppLocalizations& l10n, const std::optional<QString>& name);
    // The server item's value: approved waiters while the host runs, else "Desligado".
    static QString serverValue(const AppLocalizations& l10n, const LanHostPort* host);

    int gridColumns() const;
    int sideMargin() const { return m_margin; }
    int healthColumns() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildStatus(QWidget* parent);
    QWidget* buildHealth(QWidget* parent);
    QWidget* buildGrid(QWidget* parent);
    QWidget* buildTechnical(QWidget* parent);
    void updateServer();

    const AppLocalizations& m_l10n;
    DesktopConfigDashboardInputs m_in;
    QScrollArea* m_scroll;
    QVBoxLayout* m_body = nullptr;
    SettingsGrid* m_grid = nullptr;
    SettingsGrid* m_health = nullptr;
    QLabel* m_serverValue = nullptr;
    QWidget* m_serverIcon = nullptr;
    int m_margin = 16;
};

} // namespace mesavo::ui
