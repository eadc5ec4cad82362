/*
 * Checks how the host detects, measures and opens a Linux firewall, with a FakeCommandRunner in
 * place of the system. The helpers at the top script that runner to look like firewalld, ufw or
 * nftables. The tests then hand it to the detection and rule functions, to FirewallService, or
 * through a LocalMessenger to FirewallChannel, and compare both the result and the recorded
 * commands. The ports in play are TCP 43210 and UDP 43211; rules limited by source address must
 * cover all three private ranges before a port counts as open. Channel replies come through the
 * event loop, so those tests wait with qWaitFor.
 */
#include "fake_command_runner.h"
#include "firewall/firewall_service.h"
#include "firewall/linux_firewall.h"
#include "firewall_channel.h"

#include "engine/messenger.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace mesavo::host;
using namespace mesavo::host::firewall;
using mesavo::test::FakeCommandRunner;

namespace {

// Nothing is run from this path. It only has to be the same text in the service and in the
// scripted pkexec lines, because the fake matches whole command lines.
const QString kHelper = QStringLiteral("/opt/mesavo/mesavo_firewall_helper");

const QByteArray kActiveZones = "public\n  interfaces: eth0\n";
// Builds the text of a firewalld zone listing. Ports go on one line, such as "43211/udp", while
// each rich rule gets a tab-indented line of its own after the "rich rules:" heading. An empty
// ports value leaves the heading in place with nothing after it.
QByteArray zoneListing(const QByteArray& ports, const QList<QByteArray>& richRules, const QByteArray& target = "default")
{
    QByteArray text = "public (active)\n  target: " + target + "\n  interfaces: eth0\n  services: ssh\n  ports: " + ports
        + "\n  protocols: \n  rich rules: \n";
    for (const QByteArray& rule : richRules)
        text += "\t" + rule + "\n";
    return text;
}
QByteArray richRule(const char* range, int port, const char* protocol)
{
    return QStringLiteral("rule family=\"ipv4\" source address=\"%1\" port port=\"%2\" protocol=\"%3\" accept")
        .arg(QLatin1String(range))
        .arg(port)
        .arg(QLatin1String(protocol))
        .toUtf8();
}

// Scripts the three questions in step with each other: the service runs, public is the active
// zone, and the listing belongs to public. A test can call on() again for one of these lines
// afterwards, since a later answer replaces the earlier one.
void useFirewalld(FakeCommandRunner& runner, const QByteArray& listing)
{
    runner.on(QStringLiteral("firewall-cmd --state"), FakeCommandRunner::exited(0, "running\n"));
    runner.on(QStringLiteral("firewall-cmd --get-active-zones"), FakeCommandRunner::exited(0, kActiveZones));
    runner.on(QStringLiteral("firewall-cmd --zone=public --list-all"), FakeCommandRunner::exited(0, listing));
}

// Passing nullopt leaves user.rules without contents, so reading it fails as it does for an
// ordinary user. An empty QByteArray is different: the file is readable and holds no rules.
// ufw.conf and the default policy can be read in both cases.
void useUfw(FakeCommandRunner& runner, std::optional<QByteArray> userRules)
{
    runner.file(QStringLiteral("/etc/ufw/ufw.conf"), "# comment\nENABLED=yes\nLOGLEVEL=low\n");
    runner.file(QStringLiteral("/etc/default/ufw"), "DEFAULT_INPUT_POLICY=\"DROP\"\n");
    if (userRules)
        runner.file(QStringLiteral("/etc/ufw/user.rules"), *userRules);
}

// The rules text is pasted straight behind the last chain object, so a non-empty value has to
// begin with a comma to keep the JSON valid. The policy applies to the input chain. The output
// chain drops in every variant, which checks that it has no say: with policy "accept" the tests
// still expect no firewall.
QByteArray nftRuleset(const QByteArray& policy, const QByteArray& rules = {})
{
    return R"({"nftables": [{"metainfo": {"version": "1.0.6"}},
        {"table": {"family": "inet", "name": "filter", "handle": 1}},
        {"chain": {"family": "inet", "table": "filter", "name": "input", "handle": 1, "type": "filter", "hook": "input", "prio": 0, "policy": ")"
        + policy + R"("}},
        {"chain": {"family": "inet", "table": "filter", "name": "output", "handle": 2, "type": "filter", "hook": "output", "prio": 0, "policy": "drop"}})"
        + rules + "]}";
}

