/*
 * Pushes pages over a window and follows them until they close, by the back button and by Esc. The
 * navigator is looked up from a widget inside the window; it settles over the marked area or,
 * without one, over the whole window. Closing goes through the event loop, so the stacking test
 * settles events before it reads depth, flags or geometry.
 */
#include "kit/page_navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui {
namespace {

// processEvents() alone may leave deleteLater() requests pending, so they are sent explicitly.
// Several rounds run because handling one event can post the next.
void settleNavigator()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Pages stack over the marked work area; the back button and Esc close the top one, and an awaited push
// completes when its page closes.
TEST(PageNavigatorTest, PagesStackAndCloseInOrder)
{
    QWidget window;
    window.resize(800, 600);
    auto* area = new QWidget(&window);
    area->setGeometry(200, 0, 600, 600);
    PageNavigator::markWorkArea(area);
    auto* inside = new QWidget(area);
    window.show();

    bool firstClosed = false;
    bool secondClosed = false;
    // The flag is set only after the awaited page has closed. Nothing is captured, as the
    // closure's captures would not be kept in the coroutine frame; the title is copied into it.
    auto await = [](QWidget* from, QString title, bool* flag) -> QCoro::Task<> {
        co_await pushPage(from, title, new QLabel(title));
        *flag = true;
    };
    await(inside, QStringLiteral("Primeira"), &firstClosed);
    await(inside, QStringLiteral("Segunda"), &secondClosed);
    settleNavigator();
    auto* navigator = PageNavigator::find(inside);
    ASSERT_TRUE(navigator);
    EXPECT_EQ(navigator->parentWidget(), area);
    EXPECT_EQ(navigator->geometry(), area->rect());
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->topPage()->findChild<QLabel*>(QStringLiteral("page-navigator-title"))->text(),
              QStringLiteral("Segunda"));

    navigator->topPage()->findChild<QToolButton*>(QStringLiteral("page-navigator-back"))->click();
    settleNavigator();
    EXPECT_TRUE(secondClosed);
    EXPECT_FALSE(firstClosed);
    EXPECT_EQ(navigator->depth(), 1);

    // The key press needs the page to hold the focus, so the window is activated first.
    window.activateWindow();
    navigator->topPage()->setFocus();
    QTest::keyClick(navigator->topPage(), Qt::Key_Escape);
    settleNavigator();
    EXPECT_TRUE(firstClosed);
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_FALSE(navigator->isVisible());

    // The navigator is hidden and empty by now, yet must still follow the area's size.
    area->resize(500, 400);
    settleNavigator();
    EXPECT_EQ(navigator->geometry(), area->rect());
}

// Without a marked area the page covers the window of the widget that pushes (a dialog's own).
TEST(PageNavigatorTest, WithoutAnAreaTheWindowIsCovered)
{
    QWidget window;
    auto* child = new QWidget(&window);
    window.resize(300, 200);
    window.show();
    // of() yields a navigator here before any page has been pushed.
    auto* navigator = PageNavigator::of(child);
    EXPECT_EQ(navigator->parentWidget(), &window);
    navigator->push(QStringLiteral("T"), new QWidget());
    EXPECT_EQ(navigator->geometry(), window.rect());
    window.close();
}

} // namespace
} // namespace mesavo::ui
