/*
 * Sets up a test in which the notification plug-in and a fake server talk over a private D-Bus
 * session, each on its own connection. SetUp opens both connections, starts the server and then
 * registers the plug-in through TestRegistrar, which supplies the messenger and view and keeps
 * added plug-ins alive. TearDown takes this apart in the opposite direction, plug-in first and
 * connections last.
 */
#pragma once

#include "fake_notification_server.h"
#include "private_session_bus.h"

#include "engine/messenger.h"
#include "toast_plugin/windows_notification_plugin.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace mesavo::test {

// Borrows the messenger and view, which must outlive it, but owns added plug-ins: destroying the
// registrar destroys them.
class TestRegistrar : public engine::PluginRegistrar {
public:
    TestRegistrar(engine::Messenger* messenger, QWidget* view) : m_messenger(messenger), m_view(view) {}
    engine::Messenger* messenger() override { return m_messenger; }
    QWidget* view() override { return m_view; }
    void addPlugin(std::unique_ptr<engine::Plugin> plugin) override { m_plugins.push_back(std::move(plugin)); }

private:
    engine::Messenger* m_messenger;
    QWidget* m_view;
    std::vector<std::unique_ptr<engine::Plugin>> m_plugins;
};

// The real notification plug-in on a local messenger, talking to a fake notification server over a private
// session bus.
class PluginOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& bus = PrivateSessionBus::instance();
        ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
        m_serverConnection = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("server")));
        m_pluginConnection = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("plugin")));
        ASSERT_TRUE(m_serverConnection->isConnected());
        startServer({QStringLiteral("body"), QStringLiteral("actions")});
        toast::WindowsNotificationPlugin::Options options;
        options.connection = *m_pluginConnection;
        options.applicationsFolder = m_folder.filePath(QStringLiteral("applications"));
        options.executablePath = QStringLiteral("/opt/Mesavo Desktop/mesavo_off");
        m_registrar = std::make_unique<TestRegistrar>(m_messenger.platform(), &m_view);
        toast::WindowsNotificationPlugin::registerWithRegistrar(m_registrar.get(), options);
    }

    // GoogleTest calls this even after a fatal failure in SetUp, so the connections may be null.
    // The plug-in goes first, then the server, while both still have a bus connection to use.
    void TearDown() override
    {
        m_registrar.reset();
        m_server.reset();
        if (m_serverConnection)
            QDBusConnection::disconnectFromBus(m_serverConnection->name());
        if (m_pluginConnection)
            QDBusConnection::disconnectFromBus(m_pluginConnection->name());
    }

    // Calling it again swaps in a server with other capabilities on the same connection; the old
    // one gives up its name and path first.
    void startServer(QStringList capabilities)
    {
        m_server.reset();
        m_server = std::make_unique<FakeNotificationServer>(*m_serverConnection, std::move(capabilities));
        ASSERT_TRUE(m_server->start());
    }

    QTemporaryDir m_folder;
    engine::LocalMessenger m_messenger;
    QWidget m_view;
    // Pointers, because QDBusConnection has no default constructor and the bus is only reached in
    // SetUp.
    std::unique_ptr<QDBusConnection> m_serverConnection;
    std::unique_ptr<QDBusConnection> m_pluginConnection;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<TestRegistrar> m_registrar;
};

} // namespace mesavo::test