void useNftables(FakeCommandRunner& runner, const QByteArray& ruleset)
{
    runner.on(QStringLiteral("nft -j list ruleset"), FakeCommandRunner::exited(0, ruleset));
}

// Sends one call on the firewall channel and waits for its reply.
mesavo::engine::MethodReply callChannel(FirewallChannel&, mesavo::engine::LocalMessenger& messenger, const QString& method,
                                        QVariant arguments = {})
{
    // Stays empty until the callback runs. qWaitFor keeps the event loop turning meanwhile, which
    // the reply needs in order to be delivered. After five seconds the caller gets a test_timeout
    // error, which equals none of the expected replies, so the case fails instead of hanging.
    std::optional<mesavo::engine::MethodReply> reply;
    mesavo::engine::MethodChannel(messenger.application(), QString::fromLatin1(FirewallChannel::kChannel))
        .invokeMethod(method, std::move(arguments), [&](const mesavo::engine::MethodReply& r) { reply = r; });
    if (!QTest::qWaitFor([&]() { return reply.has_value(); }, 5000))
        return mesavo::engine::MethodReply::error(QStringLiteral("test_timeout"));
    return *reply;
}

// The whole map is compared with the reply, so a missing, extra or renamed key fails the test as
// surely as a wrong value. The message is expected to be present and empty.
QVariantMap statusMap(const char* state, bool tcp, bool udp)
{
    return QVariantMap{{QStringLiteral("state"), QString::fromLatin1(state)},
                       {QStringLiteral("tcpAllowed"), tcp},
                       {QStringLiteral("udpAllowed"), udp},
                       {QStringLiteral("message"), QString()}};
}

} // namespace

