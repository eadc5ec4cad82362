/*
 * Calls the toast plug-in over its method channel, with a fake notification server on a private
 * session bus at the other end, and checks both directions. Requests such as show_toast must
 * arrive at the server as notifications or close requests, and the server's signals must come back
 * as channel calls that carry the toast's payload. The fixture listens on the same channel name it
 * calls: call() gives the plug-in's answer, while m_events collects what it reports unasked. Tests
 * about replacing, closing or activating therefore show toasts first and then use the ids the
 * server recorded. The last test checks the desktop-entry text helpers without a bus.
 */
#include "plugin_on_private_bus.h"

#include "toast_plugin/desktop_entry.h"

#include <QDBusMessage>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace mesavo;
using engine::MethodReply;
using test::FakeNotificationServer;

namespace {

const QString kChannel = QStringLiteral("windows_notification");
const QString kAppId = QStringLiteral("com.mesavo.desktop");

// The document as the application writes it: texts escaped for XML.
QString toastXml(const QString& title, const QString& body, const QString& extra = {})
{
    // title and body may hold characters such as < and &, and the document must still parse. extra
    // goes in as it is, so callers pass ready markup there.
    const auto escape = [](QString text) { return text.toHtmlEscaped(); };
    // Two attributes matter to the tests: launch is the argument a click on the toast itself
    // reports, and the silent audio element goes with the suppress-sound hint. The three texts go
    // into one arg() call, which fills the places in one pass, so a title with "%2" in it would
    // stay as it is.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<toast activationType=\"foreground\" launch=\"from-template\">"
                          "<visual><binding template=\"ToastGeneric\"><text>%1</text><text>%2</text></binding></visual>%3"
                          "<audio silent=\"true\"/></toast>")
        .arg(escape(title), escape(body), extra);
}

struct Event {
    QString method;
    QVariantMap arguments;
};

// Plays the application's side of the channel: it sends requests and records the events the
// plug-in sends back.
class ToastPlugin : public test::PluginOnPrivateBus {
protected:
    void SetUp() override
    {
        PluginOnPrivateBus::SetUp();
        // The channel object is a temporary, so the handler has to live on in the messenger, under
        // the channel's name. call() makes its own short-lived channel object in the same way.
        engine::MethodChannel(m_messenger.application(), kChannel)
            .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
                m_events.push_back({call.method, call.arguments.toMap()});
                result.notImplemented(); // the application does not handle them
            });
    }

    MethodReply call(const QString& method, const QVariant& arguments = {})
    {
        // Empty means no answer yet. A plain reply could not show that, because a successful
        // answer may carry no value.
        std::optional<MethodReply> reply;
        engine::MethodChannel(m_messenger.application(), kChannel).invokeMethod(method, arguments, [&](const MethodReply& r) {
            reply = r;
        });
        // The wait turns the event loop, which the bus traffic and the reply need in order to
        // move. After 5 seconds without an answer the caller gets an error whose code none of the
        // tests expects, so a hang shows as a failed check and not as a blocked run.
        if (!QTest::qWaitFor([&]() { return reply.has_value(); }, 5000))
            return MethodReply::error(QStringLiteral("test_timeout"));
        return *reply;
    }

    MethodReply show(const QString& tag, const QString& group, const QString& payload, const QString& xml)
    {
        // Toasts from this helper belong to kAppId, so a later removal has to name the same
        // identity to find them.
        return call(QStringLiteral("show_toast"), QVariantMap{{QStringLiteral("tag"), tag},
                                                              {QStringLiteral("group"), group},
                                                              {QStringLiteral("payload"), payload},
                                                              {QStringLiteral("template"), xml},
                                                              {QStringLiteral("application_id"), kAppId}});
    }

    bool waitForEvents(size_t count)
    {
        // At least count, so a surplus event does not turn into a timeout. Tests that need the
        // exact number compare the size afterwards.
        return QTest::qWaitFor([&]() { return m_events.size() >= count; }, 3000);
    }

    std::vector<Event> m_events;
};

} // namespace

