#include "kit/bottom_sheet.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_customer_dialog.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <functional>
#include <memory>

namespace mesavo::ui {
namespace {

// Where windows cannot be see-through (no compositor: the offscreen platform of the tests, a plain X
// server) a translucent dialog's corners come out black. Every kit dialog must instead show the window
// behind it there, and keep its white card and the shape of its corners.
TEST(RoundedDialog, CornersShowTheWindowBackgroundWithoutTranslucency)
{
    ASSERT_FALSE(RoundedDialog::translucencyAvailable()) << "the tests run on the offscreen platform";
    const QColor background(0x12, 0x34, 0x56);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    window.resize(1200, 900);
    window.show();
    auto l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));

    struct Case {
        const char* name;
        std::function<RoundedDialog*()> make;
        bool squareBottom;
    } cases[] = {
        {"confirmation",
         [&] { return new ConfirmDialog(QStringLiteral("Titulo"), QStringLiteral("Corpo"), QStringLiteral("Nao"),
                                        QStringLiteral("Sim"), &window); },
         false},
        {"dialog frame",
         [&] { return new DesktopCustomerDialog(*l10n, DesktopCustomerDialog::Options{}, &window); }, false},
        {"bottom sheet", [&] { return new BottomSheet(new QLabel(QStringLiteral("Conteudo")), &window); }, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RoundedDialog> dialog(c.make());
        dialog->resize(460, 320);
        EXPECT_FALSE(dialog->isTranslucent()) << c.name;
        EXPECT_EQ(dialog->cornerColor(), background) << c.name;
        const QImage image = dialog->grab().toImage();
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0)})
            EXPECT_EQ(image.pixelColor(corner), background) << c.name << " top corner " << corner.x();
        for (const QPoint corner : {QPoint(0, bottom), QPoint(right, bottom)}) {
            const QColor expected = c.squareBottom ? QColor(Qt::white) : background;
            EXPECT_EQ(image.pixelColor(corner), expected) << c.name << " bottom corner " << corner.x();
        }
        EXPECT_EQ(image.pixelColor(image.width() / 2, bottom - 3), QColor(Qt::white)) << c.name; // the card
    }
}

} // namespace
} // namespace mesavo::ui