// Each case describes a machine through scripted answers and names the firewall and port state
// that must come out. What cannot be read or times out while a firewall is active counts as
// closed, and no firewall counts as open.
TEST(LinuxFirewall, MeasuresEachKindWithoutAnyAuthorisation)
{
    // The set holds port 53 and the range 43200 to 43300. UDP 43211 falls inside it and is open.
    // TCP 43210 lies in the same range but stays closed by this rule, because the match is on the
    // udp dport.
    const QByteArray udpOnlyRules = ",\n{\"rule\": {\"family\": \"inet\", \"table\": \"filter\", \"chain\": \"input\", \"handle\": 5, "
                                    "\"expr\": [{\"match\": {\"op\": \"==\", \"left\": {\"payload\": {\"protocol\": \"udp\", \"field\": \"dport\"}}, "
                                    "\"right\": {\"set\": [53, {\"range\": [43200, 43300]}]}}}, {\"accept\": null}]}}";
    // This rule has no port match at all, so the comment is the only thing that ties it to TCP
    // 43210. Together with the rule above, it makes the combined case expect both ports open.
    const QByteArray tcpByComment = ",\n{\"rule\": {\"family\": \"inet\", \"table\": \"filter\", \"chain\": \"input\", \"handle\": 6, "
                                    "\"comment\": \"Mesavo Desktop TCP 43210\", \"expr\": [{\"accept\": null}]}}";
    const QByteArray ufwRules = "### tuple ### allow tcp 43210 0.0.0.0/0 any 10.0.0.0/8 in comment=4d\n"
                                "### tuple ### allow tcp 43210 0.0.0.0/0 any 172.16.0.0/12 in\n"
                                "### tuple ### allow tcp 43000:44000 0.0.0.0/0 any 192.168.0.0/16 in\n"
                                "### tuple ### allow udp 43211 0.0.0.0/0 any 192.168.0.0/16 in\n"
                                "### tuple ### deny udp 43211 0.0.0.0/0 any 0.0.0.0/0 in\n";
    struct Case {
        const char* name;
        std::function<void(FakeCommandRunner&)> setUp;
        FirewallKind kind;
        PortStatus status;
    };
    const Case cases[] = {
        {"no firewall at all", [](FakeCommandRunner&) {}, FirewallKind::none, {true, true}},
        {"firewalld, both rules present",
         [](FakeCommandRunner& r) {
             QList<QByteArray> rules;
             for (const char* range : kPrivateSourceRanges)
                 rules << richRule(range, 43210, "tcp");
             useFirewalld(r, zoneListing("43211/udp", rules));
         },
         FirewallKind::firewalld, {true, true}},
        {"firewalld, only two of the three private ranges",
         [](FakeCommandRunner& r) {
             useFirewalld(r, zoneListing("", {richRule("10.0.0.0/8", 43210, "tcp"), richRule("192.168.0.0/16", 43210, "tcp")}));
         },
         FirewallKind::firewalld, {false, false}},
        {"firewalld, a trusted zone", [](FakeCommandRunner& r) { useFirewalld(r, zoneListing("", {}, "ACCEPT")); },
         FirewallKind::firewalld, {true, true}},
        {"firewalld, the zone listing times out",
         [](FakeCommandRunner& r) {
             useFirewalld(r, {});
             // Replaces the listing that useFirewalld has just scripted. firewalld is still
             // detected from its state, but with no listing to go by both ports must read as
             // closed.
             r.on(QStringLiteral("firewall-cmd --zone=public --list-all"), FakeCommandRunner::timedOut());
         },
         FirewallKind::firewalld, {false, false}},
        {"ufw, rules readable", [&](FakeCommandRunner& r) { useUfw(r, ufwRules); }, FirewallKind::ufw, {true, false}},
        {"ufw, rules readable by administrators only", [](FakeCommandRunner& r) { useUfw(r, std::nullopt); },
         FirewallKind::ufw, {false, false}},
        {"ufw letting everything in",
         [](FakeCommandRunner& r) {
             useUfw(r, QByteArray());
             // Replaces the DROP policy set by useUfw. The rules file is readable and empty, so it
             // is the default policy alone that opens both ports here.
             r.file(QStringLiteral("/etc/default/ufw"), "DEFAULT_INPUT_POLICY=\"ACCEPT\"\n");
         },
         FirewallKind::ufw, {true, true}},
        {"nftables dropping by default", [](FakeCommandRunner& r) { useNftables(r, nftRuleset("drop")); },
         FirewallKind::nftables, {false, false}},
        {"nftables with a port set and a named rule",
         [&](FakeCommandRunner& r) { useNftables(r, nftRuleset("drop", udpOnlyRules + tcpByComment)); },
         FirewallKind::nftables, {true, true}},
        {"nftables accepting by default", [](FakeCommandRunner& r) { useNftables(r, nftRuleset("accept")); },
         FirewallKind::none, {true, true}},
        {"nftables unreadable with its service running",
         [](FakeCommandRunner& r) {
             // With the rule set unreadable, the service state decides. Exit code 0 from is-active
             // means running, so nftables is reported with both ports closed. The next case
             // answers 3, not running, and counts as no firewall.
             r.on(QStringLiteral("nft -j list ruleset"), FakeCommandRunner::exited(1));
             r.on(QStringLiteral("systemctl is-active --quiet nftables.service"), FakeCommandRunner::exited(0));
         },
         FirewallKind::nftables, {false, false}},
        {"nftables unreadable and not running",
         [](FakeCommandRunner& r) {
             r.on(QStringLiteral("nft -j list ruleset"), FakeCommandRunner::exited(1));
             r.on(QStringLiteral("systemctl is-active --quiet nftables.service"), FakeCommandRunner::exited(3));
         },
         FirewallKind::none, {true, true}},
    };
    for (const Case& c : cases) {
        FakeCommandRunner runner;
        c.setUp(runner);
        const FirewallKind kind = detectFirewall(runner);
        EXPECT_EQ(toStorage(kind), toStorage(c.kind)) << c.name;
        // Measures with the kind that was detected, not the one the case expects, so detection and
        // measuring are tested as the chain a caller would use.
        const PortStatus status = measurePorts(kind, runner);
        EXPECT_EQ(status.tcpAllowed, c.status.tcpAllowed) << c.name;
        EXPECT_EQ(status.udpAllowed, c.status.udpAllowed) << c.name;
        // Checking must not raise a password prompt, and each command it runs must carry the short
        // check limit so that a stuck tool cannot hold it up for good.
        EXPECT_TRUE(runner.linesOf(QStringLiteral("pkexec")).isEmpty()) << c.name;
        for (const auto& call : runner.calls())
            EXPECT_EQ(call.timeoutMs, kCheckTimeoutMs) << c.name << ": " << call.line().toStdString();
    }
}

