/*
 * Drives a bottom sheet over a window 1000 pixels high and reads its height after opening,
 * dragging and a change of extent. An extent gives the opening, least and greatest height as
 * fractions of the window height, and drags by call or by mouse act on the same sheet. A second
 * sheet, built with the extra flag, covers the full-height form.
 */
#include "kit/bottom_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace mesavo::ui {
namespace {

TEST(BottomSheetExtent, OpensAtItsFractionAndDragsWithinIt)
{
    QWidget window;
    window.resize(900, 1000);
    window.show();
    auto* sheet = new BottomSheet(new QLabel(QStringLiteral("conteúdo")), &window);
    sheet->setExtent(BottomSheet::Extent{0.88, 0.6, 0.95});
    sheet->show();
    EXPECT_EQ(sheet->height(), 880);
    const struct {
        // Against limits of 0.6 and 0.95, 0.7 is taken as it is, 0.2 is raised to 600 and 1.5 is
        // cut to 950.
        double to;
        int height;
    } drags[] = {{0.7, 700}, {0.2, 600}, {1.5, 950}};
    for (const auto& drag : drags) {
        sheet->dragTo(drag.to);
        EXPECT_EQ(sheet->height(), drag.height) << drag.to;
    }
    // Changed while shown (item entry does it per phase).
    sheet->setExtent(BottomSheet::Extent{0.5, 0.4, 0.9});
    EXPECT_EQ(sheet->height(), 500);

    // The handle itself drags the sheet.
    const QPoint handle(sheet->width() / 2, 10);
    QTest::mousePress(sheet, Qt::LeftButton, {}, handle);
    // Built by hand so that the move itself carries the left button as held down, 200 pixels above
    // the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(0, -200)), sheet->mapToGlobal(QPointF(handle + QPoint(0, -200))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet, &move);
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, handle + QPoint(0, -200));
    EXPECT_GT(sheet->height(), 500);
    delete sheet;

    auto* plain = new BottomSheet(new QLabel(QStringLiteral("x")), &window, true);
    plain->show();
    EXPECT_EQ(plain->height(), 1000 - 48); // the full-height form stays
    delete plain;
}

} // namespace
} // namespace mesavo::ui
