/*
 * Checks reportExportMenuPosition with plain rectangles, so no widget or screen is needed. A table
 * of button places runs against one fixed menu size, and one case swaps in a narrower window.
 */
#include "reports/common/report_export_menu.h"

#include <gtest/gtest.h>

namespace mesavo::ui::test {
namespace {

// The menu opens below the button and ends inside the window, whatever the button's place.
TEST(ReportExportMenuPlaceTest, TheMenuEndsInsideTheWindow)
{
    const QRect window(100, 50, 1000, 700); // x 100 to 1099
    const QSize menu(240, 110);
    const struct {
        const char* name;
        QRect button;
        // Each y is the button's 80 + 40 plus a gap of 10. From x 1050 the menu would pass 1100,
        // so it ends with the button at 1090.
        QPoint at;
    } cases[] = {
        {"room on the right", QRect(300, 80, 40, 40), QPoint(300, 130)},
        {"at the right edge", QRect(1050, 80, 40, 40), QPoint(1090 - 240, 130)},
        {"ends exactly at the edge", QRect(860, 80, 40, 40), QPoint(860, 130)},
        {"a window narrower than the menu", QRect(120, 80, 40, 40), QPoint(100, 130)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect narrow(100, 50, 200, 700);
        const QRect& frame = QLatin1String(c.name) == QLatin1String("a window narrower than the menu") ? narrow : window;
        EXPECT_EQ(reportExportMenuPosition(c.button, menu, frame), c.at);
    }
}

} // namespace
} // namespace mesavo::ui::test
