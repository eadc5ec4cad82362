#include "kit/desktop_theme.h"
#include "kit/fixed_button_heights.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace mesavo::ui {
namespace {

// The theme's sheet gives every push button a minimum height; a height the code fixed must still hold in a
// layout that would hand the button only its natural height, also after the button's own sheet changes.
TEST(DesktopTheme, AFixedButtonHeightHoldsUnderTheSheet)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    keepFixedButtonHeights(*app);
    QWidget window;
    window.setStyleSheet(desktopStyleSheet());
    auto* column = new QVBoxLayout(&window);
    auto* plain = new QPushButton(QStringLiteral("Servidor"), &window);
    plain->setFixedHeight(64);
    auto* styled = new QPushButton(QStringLiteral("Garçom"), &window);
    styled->setFixedHeight(64);
    styled->setStyleSheet(QStringLiteral("QPushButton { background: white; border-radius: 12px; }"));
    auto* natural = new QPushButton(QStringLiteral("Continuar"), &window);
    column->addWidget(plain);
    column->addWidget(styled);
    column->addWidget(natural);
    column->addStretch(1);
    window.resize(400, 600);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(plain->height(), 64);
    EXPECT_EQ(styled->height(), 64);
    EXPECT_GE(natural->height(), 40);
    EXPECT_LT(natural->height(), 64);
    EXPECT_EQ(natural->maximumHeight(), QWIDGETSIZE_MAX);

    // A new sheet on a shown button runs the style pass again.
    styled->setStyleSheet(QStringLiteral("QPushButton { background: #B94C2D; border: none; }"));
    QCoreApplication::processEvents();
    EXPECT_EQ(styled->height(), 64);
}

} // namespace
} // namespace mesavo::ui