TEST_F(ToastPlugin, ShowsAToastAsADesktopNotification)
{
    // The identity is registered before the toast because the notification must carry its display
    // name as the application name, checked below.
    ASSERT_TRUE(call(QStringLiteral("register_aumid"), QVariantMap{{QStringLiteral("aumid"), kAppId},
                                                                   {QStringLiteral("display_name"), QStringLiteral("Mesavo Desktop")}})
                    .isSuccess());
    const MethodReply reply = show(QStringLiteral("order-1"), QStringLiteral("online-orders"), QStringLiteral("{\"id\":1}"),
                                   toastXml(QStringLiteral("Novo pedido"), QStringLiteral("Ana <Silva> & filhos"),
                                            QStringLiteral("<actions><action content=\"Aceitar\" arguments=\"accept\"/></actions>")));
    ASSERT_TRUE(reply.isSuccess()) << reply.errorMessage().toStdString();
    EXPECT_FALSE(reply.value().isValid());
    ASSERT_EQ(m_server->notifications.size(), 1);
    const auto& n = m_server->notifications.first();
    EXPECT_EQ(n.appName, QStringLiteral("Mesavo Desktop"));
    EXPECT_EQ(n.summary, QStringLiteral("Novo pedido"));
    EXPECT_EQ(n.body, QStringLiteral("Ana <Silva> & filhos")) << "this server reads no markup";
    // The list is flat, a key followed by its label. "default" with an empty label stands for a
    // click on the toast itself, and the first button gets its position "0" as key; its argument
    // "accept" does not go to the server.
    EXPECT_EQ(n.actions, (QStringList{"default", "", "0", "Aceitar"}));
    EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")).toString(), kAppId);
    EXPECT_TRUE(n.hints.value(QStringLiteral("suppress-sound")).toBool());
    // In the notification protocol 0 means a new notification that replaces nothing.
    EXPECT_EQ(n.replacesId, 0u);
}

TEST_F(ToastPlugin, EscapesTheBodyForServersThatReadMarkup)
{
    // Starts the server again with body-markup among its capabilities, since the plug-in's
    // handling of the body depends on what the server says it can read.
    startServer({QStringLiteral("body"), QStringLiteral("body-markup")});
    // The body is escaped twice on its way: toastXml escapes it for the document, parsing undoes
    // that, and the plug-in escapes it again for the server. So "<b>Zé</b>" arrives as
    // "&lt;b&gt;Zé&lt;/b&gt;" and is shown as typed, not in bold.
    ASSERT_TRUE(show(QStringLiteral("t"), QStringLiteral("g"), {}, toastXml(QStringLiteral("A & B"), QStringLiteral("<b>Zé</b> & Cia"))).isSuccess());
    ASSERT_EQ(m_server->notifications.size(), 1);
    EXPECT_EQ(m_server->notifications.first().body, QStringLiteral("&lt;b&gt;Zé&lt;/b&gt; &amp; Cia"));
    EXPECT_EQ(m_server->notifications.first().summary, QStringLiteral("A & B")) << "the summary is plain text";
}