// Each block takes a firewall with at least one port closed, scripts success for the exact
// commands that should open it, and compares what was run. A command with different wording finds
// no answer in the fake and does not count as a success.
TEST(LinuxFirewall, OpensThePortsForPrivateNetworksOnly)
{
    {
        FakeCommandRunner runner;
        useFirewalld(runner, zoneListing("43211/udp", {}));
        const QString add = QStringLiteral("firewall-cmd --zone=public --add-rich-rule=");
        const QString addStored = QStringLiteral("firewall-cmd --permanent --zone=public --add-rich-rule=");
        // firewalld keeps the running rules apart from the stored ones, so each range needs two
        // commands: one that works now and one with --permanent that survives a reload.
        for (const char* range : kPrivateSourceRanges) {
            runner.on(add + QString::fromUtf8(richRule(range, 43210, "tcp")), FakeCommandRunner::exited(0));
            runner.on(addStored + QString::fromUtf8(richRule(range, 43210, "tcp")), FakeCommandRunner::exited(0));
        }
        QString error;
        EXPECT_TRUE(applyPrivateNetworkRules(FirewallKind::firewalld, runner, &error)) << error.toStdString();
        const QStringList changes = runner.lines().filter(QStringLiteral("--add-rich-rule"));
        // Three ranges times two commands make six, all for TCP. Had UDP been handled as well
        // there would be twelve.
        ASSERT_EQ(changes.size(), 6) << "the UDP port was open already";
        EXPECT_EQ(changes[0], add + QString::fromUtf8(richRule("10.0.0.0/8", 43210, "tcp")));
        EXPECT_EQ(changes[1], addStored + QString::fromUtf8(richRule("10.0.0.0/8", 43210, "tcp")));
        for (const QString& change : changes)
            EXPECT_TRUE(change.contains(QLatin1String("source address="))) << change.toStdString();
    }
    {
        FakeCommandRunner runner;
        useUfw(runner, std::nullopt);
        // Two ports times three ranges give the six commands counted below. The rules file is
        // unreadable here, so nothing can be skipped as already open.
        for (const auto& rule : kLanPortRules) {
            for (const char* range : kPrivateSourceRanges)
                runner.on(QStringLiteral("ufw allow proto %1 from %2 to any port %3 comment %4")
                              .arg(QLatin1String(rule.protocol), QLatin1String(range))
                              .arg(rule.port)
                              .arg(QLatin1String(rule.displayName)),
                          FakeCommandRunner::exited(0));
        }
        EXPECT_TRUE(applyPrivateNetworkRules(FirewallKind::ufw, runner, nullptr));
        const auto calls = runner.calls();
        ASSERT_EQ(calls.size(), 6u);
        // Compares the argument list and not the joined line, because the comment contains spaces
        // and has to reach ufw as a single argument.
        EXPECT_EQ(calls[0].arguments,
                  (QStringList{"allow", "proto", "tcp", "from", "10.0.0.0/8", "to", "any", "port", "43210", "comment",
                               "Mesavo Desktop TCP 43210"}));
        // Index 4 is the value after "from": allow, proto, the protocol and from take 0 to 3. The
        // sixth call is the last range of the last port, which fixes the order as ports outside
        // and ranges inside.
        EXPECT_EQ(calls[5].arguments.value(4), QStringLiteral("192.168.0.0/16"));
        EXPECT_EQ(calls[5].arguments.last(), QStringLiteral("Mesavo Desktop UDP 43211"));
    }
    {
        FakeCommandRunner runner;
        useNftables(runner, nftRuleset("drop"));
        // nft takes the three ranges as one set, so a single rule per port is enough. The command
        // is insert and not add: insert puts the rule at the head of the chain, ahead of any
        // existing rule that would drop the packet first.
        const QString tcp = QStringLiteral("nft insert rule inet filter input ip saddr { 10.0.0.0/8, 172.16.0.0/12, "
                                           "192.168.0.0/16 } tcp dport 43210 accept comment \"Mesavo Desktop TCP 43210\"");
        const QString udp = QStringLiteral("nft insert rule inet filter input ip saddr { 10.0.0.0/8, 172.16.0.0/12, "
                                           "192.168.0.0/16 } udp dport 43211 accept comment \"Mesavo Desktop UDP 43211\"");
        runner.on(tcp, FakeCommandRunner::exited(0));
        runner.on(udp, FakeCommandRunner::exited(0));
        EXPECT_TRUE(applyPrivateNetworkRules(FirewallKind::nftables, runner, nullptr));
        EXPECT_EQ(runner.linesOf(QStringLiteral("nft")).filter(QStringLiteral("insert")), (QStringList{tcp, udp}))
            << "one rule per port in the input chain only";
    }
    {
        FakeCommandRunner runner; // a refused change stops the run and fails it
        useUfw(runner, std::nullopt);
        EXPECT_FALSE(applyPrivateNetworkRules(FirewallKind::ufw, runner, nullptr));
        // No ufw command is scripted, so the first one fails. The count shows that the other five
        // are not attempted.
        EXPECT_EQ(runner.calls().size(), 1u);
    }
}

