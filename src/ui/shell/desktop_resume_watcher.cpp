/*
 * Boils several window and application events down to one flag, m_away. leave() may set it
 * repeatedly; comeBack() is called only while it is set. Events arrive through a filter on the
 * widget and another on its native handle, which followHandle() keeps up to date.
 */
#include "shell/desktop_resume_watcher.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace mesavo::ui {

DesktopResumeWatcher::DesktopResumeWatcher(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
    if (m_window) {
        m_window->installEventFilter(this);
        followHandle();
    }
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
            leave();
        else if (state == Qt::ApplicationActive && m_away)
            comeBack();
    });
}

DesktopResumeWatcher::~DesktopResumeWatcher()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_handle)
        m_handle->removeEventFilter(this);
}

// The native window comes with the first show and may be made again: exposure is reported to it only.
void DesktopResumeWatcher::followHandle()
{
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    // Show events repeat with the same handle; the filter is moved only when the handle has
    // changed.
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (m_handle)
        m_handle->installEventFilter(this);
}

void DesktopResumeWatcher::comeBack()
{
    // Cleared before the signal, so a slot already sees away() as false, and the Show, Expose and
    // activation of a single restore give one resumed().
    m_away = false;
    Q_EMIT resumed();
}

bool DesktopResumeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (m_window && watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            followHandle();
            // A window shown while still minimised has not come back yet.
            if (m_away && event->type() == QEvent::Show && !m_window->isMinimized())
                comeBack();
            break;
        case QEvent::Hide:
            leave();
            break;
        case QEvent::WindowStateChange:
            if (m_window->isMinimized())
                leave();
            else if (m_away && m_window->isVisible())
                comeBack();
            break;
        case QEvent::WindowActivate:
            if (m_away)
                comeBack();
            break;
        default:
            break;
        }
    } else if (m_handle && watched == m_handle && event->type() == QEvent::Expose) {
        if (!m_handle->isExposed())
            leave();
        else if (m_away && m_window && m_window->isVisible() && !m_window->isMinimized())
            comeBack();
    }
    // Events are only observed here, so the window still handles them.
    return QObject::eventFilter(watched, event);
}

} // namespace mesavo::ui