TEST_F(ToastPlugin, TheSameTagAndGroupReplaceAndRemovalsCloseByTagGroupAndIdentity)
{
    // The four toasts share this document, so only tag, group and payload tell them apart. The
    // second repeats both tag and group of the first and must replace it; the third shares just
    // the tag and the fourth just the group, so both are new.
    const QString xml = toastXml(QStringLiteral("t"), QStringLiteral("b"));
    ASSERT_TRUE(show(QStringLiteral("a"), QStringLiteral("online-orders"), QStringLiteral("A1"), xml).isSuccess());
    ASSERT_TRUE(show(QStringLiteral("a"), QStringLiteral("online-orders"), QStringLiteral("A2"), xml).isSuccess());
    ASSERT_TRUE(show(QStringLiteral("a"), QStringLiteral("other"), QStringLiteral("A3"), xml).isSuccess());
    ASSERT_TRUE(show(QStringLiteral("b"), QStringLiteral("online-orders"), QStringLiteral("B"), xml).isSuccess());
    ASSERT_EQ(m_server->notifications.size(), 4);
    const uint first = m_server->notifications[0].id;
    EXPECT_EQ(m_server->notifications[1].replacesId, first);
    EXPECT_EQ(m_server->notifications[2].replacesId, 0u);
    EXPECT_EQ(m_server->notifications[3].replacesId, 0u);

    // Under another identity nothing matches.
    EXPECT_TRUE(call(QStringLiteral("remove_notification"), QVariantMap{{QStringLiteral("tag"), QStringLiteral("a")},
                                                                        {QStringLiteral("group"), QStringLiteral("online-orders")},
                                                                        {QStringLiteral("application_id"), QStringLiteral("x.y")}})
                    .isSuccess());
    EXPECT_TRUE(m_server->closeRequests.isEmpty());

    ASSERT_TRUE(call(QStringLiteral("remove_notification"), QVariantMap{{QStringLiteral("tag"), QStringLiteral("a")},
                                                                        {QStringLiteral("group"), QStringLiteral("online-orders")},
                                                                        {QStringLiteral("application_id"), kAppId}})
                    .isSuccess());
    // One close is enough for the two toasts shown under a and online-orders, and it names the
    // first id, because the second toast took the first one's place.
    EXPECT_EQ(m_server->closeRequests, (QList<uint>{first}));
    ASSERT_TRUE(waitForEvents(1));
    // A removal asked for by the application is reported back as an event too. Its payload is A2,
    // not A1: replacing a toast also replaces the payload kept for it.
    EXPECT_EQ(m_events[0].method, QStringLiteral("dismissedByApp"));
    EXPECT_EQ(m_events[0].arguments, (QVariantMap{{QStringLiteral("payload"), QStringLiteral("A2")}}));

    ASSERT_TRUE(call(QStringLiteral("remove_group"), QVariantMap{{QStringLiteral("group"), QStringLiteral("other")},
                                                                 {QStringLiteral("application_id"), kAppId}})
                    .isSuccess());
    // Removing the group closes the third toast, although its tag is the one just removed from the
    // other group.
    EXPECT_EQ(m_server->closeRequests, (QList<uint>{first, m_server->notifications[2].id}));

    // By tag alone only the program's own ungrouped toasts are meant: these are not, and it still succeeds.
    EXPECT_TRUE(call(QStringLiteral("remove_notification"), QVariantMap{{QStringLiteral("tag"), QStringLiteral("b")}}).isSuccess());
    EXPECT_EQ(m_server->closeRequests.size(), 2);
    // By now the toast with tag b is the one still open, so clearing the history has to close the
    // notification at index 3.
    ASSERT_TRUE(call(QStringLiteral("clear_history"), QVariantMap{{QStringLiteral("application_id"), kAppId}}).isSuccess());
    EXPECT_EQ(m_server->closeRequests.last(), m_server->notifications[3].id);
}

TEST_F(ToastPlugin, ActivationsAndDismissalsReachTheApplicationWithTheirPayload)
{
    const QString xml = toastXml(QStringLiteral("t"), QStringLiteral("b"),
                                 QStringLiteral("<actions><action content=\"Aceitar\" arguments=\"accept\"/></actions>"));
    // The tags differ, so no toast replaces another, and index 0 to 5 on the server matches
    // payload P-a to P-f.
    for (const char* tag : {"a", "b", "c", "d", "e", "f"})
        ASSERT_TRUE(show(QString::fromLatin1(tag), QStringLiteral("g"), QStringLiteral("P-") + QLatin1String(tag), xml).isSuccess());
    const auto id = [&](int i) { return m_server->notifications[i].id; };

    // An action, then the close that servers send after it: one activation, no dismissal.
    m_server->invokeAction(id(0), QStringLiteral("0"));
    m_server->closeWithReason(id(0), 2);
    m_server->invokeAction(id(1), QStringLiteral("default"));
    // The next four closes use the protocol's reason codes 1 to 4. Expected are timeout for 1,
    // user for 2 and application for 3; the undefined reason 4 is reported as a timeout as well.
    m_server->closeWithReason(id(2), 1);
    m_server->closeWithReason(id(3), 2);
    m_server->closeWithReason(id(4), 3);
    m_server->closeWithReason(id(5), 4);
    m_server->invokeAction(9999, QStringLiteral("default")); // not ours
    // Eight signals were sent, but two must give no event: the close after the button press, and
    // the action for the unknown id 9999.
    ASSERT_TRUE(waitForEvents(6));
    // The wait above ends with the sixth event. This pause gives a wrong seventh the time to
    // arrive before the exact count is checked.
    QTest::qWait(50);
    ASSERT_EQ(m_events.size(), 6u);
    // The user_input key is expected even for a toast without input fields, holding an empty map.
    const QVariantMap noInput;
    EXPECT_EQ(m_events[0].method, QStringLiteral("activated"));
    EXPECT_EQ(m_events[0].arguments, (QVariantMap{{QStringLiteral("payload"), QStringLiteral("P-a")},
                                                  {QStringLiteral("arguments"), QStringLiteral("accept")},
                                                  {QStringLiteral("user_input"), noInput}}));
    EXPECT_EQ(m_events[1].method, QStringLiteral("activated"));
    EXPECT_EQ(m_events[1].arguments.value(QStringLiteral("arguments")), QVariant(QStringLiteral("from-template")))
        << "a click on the toast itself carries its launch text";
    const std::pair<const char*, const char*> dismissals[] = {
        {"dismissedByTimeout", "P-c"}, {"dismissedByUser", "P-d"}, {"dismissedByApp", "P-e"}, {"dismissedByTimeout", "P-f"}};
    for (int i = 0; i < 4; ++i) {
        // Events 0 and 1 are the activations, so dismissal i is event 2 + i; the last one, i = 3,
        // is event 5 with payload P-f.
        EXPECT_EQ(m_events[2 + i].method, QString::fromLatin1(dismissals[i].first));
        EXPECT_EQ(m_events[2 + i].arguments, (QVariantMap{{QStringLiteral("payload"), QString::fromLatin1(dismissals[i].second)}}));
    }
}

