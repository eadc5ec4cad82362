/*
 * Folds the requests made before a zero-delay timer fires into one run of the rebuild callback.
 * When the target is not visible at that moment, only a stale mark is kept, and the Show event
 * seen by the filter queues the run again.
 */
#include "reports/common/report_rebuild_scheduler.h"

#include "state/app_state.h"

#include <QEvent>
#include <QTimer>

namespace mesavo::ui {

ReportRebuildScheduler::ReportRebuildScheduler(AppState& state, QWidget* target, std::function<void()> rebuild)
    : QObject(target), m_state(state), m_target(target), m_rebuild(std::move(rebuild))
{
    target->installEventFilter(this);
    m_listener = m_state.addListener([this] { schedule(); });
}

ReportRebuildScheduler::~ReportRebuildScheduler() { m_state.removeListener(m_listener); }

void ReportRebuildScheduler::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] { run(); });
}

void ReportRebuildScheduler::rebuildNow()
{
    m_pending = false;
    run();
}

void ReportRebuildScheduler::run()
{
    // Cleared before the callback, so a change made while it rebuilds queues another run instead
    // of being dropped.
    m_pending = false;
    if (!m_target)
        return;
    if (!m_target->isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    ++m_rebuilds;
    m_rebuild();
}

bool ReportRebuildScheduler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && event->type() == QEvent::Show && m_stale && !m_pending)
        schedule();
    return QObject::eventFilter(watched, event);
}

} // namespace mesavo::ui
