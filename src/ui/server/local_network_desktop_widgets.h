#pragma once

#include <QFrame>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The desktop team monitor's chip: "Servidor ativo" in green or "Servidor desligado" in amber.
class DesktopServerStatusChip : public QFrame {
    Q_OBJECT
public:
    DesktopServerStatusChip(const AppLocalizations& l10n, bool running, QWidget* parent = nullptr);
};

// Two figures side by side: connected waiters and those waiting for approval.
class DesktopTeamMetrics : public QFrame {
    Q_OBJECT
public:
    DesktopTeamMetrics(const AppLocalizations& l10n, int connectedCount, int pendingCount, QWidget* parent = nullptr);
};

} // namespace mesavo::ui