TEST_F(ToastPlugin, SignalsFromAnyoneButTheServiceOwnerAreIgnored)
{
    ASSERT_TRUE(show(QStringLiteral("a"), QStringLiteral("g"), QStringLiteral("P"), toastXml(QStringLiteral("t"), QStringLiteral("b"))).isSuccess());
    const uint id = m_server->notifications.first().id;
    // A second connection gets a unique bus name of its own. The signal it sends matches a real
    // one in path, interface, member and id, so the sender is what tells them apart.
    QDBusConnection rogue = test::PrivateSessionBus::instance().connect(QStringLiteral("rogue"));
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    forged << id << QStringLiteral("default");
    ASSERT_TRUE(rogue.send(forged));
    // Something that must not happen cannot be waited for, so the test gives the signal a fixed
    // time to arrive.
    QTest::qWait(200);
    EXPECT_TRUE(m_events.empty());
    QDBusConnection::disconnectFromBus(rogue.name());
    // The same action from the real server must still work. It shows that the silence above came
    // from the sender check and not from a plug-in that was not listening.
    m_server->invokeAction(id, QStringLiteral("default"));
    EXPECT_TRUE(waitForEvents(1));
}

TEST_F(ToastPlugin, FailuresAreAnsweredWithTheTwoErrorCodes)
{
    struct Case {
        const char* name;
        const char* method;
        QVariant arguments;
        const char* code;
        const char* message; // empty: any
    };
    // A failed show_toast answers with winrt_error, and a refused register_aumid with exception.
    // An id of the wrong type, the number 7, is treated like a missing one and gets the same
    // message.
    const Case cases[] = {
        {"not XML", "show_toast", QVariantMap{{QStringLiteral("template"), QStringLiteral("<toast")}}, "winrt_error", ""},
        {"arguments not a map", "show_toast", QVariantList{1, 2}, "winrt_error", ""},
        {"not a toast", "show_toast", QVariantMap{{QStringLiteral("template"), QStringLiteral("<tile/>")}}, "winrt_error", ""},
        {"no display name", "register_aumid", QVariantMap{{QStringLiteral("aumid"), kAppId}}, "exception",
         "aumid and display_name are required"},
        {"an id that is not text", "register_aumid",
         QVariantMap{{QStringLiteral("aumid"), 7}, {QStringLiteral("display_name"), QStringLiteral("Mesavo Desktop")}}, "exception",
         "aumid and display_name are required"},
    };
    for (const Case& c : cases) {
        const MethodReply reply = call(QString::fromLatin1(c.method), c.arguments);
        ASSERT_TRUE(reply.isError()) << c.name;
        EXPECT_EQ(reply.errorCode(), QString::fromLatin1(c.code)) << c.name;
        // Just the fixed text is compared word for word. For the other cases it is enough, two
        // lines on, that the message is not empty.
        if (*c.message)
            EXPECT_EQ(reply.errorMessage(), QString::fromLatin1(c.message)) << c.name;
        EXPECT_FALSE(reply.errorMessage().isEmpty()) << c.name;
        EXPECT_FALSE(reply.errorDetails().isValid()) << c.name;
    }
    EXPECT_TRUE(m_server->notifications.isEmpty());
    // Method names are matched with their case, and an unknown name is answered as not
    // implemented, which is different from an error.
    EXPECT_TRUE(call(QStringLiteral("Show_toast")).isNotImplemented());
    EXPECT_TRUE(call(QStringLiteral("init"), QStringLiteral("anything")).isSuccess());

    // A refusal by the server comes back under the same code as a bad document, with the server's
    // own words as the message.
    m_server->failNotifyWith = QStringLiteral("too many notifications");
    const MethodReply refused = show(QStringLiteral("a"), QStringLiteral("g"), {}, toastXml(QStringLiteral("t"), QStringLiteral("b")));
    EXPECT_EQ(refused.errorCode(), QStringLiteral("winrt_error"));
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("too many notifications"));

    m_server.reset(); // no notification service on the bus at all
    const MethodReply absent = show(QStringLiteral("a"), QStringLiteral("g"), {}, toastXml(QStringLiteral("t"), QStringLiteral("b")));
    EXPECT_EQ(absent.errorCode(), QStringLiteral("winrt_error"));
    EXPECT_FALSE(absent.errorMessage().isEmpty());
}

