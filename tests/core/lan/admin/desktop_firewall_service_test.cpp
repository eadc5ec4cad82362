/*
 * Checks how desktop firewall replies become DesktopFirewallStatus values, first from raw reply
 * data and then over a message channel. In the channel tests a LocalMessenger joins two ends:
 * FakeFirewallHost answers on the platform end, and DesktopFirewallService calls from the
 * application end. The fake has to be registered before the service calls; the last test leaves it
 * out to get the unsupported status.
 */
#include "lan/admin/desktop_firewall_service.h"

#include "engine/messenger.h"
#include "support/task_wait.h"

#include <gtest/gtest.h>

namespace mesavo::lan {
namespace {

using State = DesktopFirewallState;

// The host executable's end of the channel, answering every call with one reply.
struct FakeFirewallHost {
    FakeFirewallHost(engine::LocalMessenger& messenger, engine::MethodReply reply)
    {
        // The channel object is a temporary, so the handler has to stay registered with the
        // messenger after this statement. It captures this, so the fake must not be moved or
        // destroyed while calls can still arrive.
        engine::MethodChannel(messenger.platform(), QString::fromLatin1(kDesktopFirewallChannel))
            .setMethodCallHandler([this, reply](const engine::MethodCall& call, engine::MethodResult result) {
                methods.append(call.method);
                result.reply(reply);
            });
    }
    QStringList methods;
};

// An invalid QVariant leaves its key out of the map, while one made from nullptr is still valid
// and puts the key in. The default message is a valid variant holding a null string, hence
// QString() and not nullopt in the rows that pass no message.
QVariantMap firewallReplyMap(QVariant state, QVariant tcp, QVariant udp, QVariant message = QString())
{
    QVariantMap map;
    if (state.isValid())
        map.insert(QStringLiteral("state"), state);
    if (tcp.isValid())
        map.insert(QStringLiteral("tcpAllowed"), tcp);
    if (udp.isValid())
        map.insert(QStringLiteral("udpAllowed"), udp);
    if (message.isValid())
        map.insert(QStringLiteral("message"), message);
    return map;
}

TEST(DesktopFirewallReply, MapsStateAndFlagsByTheirExactForms)
{
    struct Case {
        const char* what;
        QVariant reply;
        DesktopFirewallStatus expected;
    };
    const QVariant none;
    // Without a state the flags decide: true and true give configured, true and false give
    // missing. A state must match letter for letter, so "Configured" gives missing, and a flag
    // counts just when it is a real boolean: the text "true" and the number 1 both read as false.
    const Case cases[] = {
        {"configured with one rule missing", firewallReplyMap(QStringLiteral("configured"), true, false),
         {State::configured, true, false, QString()}},
        {"no state, both flags", firewallReplyMap(none, true, true), {State::configured, true, true, QString()}},
        {"no state, one flag", firewallReplyMap(none, true, false), {State::missing, true, false, QString()}},
        {"state in other letter case", firewallReplyMap(QStringLiteral("Configured"), false, true),
         {State::missing, false, true, QString()}},
        {"flag given as text", firewallReplyMap(QStringLiteral("missing"), QStringLiteral("true"), 1),
         {State::missing, false, false, QString()}},
        {"denied", firewallReplyMap(QStringLiteral("denied"), true, true), {State::denied, true, true, QString()}},
        {"unsupported", firewallReplyMap(QStringLiteral("unsupported"), none, none), {State::unsupported, false, false, QString()}},
        {"failed with message", firewallReplyMap(QStringLiteral("failed"), none, none, QStringLiteral("x")),
         {State::failed, false, false, QStringLiteral("x")}},
        {"null state and message", firewallReplyMap(QVariant::fromValue(nullptr), true, true, QVariant::fromValue(nullptr)),
         {State::configured, true, true, std::nullopt}},
        {"no map", QVariant(), {State::missing, false, false, std::nullopt}},
        {"a list instead of a map", QVariantList{1, 2}, {State::missing, false, false, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopFirewallService::fromReply(c.reply), c.expected) << c.what;
}

TEST(DesktopFirewallService, ChannelOutcomesBecomeStatusesForBothMethods)
{
    struct Case {
        const char* what;
        engine::MethodReply reply;
        // The two methods have separate expectations because a permission_denied error means
        // failed for check() but denied for allowPrivateNetwork().
        DesktopFirewallStatus check;
        DesktopFirewallStatus allow;
    };
    const Case cases[] = {
        {"success", engine::MethodReply::success(firewallReplyMap(QStringLiteral("configured"), true, true)),
         {State::configured, true, true, QString()}, {State::configured, true, true, QString()}},
        {"not implemented", engine::MethodReply::notImplemented(), DesktopFirewallStatus::unsupported(),
         DesktopFirewallStatus::unsupported()},
        {"elevation cancelled",
         engine::MethodReply::error(QStringLiteral("permission_denied"), QStringLiteral("A autorizacao de administrador foi cancelada.")),
         {State::failed, false, false, QStringLiteral("A autorizacao de administrador foi cancelada.")},
         {State::denied, false, false, QStringLiteral("A autorizacao de administrador foi cancelada.")}},
        {"other error", engine::MethodReply::error(QStringLiteral("boom"), QStringLiteral("falhou")),
         {State::failed, false, false, QStringLiteral("falhou")}, {State::failed, false, false, QStringLiteral("falhou")}},
    };
    for (const auto& c : cases) {
        // A new messenger per row keeps one row's handler and recorded calls out of the next. The
        // host is declared before the service and so outlives it.
        engine::LocalMessenger messenger;
        FakeFirewallHost host(messenger, c.reply);
        DesktopFirewallService service(messenger.application());
        EXPECT_EQ(mesavo::test::waitOrThrow(service.check()), c.check) << c.what;
        EXPECT_EQ(mesavo::test::waitOrThrow(service.allowPrivateNetwork()), c.allow) << c.what;
        // One call per method, in this order, also shows that allowPrivateNetwork() does not ask
        // for the status on its own.
        EXPECT_EQ(host.methods, (QStringList{QStringLiteral("status"), QStringLiteral("allowPrivateNetwork")})) << c.what;
    }
}

TEST(DesktopFirewallService, HostWithoutTheChannelIsUnsupportedWithoutAnError)
{
    engine::LocalMessenger messenger; // nothing registered on the platform end
    DesktopFirewallService service(messenger.application());
    EXPECT_EQ(mesavo::test::waitOrThrow(service.check()), DesktopFirewallStatus::unsupported());
    EXPECT_EQ(mesavo::test::waitOrThrow(service.allowPrivateNetwork()), DesktopFirewallStatus::unsupported());
}

} // namespace
} // namespace mesavo::lan
