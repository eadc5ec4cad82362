#include "kit/confirm_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace mesavo::ui {
namespace {

TEST(ConfirmDialog, AnswersWithTheButtonPressed)
{
    struct Case {
        const char* button;
        bool answer;
    } cases[] = {{"confirm-dialog-confirm", true}, {"confirm-dialog-cancel", false}};
    for (const auto& c : cases) {
        QWidget window;
        window.show();
        std::optional<bool> answer;
        [](QWidget* parent, std::optional<bool>& out) -> QCoro::Task<> {
            out = co_await askToConfirm(parent, QStringLiteral("Titulo"), QStringLiteral("Corpo"), QStringLiteral("Cancelar"),
                                        QStringLiteral("Confirmar"));
        }(&window, answer);
        EXPECT_FALSE(answer.has_value());
        auto* button = window.findChild<QPushButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(answer, c.answer) << c.button;
    }
}

} // namespace
} // namespace mesavo::ui
