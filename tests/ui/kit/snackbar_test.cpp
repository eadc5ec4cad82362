/*
 * Checks a single snackbar on its host: replacement, timed closing, its action, its place in the
 * window and how the host is found from other widgets. The fixture installs the host on a shown
 * window, and the tests talk to it directly or through the lookup.
 */
#include "kit/snackbar.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace mesavo::ui {
namespace {

class SnackbarTest : public ::testing::Test {
protected:
    SnackbarTest() : host(SnackbarHost::install(&window))
    {
        window.resize(1200, 800);
        window.show();
    }
    QWidget window;
    SnackbarHost* host;
};

TEST_F(SnackbarTest, NewMessageReplacesTheCurrentOneAndCloseAfterItsDuration)
{
    host->show({QStringLiteral("primeira"), std::nullopt, {}, 5000});
    // The first message would last 5000 ms, so closing within the 1000 ms wait shows that the
    // replacement's own 30 ms counts.
    host->show({QStringLiteral("segunda"), std::nullopt, {}, 30});
    EXPECT_EQ(host->message(), QStringLiteral("segunda"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->isShowing(); }, 1000));
    EXPECT_TRUE(host->message().isEmpty());
}

TEST_F(SnackbarTest, ActionRunsOnceTheSnackbarHasClosed)
{
    // Starts as true, so only an action that ran after closing can turn it false.
    bool showingWhenRun = true;
    int runs = 0;
    host->show({QStringLiteral("Novo pedido"), QStringLiteral("Ver pedido"), [&] {
                    showingWhenRun = host->isShowing();
                    ++runs;
                }, 12000});
    QTest::mouseClick(host->findChild<QPushButton*>(QStringLiteral("snackbar-action")), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(showingWhenRun);
}

TEST_F(SnackbarTest, FloatsAtTheBottomAndIsFoundFromDialogsOverTheWindow)
{
    host->show({QStringLiteral("mensagem"), std::nullopt, {}, 4000, true});
    // QRect::bottom() is y + height - 1, so a 16 pixel gap in a height of 800 gives 783.
    EXPECT_EQ(host->geometry().bottom(), window.height() - 16 - 1);
    EXPECT_LE(host->width(), 720);

    // The dialog is a window of its own, but its parent chain leads to the host's window; the
    // stranger has no parent.
    QDialog dialog(&window);
    auto* inside = new QLabel(&dialog);
    EXPECT_EQ(SnackbarHost::find(inside), host);
    QWidget stranger;
    EXPECT_EQ(SnackbarHost::find(&stranger), nullptr);
    showSnackbar(&stranger, {QStringLiteral("nowhere")}); // no host: nothing happens
}

} // namespace
} // namespace mesavo::ui
