#pragma once

#include "models/change_notifier.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace mesavo {
class AppState;
}

namespace mesavo::ui {

// Rebuilds a report screen after the state changes: every change of one event-loop turn gives one
// rebuild, run on the next turn. A hidden screen computes nothing; it rebuilds when it is shown again.
// The screens schedule their own choices through it too, so no rebuild runs inside the signal that asked.
class ReportRebuildScheduler : public QObject {
    Q_OBJECT
public:
    ReportRebuildScheduler(AppState& state, QWidget* target, std::function<void()> rebuild);
    ~ReportRebuildScheduler() override;

    void schedule();
    // Rebuilds now (when shown) and drops a pending rebuild.
    void rebuildNow();
    bool isPending() const { return m_pending; }
    bool isStale() const { return m_stale; }
    int rebuildCount() const { return m_rebuilds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();

    AppState& m_state;
    QPointer<QWidget> m_target;
    std::function<void()> m_rebuild;
    ChangeNotifier::ListenerId m_listener = 0;
    bool m_pending = false;
    bool m_stale = false;
    int m_rebuilds = 0;
};

} // namespace mesavo::ui
