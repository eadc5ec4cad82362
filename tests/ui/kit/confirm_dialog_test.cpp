/*
 * Opens the confirmation question from a coroutine, finds its widgets by object name under the
 * parent window and presses a button as a user would. One test follows the answer back to the
 * awaiting code, the other measures the body label.
 */
#include "kit/confirm_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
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
        // The lambda captures nothing: the closure is gone after this statement while the
        // coroutine still waits, but its parameters live on in the coroutine frame.
        [](QWidget* parent, std::optional<bool>& out) -> QCoro::Task<> {
            out = co_await askToConfirm(parent, QStringLiteral("Titulo"), QStringLiteral("Corpo"), QStringLiteral("Cancelar"),
                                        QStringLiteral("Confirmar"));
        }(&window, answer);
        // The call returns at the first suspension, so no answer may exist before a button is
        // pressed.
        EXPECT_FALSE(answer.has_value());
        auto* button = window.findChild<QPushButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets pending events run first, in case the coroutine resumes through the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(answer, c.answer) << c.button;
    }
}

// A body of several lines, some wrapped, as a restore's confirmation asks: every line of it shows.
TEST(ConfirmDialog, ALongBodyShowsWhole)
{
    QWidget window;
    window.resize(1440, 900);
    window.show();
    const QString body = QStringLiteral("Arquivo: backup_da_loja_de_dezembro.zip\nCriado em: 18/12 07:31\nProdutos: 300\n"
                                        "Pedidos: 100030\nCategorias: 12\n\nIsso substituirá todos os seus dados atuais. "
                                        "Esta ação não pode ser desfeita.");
    [](QWidget* parent, QString text) -> QCoro::Task<> {
        co_await askToConfirm(parent, QStringLiteral("Restaurar backup selecionado?"), text, QStringLiteral("Cancelar"),
                              QStringLiteral("Restaurar"));
    }(&window, body);
    QCoreApplication::processEvents();
    auto* label = window.findChild<QLabel*>(QStringLiteral("confirm-dialog-body"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    // heightForWidth is the height the wrapped text needs at the label's actual width; anything
    // less would cut lines off.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // Answers the question while the window still exists, so the coroutine is not left waiting on
    // it.
    window.findChild<QPushButton*>(QStringLiteral("confirm-dialog-cancel"))->click();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace mesavo::ui
