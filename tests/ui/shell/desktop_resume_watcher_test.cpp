#include "shell/desktop_resume_watcher.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace mesavo::ui::test {
namespace {

// What the desktop reports when the window goes away and comes back; on X11 and Wayland the application is
// never "hidden" or "suspended", so these are all there is.
TEST(DesktopResumeWatcher, ComesBackOnceAfterEachTimeAway)
{
    struct Case {
        const char* name;
        std::function<void(QWidget&)> away;
        std::function<void(QWidget&)> back;
    };
    const auto activate = [](QWidget& w) {
        QEvent activation(QEvent::WindowActivate);
        QApplication::sendEvent(&w, &activation);
    };
    const Case cases[] = {
        {"hidden to the tray, shown from it", [](QWidget& w) { w.hide(); },
         [](QWidget& w) {
             w.show();
             w.activateWindow();
         }},
        {"minimised, restored (X11)", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }},
        // Wayland tells the program nothing of a restore but the activation that comes with it.
        {"minimised, activated", [](QWidget& w) { w.showMinimized(); }, activate},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QTest::qWait(10);
        DesktopResumeWatcher watcher(&window);
        int resumed = 0;
        QObject::connect(&watcher, &DesktopResumeWatcher::resumed, [&] { ++resumed; });
        activate(window); // being used is not coming back
        EXPECT_EQ(resumed, 0) << c.name;

        c.away(window);
        QTest::qWait(10);
        EXPECT_TRUE(watcher.away()) << c.name;
        EXPECT_EQ(resumed, 0) << c.name;
        c.back(window);
        QTest::qWait(10);
        activate(window);
        EXPECT_EQ(resumed, 1) << c.name;
        EXPECT_FALSE(watcher.away()) << c.name;

        // A second time away is a second return (Wayland's restore leaves the window's state as it was).
        window.showNormal();
        QTest::qWait(10);
        EXPECT_EQ(resumed, 1) << c.name;
        c.away(window);
        QTest::qWait(10);
        c.back(window);
        QTest::qWait(10);
        EXPECT_EQ(resumed, 2) << c.name;
    }
}

} // namespace
} // namespace mesavo::ui::test
