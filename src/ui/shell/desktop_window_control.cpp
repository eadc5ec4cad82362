/*
 * Lets the shell show, hide and close the main window and offers the same control from a tray
 * icon. DesktopWindowControl filters the window's events and turns a close into closeRequested()
 * while a close ruler lives, until destroy() lets it pass. DesktopTray turns menu choices and icon
 * clicks into signals, and keeps looking for a tray on a timer until an icon can be made.
 */
#include "shell/desktop_window_control.h"

#include "kit/brand_mark.h"
#include "l10n/app_localizations.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace mesavo::ui {

DesktopWindowControl::DesktopWindowControl(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
    if (m_window)
        m_window->installEventFilter(this);
}

DesktopWindowControl::~DesktopWindowControl()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

bool DesktopWindowControl::isVisible() const
{
    // Qt still reports a minimised window as visible, hence the extra test.
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

bool DesktopWindowControl::hasSystemTray() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void DesktopWindowControl::showAndFocus()
{
    if (!m_window)
        return;
    // show() alone would leave a minimised window minimised.
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void DesktopWindowControl::hideToTray()
{
    if (m_window)
        m_window->hide();
}

void DesktopWindowControl::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void DesktopWindowControl::destroy()
{
    // Must be set before close(), which sends the close event through eventFilter() at once; with
    // a ruler set, that event would otherwise be held back.
    m_letClose = true;
    if (m_window)
        m_window->close();
    // The host ends its loop when its window closes; without a host (never in the program) end it here.
    QCoreApplication::exit(0);
}

bool DesktopWindowControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close && !m_letClose && m_closeRuler) {
        // ignore() makes Qt keep the window open, and returning true stops the event from reaching
        // the window, whose own handler could accept it again.
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

DesktopTray::DesktopTray(const AppLocalizations& l10n, QObject* parent) : QObject(parent), m_menu(new QMenu()), m_lookup(new QTimer(this))
{
    m_lookup->setInterval(kTrayLookupMs);
    connect(m_lookup, &QTimer::timeout, this, [this] { ensureIcon(); });
    m_menu->setObjectName(QStringLiteral("desktop-tray-menu"));
    auto* show = m_menu->addAction(l10n.desktopTrayOpen());
    // The object names are the keys that action() searches for, so renaming one makes its lookup
    // return null.
    show->setObjectName(QStringLiteral("show"));
    auto* stop = m_menu->addAction(l10n.desktopTrayStopServer());
    stop->setObjectName(QStringLiteral("stop"));
    m_menu->addSeparator();
    auto* exit = m_menu->addAction(l10n.desktopTrayExit());
    exit->setObjectName(QStringLiteral("exit"));
    connect(show, &QAction::triggered, this, &DesktopTray::showRequested);
    connect(stop, &QAction::triggered, this, &DesktopTray::stopServerRequested);
    connect(exit, &QAction::triggered, this, &DesktopTray::exitRequested);
}

DesktopTray::~DesktopTray()
{
    // Neither object has a parent, and setContextMenu() does not take ownership, so both are
    // deleted here, the icon before the menu it points to.
    delete m_icon;
    delete m_menu;
}

bool DesktopTray::trayShown() const { return m_available ? m_available() : QSystemTrayIcon::isSystemTrayAvailable(); }

void DesktopTray::initialize(const QString& iconFile)
{
    m_iconFile = iconFile;
    m_initialized = true;
    // The timer runs only if this first try fails: a tray that appears 12 s later is found at the
    // third tick, at 15 s, unless ensureIcon() is called sooner.
    if (!ensureIcon())
        m_lookup->start();
}

bool DesktopTray::ensureIcon()
{
    if (!m_initialized || !trayShown())
        return false;
    m_lookup->stop();
    // Repeated calls reuse the one icon, so its signal is connected only once.
    if (m_icon)
        return true;
    m_icon = new QSystemTrayIcon();
    m_icon->setIcon(QFile::exists(m_iconFile) ? QIcon(m_iconFile) : QIcon(BrandMark::pixmap(64)));
    m_icon->setToolTip(QStringLiteral("Mesavo Desktop"));
    m_icon->setContextMenu(m_menu);
    // Trigger is a plain click; other reasons, such as the context menu request, do not open the
    // window.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT showRequested();
    });
    m_icon->show();
    return true;
}

bool DesktopTray::isAvailable() const { return m_icon && m_icon->isVisible() && trayShown(); }

QAction* DesktopTray::action(const QString& key) const
{
    return m_menu->findChild<QAction*>(key);
}

} // namespace mesavo::ui
