#pragma once

#include "engine/engine.h"
#include "firewall/firewall_service.h"

#include <QMainWindow>
#include <memory>

namespace mesavo::host {

class FirewallChannel;

// The host's one main window. Creating it creates the engine and its view, registers the plug-ins, opens the
// firewall channel and embeds the view; the window shows itself when the engine has produced its first frame.
class HostWindow : public QMainWindow {
public:
    // firewall: the service behind the firewall channel; empty for the real system.
    explicit HostWindow(engine::EngineProject project, std::shared_ptr<firewall::FirewallService> firewall = {});
    ~HostWindow() override;

    // Title, origin and size in logical pixels; Qt scales them for the screen. False when the engine or its
    // view cannot be created: then nothing is registered and the window is never shown.
    bool create(const QString& title, const QPoint& origin, const QSize& size);
    // Closing the window then ends the event loop with exit code 0.
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }

    engine::Engine* engine() const { return m_viewController ? m_viewController->engine() : nullptr; }
    const QString& error() const { return m_error; }

    static std::shared_ptr<firewall::FirewallService> systemFirewall();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool onCreated();

    engine::EngineProject m_project;
    std::shared_ptr<firewall::FirewallService> m_firewall;
    std::unique_ptr<engine::ViewController> m_viewController;
    std::unique_ptr<FirewallChannel> m_firewallChannel;
    bool m_quitWhenClosed = false;
    QString m_error;
};

} // namespace mesavo::host