// The report is the text the helper prints for the process that started it, so writing and parsing
// must agree. A report with one of its two lines missing is rejected as a whole and not read as a
// closed port.
TEST(LinuxFirewall, TheHelperReportsWhatItFound)
{
    EXPECT_EQ(parsePortReport(formatPortReport({true, false})), (PortStatus{true, false}));
    EXPECT_EQ(parsePortReport("tcpAllowed=true\n"), std::nullopt);
    FakeCommandRunner runner;
    QByteArray report;
    // An argument that names no firewall kind ends with code 2 before a single command runs. This
    // matters because the helper is meant to run with administrator rights.
    EXPECT_EQ(runPrivilegedHelper(QStringLiteral("--something"), runner, &report, nullptr), 2);
    EXPECT_TRUE(runner.calls().empty());
}

// Runs each case through the whole path, from channel to service to runner, and checks the reply
// along with the exact pkexec lines. For status, the state is "configured" only when both ports
// are open. For allowPrivateNetwork it follows the success of the change, so "configured" can come
// with a port still marked closed.
TEST(FirewallChannel, AnswersStatusAndAllowWithTheRepliesCallersRead)
{
    struct Case {
        const char* name;
        std::function<void(FakeCommandRunner&)> setUp;
        const char* method;
        mesavo::engine::MethodReply expected;
        QStringList pkexecCalls;
    };
    // Serves twice: as the key under which the helper's answer is scripted, and as the line
    // expected in the call log.
    const QString pkexecUfw = QStringLiteral("pkexec ") + kHelper + QStringLiteral(" ufw");
    const auto ok = [](const char* state, bool tcp, bool udp) { return mesavo::engine::MethodReply::success(statusMap(state, tcp, udp)); };
    // Belongs to pkexec exit code 126, where the user dismissed the prompt. Codes 127 and 1, and a
    // pkexec that is not installed, all lead to the firewall_failed reply below. The texts are
    // compared letter for letter, so a changed wording has to be changed here too.
    const auto denied = mesavo::engine::MethodReply::error(QStringLiteral("permission_denied"),
                                                           QStringLiteral("A autorizacao de administrador foi cancelada."));
    const auto failed = mesavo::engine::MethodReply::error(QStringLiteral("firewall_failed"),
                                                           QStringLiteral("Nao foi possivel configurar o firewall do Linux."));
    const Case cases[] = {
        {"status with no firewall", [](FakeCommandRunner&) {}, "status", ok("configured", true, true), {}},
        {"status with only the TCP rule",
         [](FakeCommandRunner& r) {
             QList<QByteArray> rules;
             for (const char* range : kPrivateSourceRanges)
                 rules << richRule(range, 43210, "tcp");
             useFirewalld(r, zoneListing("", rules));
         },
         "status", ok("missing", true, false), {}},
        {"status with rules unreadable", [](FakeCommandRunner& r) { useUfw(r, std::nullopt); }, "status",
         ok("missing", false, false), {}},
        {"allow with no firewall needs no authorisation", [](FakeCommandRunner&) {}, "allowPrivateNetwork",
         ok("configured", true, true), {}},
        {"allow, the helper opens both",
         [&](FakeCommandRunner& r) {
             useUfw(r, std::nullopt);
             r.on(pkexecUfw, FakeCommandRunner::exited(0, "tcpAllowed=true\nudpAllowed=true\n"));
         },
         "allowPrivateNetwork", ok("configured", true, true), {pkexecUfw}},
        {"allow succeeds but a later check finds one rule missing",
         [&](FakeCommandRunner& r) {
             useUfw(r, std::nullopt);
             // The rules cannot be read without rights, so the port values in the reply come from
             // this report: TCP open, UDP closed. The change itself succeeded, which is why the
             // state stays "configured".
             r.on(pkexecUfw, FakeCommandRunner::exited(0, "tcpAllowed=true\nudpAllowed=false\n"));
         },
         "allowPrivateNetwork", ok("configured", true, false), {pkexecUfw}},
        {"allow succeeds without a report and the check times out",
         [](FakeCommandRunner& r) {
             useFirewalld(r, {});
             r.on(QStringLiteral("firewall-cmd --zone=public --list-all"), FakeCommandRunner::timedOut());
             // Exit code 0 with no output is a success without a report. The ports then have to
             // come from a fresh check, and as that times out both are given as closed.
             r.on(QStringLiteral("pkexec ") + kHelper + QStringLiteral(" firewalld"), FakeCommandRunner::exited(0));
         },
         "allowPrivateNetwork", ok("configured", false, false),
         {QStringLiteral("pkexec ") + kHelper + QStringLiteral(" firewalld")}},
        {"allow declined at the authorisation",
         [&](FakeCommandRunner& r) {
             useUfw(r, std::nullopt);
             r.on(pkexecUfw, FakeCommandRunner::exited(126));
         },
         "allowPrivateNetwork", denied, {pkexecUfw}},
        {"allow not authorised", [&](FakeCommandRunner& r) {
             useUfw(r, std::nullopt);
             r.on(pkexecUfw, FakeCommandRunner::exited(127));
         },
         "allowPrivateNetwork", failed, {pkexecUfw}},
        {"allow, the helper fails", [&](FakeCommandRunner& r) {
             useUfw(r, std::nullopt);
             r.on(pkexecUfw, FakeCommandRunner::exited(1));
         },
         "allowPrivateNetwork", failed, {pkexecUfw}},
        {"allow without pkexec installed", [](FakeCommandRunner& r) { useUfw(r, std::nullopt); }, "allowPrivateNetwork",
         failed, {pkexecUfw}},
        {"allow as administrator changes the firewall directly",
         [](FakeCommandRunner& r) {
             useNftables(r, nftRuleset("drop"));
             for (const auto& rule : kLanPortRules)
                 r.on(QStringLiteral("nft insert rule inet filter input ip saddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 } "
                                     "%1 dport %2 accept comment \"%3\"")
                          .arg(QLatin1String(rule.protocol))
                          .arg(rule.port)
                          .arg(QLatin1String(rule.displayName)),
                      FakeCommandRunner::exited(0));
             // With administrator rights there is no need for the helper: the nft commands go
             // straight to the runner, and the expected pkexec list is empty.
             r.setPrivileged(true);
         },
         // The fake rule set does not change, so the checks afterwards still find the ports closed.
         "allowPrivateNetwork", ok("configured", false, false), {}},
        {"another method", [](FakeCommandRunner&) {}, "Status", mesavo::engine::MethodReply::notImplemented(), {}},
    };
    for (const Case& c : cases) {
        // A new runner for each case keeps answers and recorded calls from leaking into the next
        // one.
        auto runner = std::make_shared<FakeCommandRunner>();
        c.setUp(*runner);
        // Declared before the channel so that it is destroyed after it, as the channel is built on
        // the messenger's platform side.
        mesavo::engine::LocalMessenger messenger;
        FirewallChannel channel(messenger.platform(), std::make_shared<FirewallService>(runner, kHelper));
        // Arguments change nothing.
        const auto reply = callChannel(channel, messenger, QString::fromLatin1(c.method), QVariantList{1, 2});
        EXPECT_EQ(reply.kind(), c.expected.kind()) << c.name;
        EXPECT_EQ(reply.value(), c.expected.value()) << c.name;
        EXPECT_EQ(reply.errorCode(), c.expected.errorCode()) << c.name;
        EXPECT_EQ(reply.errorMessage(), c.expected.errorMessage()) << c.name;
        EXPECT_EQ(runner->linesOf(QStringLiteral("pkexec")), c.pkexecCalls) << c.name;
        // pkexec waits for a person to type a password, so it must run without a time limit. The
        // limit on the ordinary checks is tested separately.
        for (const auto& call : runner->calls()) {
            if (call.program == QLatin1String("pkexec"))
                EXPECT_EQ(call.timeoutMs, CommandRunner::kNoTimeLimit) << c.name;
        }
    }
}

