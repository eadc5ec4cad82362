/*
 * Exercises the order in which one window's snackbar host shows its messages. Enqueued messages
 * wait their turn, a shown one replaces the current message, and a lasting one ignores its
 * duration until its action or dismiss button is pressed. Short durations let the tests watch real
 * timers run out.
 */
#include "kit/snackbar.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace mesavo::ui {
namespace {

class SnackbarQueueTest : public ::testing::Test {
protected:
    SnackbarQueueTest() : host(SnackbarHost::install(&window))
    {
        window.resize(1000, 700);
        window.show();
    }
    // Must stay declared before host: members are initialized in this order, and the host is
    // installed on a window that already exists.
    QWidget window;
    SnackbarHost* host;
};

TEST_F(SnackbarQueueTest, QueuedMessagesAreShownInTurn)
{
    host->enqueue(SnackbarRequest(QStringLiteral("primeira"), std::nullopt, {}, 40).withTone(SnackbarTone::orange));
    host->enqueue(SnackbarRequest(QStringLiteral("segunda"), std::nullopt, {}, 40).withTone(SnackbarTone::green));
    EXPECT_EQ(host->message(), QStringLiteral("primeira"));
    EXPECT_EQ(host->tone(), SnackbarTone::orange);
    // The message on display is not counted, only the one behind it.
    EXPECT_EQ(host->queuedCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->message() == QStringLiteral("segunda"); }, 1000));
    EXPECT_EQ(host->tone(), SnackbarTone::green);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->isShowing(); }, 1000));

    // show() still replaces; hideCurrent lets the queue go on.
    host->show({QStringLiteral("agora"), std::nullopt, {}, 5000});
    host->enqueue({QStringLiteral("depois"), std::nullopt, {}, 5000});
    host->show({QStringLiteral("substitui"), std::nullopt, {}, 5000});
    // The replacement takes the place of "agora" only; "depois" keeps its place in the queue and
    // appears as soon as hideCurrent() is called, long before the 5000 ms are over.
    EXPECT_EQ(host->message(), QStringLiteral("substitui"));
    host->hideCurrent();
    EXPECT_EQ(host->message(), QStringLiteral("depois"));
}

TEST_F(SnackbarQueueTest, ALastingMessageStaysUntilUsedOrDismissed)
{
    int undone = 0;
    host->show(SnackbarRequest(QStringLiteral("Produto removido"), QStringLiteral("Desfazer"), [&] { ++undone; }, 20)
                   .lastingUntilDismissed()
                   .withTone(SnackbarTone::red));
    // Waits four times the 20 ms duration, so an ordinary message would have gone.
    QTest::qWait(80);
    EXPECT_TRUE(host->isShowing());
    EXPECT_TRUE(host->isLasting());
    host->findChild<QPushButton*>(QStringLiteral("snackbar-action"))->click();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(host->isShowing());

    host->show(SnackbarRequest(QStringLiteral("Duplicado"), QStringLiteral("Ver"), [&] { ++undone; }).lastingUntilDismissed());
    auto* dismiss = host->findChild<QPushButton*>(QStringLiteral("snackbar-dismiss"));
    ASSERT_TRUE(dismiss->isVisible());
    dismiss->click();
    EXPECT_FALSE(host->isShowing());
    // Still 1 from the first message: dismissing closes without running the action.
    EXPECT_EQ(undone, 1);
    EXPECT_NE(snackbarToneColor(SnackbarTone::red), snackbarToneColor(SnackbarTone::plain));
}

} // namespace
} // namespace mesavo::ui
