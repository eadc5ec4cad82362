/*
 * Runs HostWindow inside the test process with the fake application library and a firewall service
 * whose command runner is a fake. create() loads and registers in one go, while drawing and
 * showing wait for the event loop, so a test can inspect the engine between the two. Events run
 * only inside QTest::qWaitFor, QTest::qWait or QApplication::exec, and these need a QApplication
 * that exists before the tests start.
 */
#include "firewall_channel.h"
#include "host_window.h"
#include "plugin_registration.h"

#include "fake_command_runner.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mesavo;

namespace {

engine::EngineProject fakeApplicationProject()
{
    engine::EngineProject project = engine::EngineProject::fromDataFolder(QStringLiteral("data"));
    // Replaces the library path derived from the data folder, so no data/app.so has to exist in
    // the current folder.
    project.appLibraryPath = QStringLiteral(MESAVO_TEST_FAKE_APP);
    return project;
}

std::shared_ptr<host::firewall::FirewallService> fakeFirewall()
{
    return std::make_shared<host::firewall::FirewallService>(std::make_shared<test::FakeCommandRunner>(), QString());
}

} // namespace

TEST(HostWindow, RegistersTheFifteenPluginsInOrderBeforeTheFirewallChannelAndTheFirstFrame)
{
    host::HostWindow window(fakeApplicationProject(), fakeFirewall());
    ASSERT_TRUE(window.create(QStringLiteral("mesavo_off"), QPoint(10, 10), QSize(1280, 720))) << window.error().toStdString();
    engine::Engine* engine = window.engine();
    ASSERT_NE(engine, nullptr);

    const QStringList expected{"AudioPlaybackPlugin",    "CloudDocumentDatabasePlugin",  "FileSelectorPlugin",
                               "CloudAuthenticationPlugin", "CloudCorePlugin",           "WindowsNotificationPluginCApi",
                               "SecureStoragePlugin",    "TimeZonePlugin",               "PermissionsPlugin",
                               "PdfPrintingPlugin",      "ScreenInfoPlugin",             "SharePlugin",
                               "TrayIconPlugin",         "UrlLauncherPlugin",            "WindowManagerPlugin"};
    EXPECT_EQ(engine->registrarNames(), expected);
    EXPECT_EQ(host::pluginRegistrationNames(), expected);

    const QStringList channels = engine->messenger().platformChannelsInInstallOrder();
    // Fifteen plug-in channels plus the firewall channel. Index 5 is the sixth, matching
    // WindowsNotificationPluginCApi in the list above.
    ASSERT_EQ(channels.size(), 16);
    EXPECT_EQ(channels.at(5), QStringLiteral("windows_notification"));
    EXPECT_EQ(channels.last(), QStringLiteral("mesavo/desktop_firewall"));

    // Everything above happened before the engine drew anything, and the window waits for that frame.
    EXPECT_EQ(engine->framesProduced(), 0);
    // No events have run since create(), so this holds however slow the machine is. An event loop
    // call placed earlier would break it.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));
    EXPECT_GE(engine->framesProduced(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("mesavo_off"));
    EXPECT_EQ(window.size(), QSize(1280, 720));
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("engineView"));
}

TEST(HostWindow, WithoutAnApplicationLibraryNothingIsRegisteredOrShown)
{
    engine::EngineProject project = engine::EngineProject::fromDataFolder(QStringLiteral("no-such-data"));
    host::HostWindow window(project, fakeFirewall());
    EXPECT_FALSE(window.create(QStringLiteral("mesavo_off"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_EQ(window.engine(), nullptr);
    // Lets events run for a moment, so a window shown late by a queued event would be caught too.
    QTest::qWait(50);
    EXPECT_FALSE(window.isVisible());
}

TEST(HostWindow, ClosingTheWindowEndsTheLoopWithZero)
{
    host::HostWindow window(fakeApplicationProject(), fakeFirewall());
    ASSERT_TRUE(window.create(QStringLiteral("mesavo_off"), QPoint(10, 10), QSize(1280, 720)));
    window.setQuitWhenClosed(true);
    QTimer poll;
    // The window appears only once exec() is running, so closing it has to be polled for. After
    // the close isVisible() is false and further ticks do nothing.
    QObject::connect(&poll, &QTimer::timeout, &window, [&]() {
        if (window.isVisible())
            window.close();
    });
    poll.start(10);
    // Ends a loop that hangs. 99 differs from the expected 0, so the timeout shows as a failure.
    QTimer::singleShot(5000, []() { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
}
