/*
 * Builds the main window around an engine view and ties their lifetimes together. create sets the
 * geometry and hands over to onCreated, which starts the engine, connects the firewall channel and
 * leaves showing the window to the first frame. The destructor takes these parts down in reverse.
 */
#include "host_window.h"

#include "firewall_channel.h"
#include "plugin_registration.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace mesavo::host {

HostWindow::HostWindow(engine::EngineProject project, std::shared_ptr<firewall::FirewallService> firewall)
    : m_project(std::move(project)), m_firewall(firewall ? std::move(firewall) : systemFirewall())
{
}

HostWindow::~HostWindow()
{
    // The channel goes first: its destructor still clears a handler on the messenger it got from
    // the engine.
    m_firewallChannel.reset();
    m_viewController.reset();
}

std::shared_ptr<firewall::FirewallService> HostWindow::systemFirewall()
{
    const QString helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mesavo_firewall_helper"));
    // Beside the program's data: the helper's last report on the waiters' ports.
    const QString report =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("firewall_report.json"));
    return std::make_shared<firewall::FirewallService>(std::make_shared<firewall::ProcessCommandRunner>(), helper, report);
}

bool HostWindow::create(const QString& title, const QPoint& origin, const QSize& size)
{
    setWindowTitle(title);
    resize(size);
    move(origin);
    return onCreated();
}

bool HostWindow::onCreated()
{
    // Uses the size that create has just set, so the resize must come before this call.
    m_viewController = std::make_unique<engine::ViewController>(width(), height(), m_project);
    engine::Engine* engine = m_viewController->engine();
    if (!engine || !m_viewController->view()) {
        // Copied before the reset, which destroys the controller that reports it.
        m_error = m_viewController->error();
        m_viewController.reset();
        return false;
    }
    registerPlugins(*engine);
    m_firewallChannel = std::make_unique<FirewallChannel>(engine->messenger().platform(), m_firewall);
    QWidget* view = m_viewController->view();
    setCentralWidget(view);
    view->setFocus();
    // Set before the redraw is forced, so the frame that shows the window cannot be missed.
    engine->setNextFrameCallback([this]() { showNormal(); });
    engine->forceRedraw();
    return true;
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && m_quitWhenClosed)
        QCoreApplication::exit(0);
}

} // namespace mesavo::host
