/*
 * Checks Windows toast notifications from the message value to the method channel: the XML and
 * JSON made from a message, the calls that reach the plug-in's end, and the errors that come back.
 * The LocalMessenger has two ends: the fake plug-in listens on platform() while the code under
 * test sends through application(), so no Windows service takes part. The calls are coroutines,
 * and the tests that make them block in QCoro::waitFor. A helper turns what a call raised into
 * text, so success and failure are compared in the same way.
 */
#include "notifications/notification_message.h"
#include "notifications/windows_notification.h"

#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace mesavo;
using namespace mesavo::notifications;

namespace {

// What a task ended with: nothing, or the text of what it raised.
QCoro::Task<std::optional<std::string>> outcomeOf(QCoro::Task<void> task)
{
    try {
        // A failure of the awaited task surfaces at this co_await, not where the task was created,
        // so the await has to stand inside the try block. Anything not derived from std::exception
        // passes on to the caller.
        co_await task;
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::nullopt;
}

// The plug-in's end of the channel: records the calls and answers them with the given reply.
struct FakePlugin {
    // The handler captures this and writes to calls, so a FakePlugin must stay where it was built:
    // a copy would remain empty while the handler went on filling the first object. The reply is
    // captured by value and answers each call alike.
    explicit FakePlugin(engine::LocalMessenger& messenger, engine::MethodReply reply = engine::MethodReply::success())
    {
        // The channel object is a temporary and gone after this statement. The handler stays
        // registered with the messenger, as the calls recorded later show.
        engine::MethodChannel(messenger.platform(), QStringLiteral("windows_notification"))
            .setMethodCallHandler([this, reply](const engine::MethodCall& call, engine::MethodResult result) {
                // Recorded before the reply is given, so the call is already in the list when the
                // waiting coroutine resumes.
                calls.push_back(call);
                result.reply(reply);
            });
    }
    std::vector<engine::MethodCall> calls;
};

// Sets no image, attribution or launch value; the payload test relies on these being absent.
NotificationMessage orderMessage()
{
    NotificationMessage message;
    message.tag = QStringLiteral("order-42");
    message.title = QStringLiteral("Novo pedido online");
    message.body = QStringLiteral("Maria");
    message.group = QStringLiteral("online-orders");
    return message;
}

} // namespace

TEST(ToastXml, EscapesTheFiveCharactersAndNothingElse)
{
    // All five characters stand in one input, which also shows that nothing is escaped twice:
    // replacing the ampersand last would turn &lt; into &amp;lt;.
    EXPECT_EQ(escapeXml(QStringLiteral("<a & \"b\" 'c'>")), QStringLiteral("&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;"));
    EXPECT_EQ(escapeXml(QStringLiteral("Açaí 🍕 São João")), QStringLiteral("Açaí 🍕 São João"));
}

TEST(ToastXml, IsTheTenLineSilentDocument)
{
    NotificationMessage message = orderMessage();
    message.body = QStringLiteral("Zé & <Cia>");
    // Ten lines that each end in a line feed split into eleven items, the last one empty. The
    // indentation is part of the comparison.
    const QStringList lines = buildPluginTemplateXml(message).split(u'\n');
    const QStringList expected{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"),
        QStringLiteral("<toast activationType=\"foreground\">"),
        QStringLiteral("  <visual>"),
        QStringLiteral("    <binding template=\"ToastGeneric\">"),
        QStringLiteral("      <text>Novo pedido online</text>"),
        QStringLiteral("      <text>Zé &amp; &lt;Cia&gt;</text>"),
        QStringLiteral("    </binding>"),
        QStringLiteral("  </visual>"),
        QStringLiteral("  <audio silent=\"true\"/>"),
        QStringLiteral("</toast>"),
        QString(), // the last line ends with a line feed too
    };
    EXPECT_EQ(lines, expected);
}

TEST(ToastPayload, KeepsItsOrderAndWritesAbsentValuesAsNull)
{
    // Compares dumped text, so a changed member order fails as well. Unset values are written as
    // null, but an unset payload as an empty object.
    EXPECT_EQ(orderMessage().toPayloadMap().dump(),
              R"({"title":"Novo pedido online","body":"Maria","tag":"order-42","image":null,"largeImage":null,)"
              R"("heroImage":null,"attribution":null,"group":"online-orders","launch":null,"templateType":"plugin","payload":{}})");
}

TEST(WindowsNotification, ShowsThroughTheChannelWithTheApplicationId)
{
    engine::LocalMessenger messenger;
    FakePlugin plugin(messenger);
    WindowsNotification notifications(QString::fromLatin1(kDesktopAppUserModelId),
                                      std::make_shared<MethodChannelWindowsNotification>(messenger.application()));
    EXPECT_EQ(QCoro::waitFor(outcomeOf(notifications.showNotificationPluginTemplate(orderMessage()))), std::nullopt);
    // An assertion rather than an expectation, because the next lines index the first call.
    ASSERT_EQ(plugin.calls.size(), 1u);
    EXPECT_EQ(plugin.calls[0].method, QStringLiteral("show_toast"));
    const QVariantMap arguments = plugin.calls[0].arguments.toMap();
    // QVariantMap keeps its keys sorted, so this list is alphabetical and says nothing about the
    // order in which they were inserted.
    EXPECT_EQ(arguments.keys(), (QStringList{"application_id", "group", "payload", "tag", "template"}));
    EXPECT_EQ(arguments.value(QStringLiteral("application_id")), QVariant(QStringLiteral("com.mesavo.desktop")));
    EXPECT_EQ(arguments.value(QStringLiteral("template")), QVariant(buildPluginTemplateXml(orderMessage())));
    // The payload travels as one JSON string, not as a nested map.
    EXPECT_EQ(arguments.value(QStringLiteral("payload")), QVariant(QString::fromStdString(orderMessage().toPayloadMap().dump())));

    ASSERT_EQ(QCoro::waitFor(outcomeOf(notifications.removeNotificationId(QStringLiteral("order-42"), QStringLiteral("online-orders")))),
              std::nullopt);
    ASSERT_EQ(QCoro::waitFor(outcomeOf(notifications.registerAumid(QStringLiteral("com.mesavo.desktop"), QStringLiteral("Mesavo Desktop")))),
              std::nullopt);
    ASSERT_EQ(plugin.calls.size(), 3u);
    // The caller gave only the tag and the group; the application id was added from the one passed
    // to the constructor.
    EXPECT_EQ(plugin.calls[1].arguments.toMap(), (QVariantMap{{QStringLiteral("tag"), QStringLiteral("order-42")},
                                                              {QStringLiteral("group"), QStringLiteral("online-orders")},
                                                              {QStringLiteral("application_id"), QStringLiteral("com.mesavo.desktop")}}));
    EXPECT_EQ(plugin.calls[2].method, QStringLiteral("register_aumid"));
    EXPECT_EQ(plugin.calls[2].arguments.toMap(), (QVariantMap{{QStringLiteral("aumid"), QStringLiteral("com.mesavo.desktop")},
                                                              {QStringLiteral("display_name"), QStringLiteral("Mesavo Desktop")}}));
}

TEST(WindowsNotification, BadArgumentsFailBeforeAnyCall)
{
    struct Case {
        // Holds a function instead of a task, so a case starts only when the loop reaches it and
        // can use the object built after the table.
        std::function<QCoro::Task<void>(WindowsNotification&)> run;
        std::string error;
    };
    // A text of blanks counts as empty, both for the id and for the display name.
    const Case cases[] = {
        {[](WindowsNotification& n) { return n.removeNotificationId(QStringLiteral("  "), QStringLiteral("online-orders")); },
         "Invalid argument(s): id and group must not be empty"},
        {[](WindowsNotification& n) { return n.removeNotificationId(QStringLiteral("order-1"), QString()); },
         "Invalid argument(s): id and group must not be empty"},
        {[](WindowsNotification& n) { return n.registerAumid(QStringLiteral("com.mesavo desktop"), QStringLiteral("Mesavo")); },
         "Invalid argument(s) (aumid): must not contain whitespace"},
        {[](WindowsNotification& n) { return n.registerAumid(QStringLiteral("com.mesavo.desktop"), QStringLiteral(" ")); },
         "Invalid argument(s) (displayName): must not be empty"},
    };
    engine::LocalMessenger messenger;
    FakePlugin plugin(messenger);
    WindowsNotification notifications(QString::fromLatin1(kDesktopAppUserModelId),
                                      std::make_shared<MethodChannelWindowsNotification>(messenger.application()));
    for (const Case& c : cases)
        EXPECT_EQ(QCoro::waitFor(outcomeOf(c.run(notifications))), std::optional<std::string>(c.error));
    // Checked once after the loop: a single call from whichever case would leave an entry here.
    EXPECT_TRUE(plugin.calls.empty());
}

TEST(WindowsNotification, ChannelFailuresReachTheCallerUnchanged)
{
    engine::LocalMessenger messenger;
    FakePlugin plugin(messenger, engine::MethodReply::error(QStringLiteral("winrt_error"), QStringLiteral("the service is gone")));
    auto platform = std::make_shared<MethodChannelWindowsNotification>(messenger.application());
    std::optional<engine::PlatformException> raised;
    // The closure is kept in a named variable because a coroutine lambda reads its captures from
    // the closure object, which has to outlive the task.
    auto task = [&]() -> QCoro::Task<void> {
        try {
            co_await platform->showPluginTemplate(orderMessage(), QStringLiteral("com.mesavo.desktop"));
        } catch (const engine::PlatformException& e) {
            // Copied out as the exception itself, since outcomeOf would keep only its text and
            // lose the code.
            raised = e;
        }
    };
    QCoro::waitFor(task());
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->code(), QStringLiteral("winrt_error"));
    EXPECT_EQ(raised->message(), QStringLiteral("the service is gone"));

    engine::LocalMessenger empty; // no plug-in at all
    WindowsNotification lonely(QStringLiteral("id"), std::make_shared<MethodChannelWindowsNotification>(empty.application()));
    const auto outcome = QCoro::waitFor(outcomeOf(lonely.registerAumid(QStringLiteral("id"), QStringLiteral("Name"))));
    ASSERT_TRUE(outcome.has_value());
    // Only this part of the text is required; what surrounds it may change.
    EXPECT_NE(outcome->find("No implementation found for method register_aumid"), std::string::npos);
}