// No answer is scripted, yet the status check still tries its commands, and that is enough to
// learn which thread they run on.
TEST(FirewallChannel, ChecksRunOffTheUiThreadAndRepliesComeBackOnIt)
{
    class ThreadNotingRunner : public FakeCommandRunner {
    public:
        mesavo::host::firewall::CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) override
        {
            thread = QThread::currentThread();
            return FakeCommandRunner::run(program, arguments, timeoutMs);
        }
        // Atomic because run() writes it on the worker thread while the test reads it on its own.
        // Null means that no command was run.
        std::atomic<QThread*> thread{nullptr};
    };
    auto runner = std::make_shared<ThreadNotingRunner>();
    mesavo::engine::LocalMessenger messenger;
    FirewallChannel channel(messenger.platform(), std::make_shared<FirewallService>(runner, kHelper));
    // The optional tells "no reply yet" apart from the thread value that the callback stores.
    std::optional<QThread*> replyThread;
    mesavo::engine::MethodChannel(messenger.application(), QString::fromLatin1(FirewallChannel::kChannel))
        .invokeMethod(QStringLiteral("status"), {}, [&](const mesavo::engine::MethodReply&) { replyThread = QThread::currentThread(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replyThread.has_value(); }));
    EXPECT_EQ(*replyThread, QThread::currentThread());
    // Checked before the comparison below, since a null pointer also differs from the current
    // thread and would let the test pass with nothing run.
    ASSERT_NE(runner->thread.load(), nullptr);
    EXPECT_NE(runner->thread.load(), QThread::currentThread());
}

