#pragma once

#include "shell/desktop_scope.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QPushButton;

namespace mesavo::ui {

class DesktopShell;

// Before the store's setup is complete: two ways to start (restore a backup or start empty). Afterwards:
// the shell, built once and kept while setup stays complete.
class DesktopFirstRunGate : public QWidget {
    Q_OBJECT
public:
    // Side by side from this window width (680 px for the cards inside the 32 px margins).
    static constexpr int kSideBySideFrom = 744;

    DesktopFirstRunGate(const DesktopScope& scope, std::function<QCoro::Task<>()> onSwitchToWaiter, QWidget* parent = nullptr);
    ~DesktopFirstRunGate() override;

    DesktopShell* shell() const { return m_shell; }
    bool isRestoring() const { return m_restoring; }
    bool cardsSideBySide() const;

    QCoro::Task<> restoreBackup();
    QCoro::Task<> startEmpty();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildSetupScreen();
    void applyCardDirection();
    void setRestoring(bool restoring);

    const DesktopScope& m_scope;
    std::function<QCoro::Task<>()> m_onSwitchToWaiter;
    quint64 m_listener = 0;
    bool m_restoring = false;
    QWidget* m_setup = nullptr;
    DesktopShell* m_shell = nullptr;
    QBoxLayout* m_cards = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_startButton = nullptr;
};

} // namespace mesavo::ui