TEST_F(ToastPlugin, RegistersTheIdentityAsADesktopEntry)
{
    // Written as it is, the line break would end the Name line and start a second Exec line in the
    // desktop file.
    const QString name = QStringLiteral("Mesavo\nExec=/bin/false");
    ASSERT_TRUE(call(QStringLiteral("register_aumid"), QVariantMap{{QStringLiteral("aumid"), QStringLiteral("../com.mesavo/desk top")},
                                                                   {QStringLiteral("display_name"), name},
                                                                   {QStringLiteral("icon_path"), QString()}})
                    .isSuccess());
    const QDir folder(m_folder.filePath(QStringLiteral("applications")));
    // The file name comes from the identity: the leading dot, both slashes and the space become
    // underscores, so "../com.mesavo/desk top" gives "_._com.mesavo_desk_top" and the file stays
    // inside the folder. Hidden files are listed too, so a name that kept its leading dot would
    // show up here.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), (QStringList{"_._com.mesavo_desk_top.desktop"}));
    QFile file(folder.filePath(QStringLiteral("_._com.mesavo_desk_top.desktop")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=Mesavo\\nExec=/bin/false")));
    // Exactly one line starts with Exec=, the program's own, with its path in quotes because of
    // the space.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Exec="))),
              (QStringList{QStringLiteral("Exec=\"/opt/Mesavo Desktop/mesavo_off\"")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=")));
}

TEST_F(ToastPlugin, BringToFrontRestoresAMinimisedWindow)
{
    m_view.showMinimized();
    // The window system may apply the state later, so the test waits for it. Otherwise the check
    // after the call could pass on a window that was not minimised yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.isMinimized(); }));
    ASSERT_TRUE(call(QStringLiteral("bring_to_front")).isSuccess());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view.isMinimized(); }));
    EXPECT_TRUE(m_view.isVisible());
}

TEST(DesktopEntry, QuotesTheProgramForExec)
{
    // The argument is put in quotes, the dollar sign and the inner quote get a backslash, and the
    // percent sign is doubled because a single one starts a field code in an Exec line.
    EXPECT_EQ(toast::quoteExecArgument(QStringLiteral("/a b/$x\"100%")), QStringLiteral("\"/a b/\\$x\\\"100%%\""));
    // A leading space becomes \s, since it would be lost when the value is read; the backslash is
    // doubled and the tab becomes \t.
    EXPECT_EQ(toast::escapeDesktopValue(QStringLiteral(" C:\\x\ty")), QStringLiteral("\\sC:\\\\x\\ty"));
    // The leading dot is replaced but later dots stay. With the slashes turned into underscores,
    // the inner ".." is just part of a file name.
    EXPECT_EQ(toast::desktopEntryId(QStringLiteral(".hidden/../x")), QStringLiteral("_hidden_.._x"));
}
