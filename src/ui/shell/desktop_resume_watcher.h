#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace mesavo::ui {

// Tells when the program comes back to the user after being away. A Linux desktop reports no hidden or
// suspended application state (only the mobile platforms do): away is the main window hidden (to the tray),
// minimised or no longer exposed (X11 unmaps a minimised window); back is that window shown, restored,
// exposed or activated again (Wayland tells nothing of a restore but the activation that follows it). The
// platform's own hidden or suspended state counts too, where there is one. One resumed() per time away.
class DesktopResumeWatcher : public QObject {
    Q_OBJECT
public:
    // window: the main window; none watches the application state only.
    explicit DesktopResumeWatcher(QWidget* window, QObject* parent = nullptr);
    ~DesktopResumeWatcher() override;

    bool away() const { return m_away; }

Q_SIGNALS:
    void resumed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followHandle();
    void leave() { m_away = true; }
    void comeBack();

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    bool m_away = false;
};

} // namespace mesavo::ui