// Where the rules are the administrator's to read, the helper's report after a change is what the next checks
// go by, across starts, until what can be seen of the firewall changes; no check ever asks for the password.
TEST(FirewallService, TrustsTheHelpersLastReportUntilTheFirewallChanges)
{
    const QString pkexecUfw = QStringLiteral("pkexec ") + kHelper + QStringLiteral(" ufw");
    const QString pkexecNft = QStringLiteral("pkexec ") + kHelper + QStringLiteral(" nftables");
    const QString nftService = QStringLiteral("systemctl show --property=ActiveEnterTimestampMonotonic nftables.service");
    struct Case {
        const char* name;
        std::function<void(FakeCommandRunner&)> setUp;
        QString pkexec;
        std::function<void(FakeCommandRunner&)> change; // what the firewall does after the report
    };
    // The rules file has a stamp but no contents, so a change to it can be noticed without reading
    // it. The stamp is just text to compare here. ufw.conf gets no stamp, and in the second case
    // the first appearance of one has to count as a change.
    const auto ufwUnreadable = [](FakeCommandRunner& r) {
        useUfw(r, std::nullopt);
        r.stamp(QStringLiteral("/etc/ufw/user.rules"), QStringLiteral("100:10:1"));
    };
    // Listing the rules fails while the service is active, so what can be seen of nftables is the
    // time the service started and the boot id. Both are needed: the start time counts from boot
    // and could repeat after a restart of the machine, which is why the reboot case changes the
    // boot id and leaves 5000 as it is.
    const auto nftUnreadable = [&](FakeCommandRunner& r) {
        r.on(QStringLiteral("nft -j list ruleset"), FakeCommandRunner::exited(1));
        r.on(QStringLiteral("systemctl is-active --quiet nftables.service"), FakeCommandRunner::exited(0));
        r.on(nftService, FakeCommandRunner::exited(0, "ActiveEnterTimestampMonotonic=5000\n"));
        r.file(QStringLiteral("/proc/sys/kernel/random/boot_id"), "boot-1\n");
    };
    const Case cases[] = {
        {"ufw, its rules file rewritten", ufwUnreadable, pkexecUfw,
         [](FakeCommandRunner& r) { r.stamp(QStringLiteral("/etc/ufw/user.rules"), QStringLiteral("200:12:1")); }},
        {"ufw, switched off and on again", ufwUnreadable, pkexecUfw,
         [](FakeCommandRunner& r) { r.stamp(QStringLiteral("/etc/ufw/ufw.conf"), QStringLiteral("300:40:2")); }},
        {"nftables, after a reboot (the helper's rules are not stored)", nftUnreadable, pkexecNft,
         [](FakeCommandRunner& r) { r.file(QStringLiteral("/proc/sys/kernel/random/boot_id"), "boot-2\n"); }},
        {"nftables, its service restarted", nftUnreadable, pkexecNft,
         [&](FakeCommandRunner& r) { r.on(nftService, FakeCommandRunner::exited(0, "ActiveEnterTimestampMonotonic=9000\n")); }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // The data folder does not exist yet, because QTemporaryDir creates only the outer one.
        // Keeping the report therefore includes creating the folder.
        const QString report = dir.filePath(QStringLiteral("data/firewall_report.json"));
        auto runner = std::make_shared<FakeCommandRunner>();
        c.setUp(*runner);
        runner->on(c.pkexec, FakeCommandRunner::exited(0, formatPortReport({true, true})));

        // A new service object stands for each program start, so whatever is known later must come
        // from the report file and not from memory. Before the first change there is no report,
        // and unreadable rules read as closed.
        EXPECT_EQ(FirewallService(runner, kHelper, report).status(), (PortStatus{false, false})) << c.name;
        const auto allowed = FirewallService(runner, kHelper, report).allowPrivateNetwork();
        EXPECT_EQ(allowed.outcome, FirewallService::Outcome::opened) << c.name;
        // The next start reads the kept report.
        EXPECT_EQ(FirewallService(runner, kHelper, report).status(), (PortStatus{true, true})) << c.name;
        EXPECT_EQ(runner->linesOf(QStringLiteral("pkexec")), QStringList{c.pkexec}) << c.name;
        // Without a place to keep it, nothing is trusted.
        EXPECT_EQ(FirewallService(runner, kHelper).status(), (PortStatus{false, false})) << c.name;

        c.change(*runner);
        // The kept report still says both ports are open, but it was made for a firewall in
        // another state, so the answer falls back to closed. The pkexec count below stays at one:
        // losing the report does not bring up a new prompt.
        EXPECT_EQ(FirewallService(runner, kHelper, report).status(), (PortStatus{false, false})) << c.name;
        EXPECT_EQ(runner->linesOf(QStringLiteral("pkexec")).size(), 1) << c.name;
    }

    // Rules this process can read go before any report.
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("firewall_report.json"));
    auto runner = std::make_shared<FakeCommandRunner>();
    ufwUnreadable(*runner);
    runner->on(pkexecUfw, FakeCommandRunner::exited(0, formatPortReport({true, true})));
    FirewallService(runner, kHelper, report).allowPrivateNetwork();
    // Makes the rules readable while the stamp stays at 100:10:1, so the stored report is not
    // outdated by it. The file allows TCP from one private range of three and says nothing of UDP,
    // so both ports must read as closed although the report says open.
    runner->file(QStringLiteral("/etc/ufw/user.rules"), "### tuple ### allow tcp 43210 0.0.0.0/0 any 10.0.0.0/8 in\n");
    EXPECT_EQ(FirewallService(runner, kHelper, report).status(), (PortStatus{false, false}));
}
