#pragma once

#include "shell/desktop_navigation.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_workspace_controller.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace mesavo::ui {

class DesktopSidebar;
class DesktopTray;
class ElidedLabel;

// The main window of a desktop in server mode: the sidebar, the work areas of the eight destinations
// (all kept built, one shown), the keyboard shortcuts, the quick search, the tray icon and what closing
// the window means, the update notice, the online-order banner and the switch to waiter mode.
class DesktopShell : public QWidget {
    Q_OBJECT
public:
    enum class Layout { narrow, compact, full };
    static constexpr int kCompactFrom = 900;
    static constexpr int kFullFrom = 1180;

    // onSwitchToWaiter: completes when the desktop has switched (the gate replaces the shell).
    DesktopShell(const DesktopScope& scope, std::function<QCoro::Task<>()> onSwitchToWaiter, QWidget* parent = nullptr);
    ~DesktopShell() override;

    int selectedIndex() const { return m_selectedIndex; }
    Layout currentLayout() const { return m_layout; }
    QWidget* page(int index) const;
    DesktopWorkspaceController& workspace() { return m_workspace; }
    DesktopTray& tray() { return *m_tray; }
    // The store's name as shown now; it follows the stored one.
    QString storeName() const { return m_storeName; }

    // Closing rules and leaving, public for the window control and the tray.
    void onWindowClose();
    QCoro::Task<> exitApp();
    QCoro::Task<> selectDestination(int index);
    void showQuickSearch();
    QCoro::Task<> switchToWaiter();
    // After a sign-out of the company account: the LAN host stopped (when it is not) and awaited, then the
    // exit action of whoever made the shell, if any.
    QCoro::Task<> exitSession();
    void setExitSessionAction(std::function<QCoro::Task<>()> action) { m_onExitSession = std::move(action); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    void applyLayout();
    void refreshDestinations();
    // The store's name read again: a rename shows at once in the sidebar and the top bar.
    void refreshStoreName();
    void setOverlayOpen(bool open);
    void handleShortcut(DesktopWorkspaceCommandType type);
    void showOnlineOrderAlert(const DesktopOrderAlert& alert);
    QCoro::Task<> checkForUpdates();
    QCoro::Task<> showUpdateDialog();
    bool hasPendingEdits() const;
    bool supportShowing() const { return m_selectedIndex == kSupportDestination; }
    void placeOverlay();

    const DesktopScope& m_scope;
    std::function<QCoro::Task<>()> m_onSwitchToWaiter;
    std::function<QCoro::Task<>()> m_onExitSession;
    DesktopWorkspaceController m_workspace;
    DesktopTray* m_tray;
    DesktopSidebar* m_sidebar;
    DesktopSidebar* m_overlaySidebar;
    QWidget* m_scrim;
    QWidget* m_topBar;
    QToolButton* m_menuButton;
    ElidedLabel* m_topBarStore;
    QPushButton* m_updateNotice;
    QStackedWidget* m_pages;
    QList<QWidget*> m_pageWidgets;
    int m_selectedIndex = 0;
    Layout m_layout = Layout::full;
    bool m_exiting = false;
    bool m_overlayOpen = false;
    bool m_updateDialogOpen = false;
    bool m_focusTaken = false;
    QString m_storeName;
    QString m_installId;
    quint64 m_stateListener = 0;
    bool m_storeNameQueued = false;
    DesktopUpdateNotice m_update;
};

} // namespace mesavo::ui
