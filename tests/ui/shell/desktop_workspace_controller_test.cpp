/*
 * Checks that dispatched commands wait for the event loop, arrive in the order sent, and stop
 * arriving once the controller is disposed. It also pins the text form of the command types.
 */
#include "shell/desktop_workspace_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

namespace mesavo::ui {
namespace {

using Type = DesktopWorkspaceCommandType;

TEST(DesktopWorkspaceController, DeliversLaterInOrderAndDropsWhatFollowsDispose)
{
    DesktopWorkspaceController controller;
    QList<Type> received;
    QObject::connect(&controller, &DesktopWorkspaceController::commandReceived, [&](const DesktopWorkspaceCommand& c) {
        received.append(c.type);
    });
    controller.dispatch({Type::createOrder});
    controller.dispatch({Type::searchOrders, std::nullopt, QStringLiteral("o1")});
    EXPECT_TRUE(received.isEmpty()); // the sender finishes first
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QList<Type>{Type::createOrder, Type::searchOrders}));

    // Two paths are covered: refresh is already waiting when dispose() comes, and closeDetail is
    // sent afterwards. The event loop then runs, so either would show up as a third entry if it
    // were still delivered.
    controller.dispatch({Type::refresh}); // queued, then disposed before delivery
    controller.dispose();
    controller.dispatch({Type::closeDetail});
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 2);
}

TEST(DesktopWorkspaceController, TextFormNamesTheType)
{
    // The text is the enum's type name, a dot and the enumerator's name, so renaming either one
    // breaks this check.
    EXPECT_EQ(toString(Type::printSelectedOrder), QStringLiteral("DesktopWorkspaceCommandType.printSelectedOrder"));
    EXPECT_EQ(toString(Type::closeDetail), QStringLiteral("DesktopWorkspaceCommandType.closeDetail"));
}

} // namespace
} // namespace mesavo::ui
