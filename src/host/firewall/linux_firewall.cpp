/*
 * Reads and changes the inbound port rules of firewalld, ufw and nftables through their
 * command-line tools and configuration files. detectFirewall picks the kind, and readPorts,
 * firewallStateStamp and applyPrivateNetworkRules branch on it. The apply functions for firewalld
 * and nftables use the same tests as the measuring ones, so they add only what measuring would
 * find missing. An empty optional means "could not be read" and is kept apart from "closed",
 * because the caller may have another source for the first. The report functions at the end carry
 * a PortStatus as text between two processes.
 */
#include "firewall/linux_firewall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace mesavo::host::firewall {

namespace {

// A program that is missing, was stopped or returned an error counts the same to the callers here:
// its output is not used.
bool succeeded(const CommandResult& result)
{
    return result.started && !result.timedOut && result.exitCode == 0;
}

// "tcp" selects tcpAllowed and any other protocol udpAllowed, so a rule table with a third
// protocol would need a new field.
bool setStatus(PortStatus& status, const PortRule& rule, bool allowed)
{
    (QLatin1String(rule.protocol) == QLatin1String("tcp") ? status.tcpAllowed : status.udpAllowed) = allowed;
    return allowed;
}

// Port lists like "43210", "43000-44000", "80,443" or "43000:44000".
bool portListCovers(const QString& list, int port)
{
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (item == QLatin1String("any"))
            return true;
        // A single port has one bound, which serves as both low and high. For port 43210,
        // "80,43000-44000" first gives 80 to 80, a miss, then 43000 to 44000, a hit. Text that is
        // not a number leaves okLow or okHigh false, and the item is passed over.
        const QStringList bounds = item.split(QRegularExpression(QStringLiteral("[-:]")));
        bool okLow = false;
        bool okHigh = false;
        const int low = bounds.value(0).toInt(&okLow);
        const int high = bounds.size() > 1 ? bounds.value(1).toInt(&okHigh) : low;
        if (okLow && (bounds.size() == 1 || okHigh) && port >= low && port <= high)
            return true;
    }
    return false;
}

bool coversPrivateNetworks(const QStringList& sources)
{
    if (sources.contains(QStringLiteral("0.0.0.0/0")))
        return true;
    for (const char* range : kPrivateSourceRanges) {
        if (!sources.contains(QLatin1String(range)))
            return false;
    }
    return true;
}

// ---- firewalld ----

const QString kFirewallCmd = QStringLiteral("firewall-cmd");
// Zone names are taken from program output and put into later arguments, so anything that does not
// look like a name is dropped.
const QRegularExpression kZoneName(QStringLiteral("^[A-Za-z0-9_+.-]+$"));

// The wording has to keep matching the pattern in firewalldZoneAllows; otherwise a rule added here
// would be measured as missing and added again.
QString richRule(const PortRule& rule, const char* range)
{
    return QStringLiteral("rule family=\"ipv4\" source address=\"%1\" port port=\"%2\" protocol=\"%3\" accept")
        .arg(QLatin1String(range))
        .arg(rule.port)
        .arg(QLatin1String(rule.protocol));
}

QStringList firewalldZones(CommandRunner& runner)
{
    QStringList zones;
    const CommandResult active = runner.run(kFirewallCmd, {QStringLiteral("--get-active-zones")}, kCheckTimeoutMs);
    if (succeeded(active)) {
        for (const QString& line : QString::fromUtf8(active.output).split(u'\n')) {
            // Zone names start at the left edge; the indented lines below them list interfaces and
            // sources.
            if (line.isEmpty() || line.front().isSpace())
                continue;
            // Takes the first word only, so "public (default)" gives "public".
            const QString zone = line.section(u' ', 0, 0).trimmed();
            if (kZoneName.match(zone).hasMatch())
                zones << zone;
        }
    }
    // Without an active zone, the default zone is the one that applies to interfaces not assigned
    // elsewhere.
    if (zones.isEmpty()) {
        const CommandResult fallback = runner.run(kFirewallCmd, {QStringLiteral("--get-default-zone")}, kCheckTimeoutMs);
        const QString zone = QString::fromUtf8(fallback.output).trimmed();
        if (succeeded(fallback) && kZoneName.match(zone).hasMatch())
            zones << zone;
    }
    return zones;
}

// The parts of a zone listing that decide about a port here; other lines, such as services, are
// not considered.
struct ZoneInfo {
    QString target;
    QStringList ports;
    QStringList richRules;
};

std::optional<ZoneInfo> firewalldZoneInfo(CommandRunner& runner, const QString& zone)
{
    const CommandResult result =
        runner.run(kFirewallCmd, {QStringLiteral("--zone=") + zone, QStringLiteral("--list-all")}, kCheckTimeoutMs);
    if (!succeeded(result))
        return std::nullopt;
    ZoneInfo info;
    for (const QString& raw : QString::fromUtf8(result.output).split(u'\n')) {
        // Strips the indentation and folds runs of spaces, so the prefixes below match and a rich
        // rule has one spelling. "forward-ports:" and "source-ports:" do not pass for "ports:", as
        // the test is on the start of the line.
        const QString line = raw.simplified();
        if (line.startsWith(QLatin1String("rule ")))
            info.richRules << line;
        else if (line.startsWith(QLatin1String("target:")))
            info.target = line.mid(7).trimmed();
        else if (line.startsWith(QLatin1String("ports:")))
            info.ports = line.mid(6).split(u' ', Qt::SkipEmptyParts);
    }
    return info;
}

bool firewalldZoneAllows(const ZoneInfo& zone, const PortRule& rule)
{
    // With this target the zone lets in what none of its rules handle, so no entry for the port is
    // needed.
    if (zone.target == QLatin1String("ACCEPT"))
        return true;
    for (const QString& entry : zone.ports) {
        // An entry such as "43210/tcp" is split at the slash into the port list and the protocol.
        if (entry.section(u'/', 1) == QLatin1String(rule.protocol) && portListCovers(entry.section(u'/', 0, 0), rule.port))
            return true;
    }
    // Anchored at both ends, so a rule with further parts, such as a log or limit clause, is not
    // taken for a plain accept.
    static const QRegularExpression kRule(QStringLiteral(
        "^rule family=\"ipv4\"(?: source address=\"([^\"]+)\")? port port=\"([0-9:-]+)\" protocol=\"(tcp|udp)\" accept$"));
    // Collected over all the rules, because each rich rule names one source and only together can
    // they cover the private ranges.
    QStringList sources;
    for (const QString& text : zone.richRules) {
        const auto match = kRule.match(text);
        if (!match.hasMatch() || match.captured(3) != QLatin1String(rule.protocol)
            || !portListCovers(match.captured(2), rule.port))
            continue;
        sources << (match.captured(1).isEmpty() ? QStringLiteral("0.0.0.0/0") : match.captured(1));
    }
    return coversPrivateNetworks(sources);
}

PortStatus measureFirewalld(CommandRunner& runner)
{
    PortStatus status;
    const QStringList zones = firewalldZones(runner);
    std::vector<ZoneInfo> infos;
    for (const QString& zone : zones) {
        const auto info = firewalldZoneInfo(runner, zone);
        // One unreadable zone makes the whole answer closed: the status has not been filled in
        // yet, and the other zones cannot speak for this one.
        if (!info)
            return status;
        infos.push_back(*info);
    }
    for (const PortRule& rule : kLanPortRules) {
        // Starts false when there are no zones, since the loop below would otherwise leave the
        // port as open. With several zones each must allow it, because the traffic may arrive
        // through any of them.
        bool allowed = !infos.empty();
        for (const ZoneInfo& info : infos)
            allowed = allowed && firewalldZoneAllows(info, rule);
        setStatus(status, rule, allowed);
    }
    return status;
}

// Stops at the first command that fails and leaves the rules added so far in place. A later run
// skips the zone and port pairs that are already open by then.
bool applyFirewalld(CommandRunner& runner, QString* error)
{
    const QStringList zones = firewalldZones(runner);
    if (zones.isEmpty()) {
        *error = QStringLiteral("firewalld names no zone");
        return false;
    }
    for (const QString& zone : zones) {
        const auto info = firewalldZoneInfo(runner, zone);
        for (const PortRule& rule : kLanPortRules) {
            // A zone that could not be listed is not skipped; its rules are added without knowing
            // what is there.
            if (info && firewalldZoneAllows(*info, rule))
                continue;
            for (const char* range : kPrivateSourceRanges) {
                // One rule for each range, as a rich rule takes a single source address.
                const QString added = QStringLiteral("--add-rich-rule=") + richRule(rule, range);
                // The running firewall now, and its stored configuration for the next start.
                for (const QStringList& arguments : {QStringList{QStringLiteral("--zone=") + zone, added},
                                                     QStringList{QStringLiteral("--permanent"),
                                                                 QStringLiteral("--zone=") + zone, added}}) {
                    if (!succeeded(runner.run(kFirewallCmd, arguments, kChangeTimeoutMs))) {
                        *error = QStringLiteral("firewall-cmd %1 failed").arg(arguments.join(u' '));
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

// ---- ufw ----

const QString kUfwConfig = QStringLiteral("/etc/ufw/ufw.conf");
const QString kUfwDefaults = QStringLiteral("/etc/default/ufw");
// Holds the IPv4 rules only; ufw keeps those for IPv6 in a file of their own.
const QString kUfwUserRules = QStringLiteral("/etc/ufw/user.rules");

QString unquote(QString value)
{
    value = value.trimmed();
    // Removes quotes only as a matching pair, so "yes" in quotes becomes yes while a lone quote
    // character stays as it is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

std::optional<QString> shellStyleValue(const QByteArray& text, const QString& key)
{
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        const QString line = raw.trimmed();
        // The equals sign belongs to the test, so a longer key with the same beginning does not
        // match, and neither does a line commented out with #. The first match wins.
        if (line.startsWith(key + u'='))
            return unquote(line.mid(key.size() + 1));
    }
    return std::nullopt;
}

// Reads the configuration instead of asking ufw, whose status command needs administrator rights.
// A missing file or key counts as not enabled.
bool ufwEnabled(CommandRunner& runner)
{
    const auto config = runner.readFile(kUfwConfig);
    return config && shellStyleValue(*config, QStringLiteral("ENABLED")).value_or(QString()).toLower() == QLatin1String("yes");
}

std::optional<PortStatus> measureUfw(CommandRunner& runner)
{
    PortStatus status;
    if (const auto defaults = runner.readFile(kUfwDefaults)) {
        // An accepting default policy opens both ports without any rule, so the answer is known
        // before the restricted rules file is needed.
        if (shellStyleValue(*defaults, QStringLiteral("DEFAULT_INPUT_POLICY")) == QLatin1String("ACCEPT"))
            return PortStatus{true, true};
    }
    // The rules file is readable by administrators only.
    const auto rules = runner.readFile(kUfwUserRules);
    // Not the same as closed: it lets the service fall back on the helper's report.
    if (!rules)
        return std::nullopt;
    // "### tuple ### allow tcp 43210 0.0.0.0/0 any 10.0.0.0/8 in comment=…"
    for (const PortRule& rule : kLanPortRules) {
        QStringList sources;
        for (const QString& raw : QString::fromUtf8(*rules).split(u'\n')) {
            const QString line = raw.trimmed();
            if (!line.startsWith(QLatin1String("### tuple ###")))
                continue;
            // Skips the 13 characters of the marker. The example above then splits into 0 action,
            // 1 protocol, 2 port, 3 destination, 4 source port, 5 source and 6 direction.
            const QStringList fields = line.mid(13).split(u' ', Qt::SkipEmptyParts);
            if (fields.size() < 7 || fields[0] != QLatin1String("allow"))
                continue;
            // A rule made from an application profile has two more fields before the direction,
            // which moves it from 6 to 8. A comment also adds a field, so the count alone does not
            // decide; field 6 must fail to look like a direction as well.
            const QString direction = fields.size() >= 9 && !fields[6].startsWith(QLatin1String("in"))
                ? fields[8] : fields[6];
            // Only the start is compared, because a rule bound to an interface is written like
            // "in_eth0".
            if (!direction.startsWith(QLatin1String("in")))
                continue;
            if (fields[1] != QLatin1String(rule.protocol) && fields[1] != QLatin1String("any"))
                continue;
            // Field 5 is one source. A port opened by this code has one line for each private
            // range, and the check after the loop needs all of them.
            if (portListCovers(fields[2], rule.port))
                sources << fields[5];
        }
        setStatus(status, rule, coversPrivateNetworks(sources));
    }
    return status;
}

bool applyUfw(CommandRunner& runner, QString* error)
{
    for (const PortRule& rule : kLanPortRules) {
        for (const char* range : kPrivateSourceRanges) {
            // ufw leaves an identical rule alone, so this can run again safely.
            const QStringList arguments{QStringLiteral("allow"),       QStringLiteral("proto"),
                                        QLatin1String(rule.protocol),  QStringLiteral("from"),
                                        QLatin1String(range),          QStringLiteral("to"),
                                        QStringLiteral("any"),         QStringLiteral("port"),
                                        QString::number(rule.port),    QStringLiteral("comment"),
                                        QLatin1String(rule.displayName)};
            // Gives up at the first failure; the rules for earlier ranges and ports stay in force.
            if (!succeeded(runner.run(QStringLiteral("ufw"), arguments, kChangeTimeoutMs))) {
                *error = QStringLiteral("ufw %1 failed").arg(arguments.join(u' '));
                return false;
            }
        }
    }
    return true;
}

// ---- nftables ----

const QRegularExpression kNftName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));

// An input chain with its rules. Family, table and name identify it only together, since different
// tables may each have a chain called "input". Entry i of comments belongs to entry i of rules, so
// the two lists must grow in step.
struct NftChain {
    QString family;
    QString table;
    QString name;
    bool filters = false; // drops or rejects what no rule accepts
    std::vector<QJsonArray> rules;
    QStringList comments;
};

std::optional<QJsonArray> nftRuleset(CommandRunner& runner)
{
    const CommandResult result =
        runner.run(QStringLiteral("nft"), {QStringLiteral("-j"), QStringLiteral("list"), QStringLiteral("ruleset")},
                   kCheckTimeoutMs);
    // Covers a missing nft program as well as missing rights; neither says anything about the
    // rules.
    if (!succeeded(result))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(result.output);
    if (!document.isObject())
        return std::nullopt;
    // A flat list in which each item is an object with one key, such as "chain" or "rule". Rules
    // are not nested in their chains but name them.
    return document.object().value(QLatin1String("nftables")).toArray();
}

bool hasVerdict(const QJsonArray& expressions, const char* verdict)
{
    for (const QJsonValue& expression : expressions) {
        // Tests for the key and not its value, because nft writes a verdict as a key with null
        // behind it, as in "accept": null.
        if (expression.toObject().contains(QLatin1String(verdict)))
            return true;
    }
    return false;
}

// The IPv4 input chains that filter; IPv6-only tables do not see the waiters' IPv4 traffic.
std::vector<NftChain> nftInputChains(const QJsonArray& ruleset)
{
    std::vector<NftChain> chains;
    for (const QJsonValue& item : ruleset) {
        const QJsonObject chain = item.toObject().value(QLatin1String("chain")).toObject();
        const QString family = chain.value(QLatin1String("family")).toString();
        // An item that is not a chain yields an empty object and fails the first test, and so does
        // a chain that is attached to no hook. "inet" tables see both IPv4 and IPv6.
        if (chain.value(QLatin1String("hook")).toString() != QLatin1String("input")
            || chain.value(QLatin1String("type")).toString() != QLatin1String("filter")
            || (family != QLatin1String("inet") && family != QLatin1String("ip")))
            continue;
        NftChain found;
        found.family = family;
        found.table = chain.value(QLatin1String("table")).toString();
        found.name = chain.value(QLatin1String("name")).toString();
        found.filters = chain.value(QLatin1String("policy")).toString() == QLatin1String("drop");
        chains.push_back(found);
    }
    // A second pass, so that each rule finds its chain wherever the two stand in the list. The
    // order of the rules within a chain is kept.
    for (const QJsonValue& item : ruleset) {
        const QJsonObject rule = item.toObject().value(QLatin1String("rule")).toObject();
        for (NftChain& chain : chains) {
            if (rule.value(QLatin1String("family")).toString() != chain.family
                || rule.value(QLatin1String("table")).toString() != chain.table
                || rule.value(QLatin1String("chain")).toString() != chain.name)
                continue;
            const QJsonArray expressions = rule.value(QLatin1String("expr")).toArray();
            chain.rules.push_back(expressions);
            chain.comments << rule.value(QLatin1String("comment")).toString();
            // A chain whose policy is accept still filters when one of its rules drops or rejects,
            // as with a closing "reject" rule.
            if (hasVerdict(expressions, "drop") || hasVerdict(expressions, "reject"))
                chain.filters = true;
        }
    }
    // Has to wait until the rules are read, since they can still turn filters on. A chain that
    // accepts by policy and has no such rule blocks nothing and goes.
    std::erase_if(chains, [](const NftChain& chain) { return !chain.filters; });
    return chains;
}

// Handles the three ways nft writes a port match: a number, a range such as [43000, 44000] that
// includes both ends, and a set whose elements are again numbers or ranges, hence the recursion. A
// reference to a named set is plain text and gives false.
bool nftValueCovers(const QJsonValue& value, int port)
{
    if (value.isDouble())
        return value.toInt() == port;
    const QJsonObject object = value.toObject();
    if (object.contains(QLatin1String("range"))) {
        const QJsonArray range = object.value(QLatin1String("range")).toArray();
        return range.size() == 2 && port >= range[0].toInt() && port <= range[1].toInt();
    }
    if (object.contains(QLatin1String("set"))) {
        for (const QJsonValue& element : object.value(QLatin1String("set")).toArray()) {
            if (nftValueCovers(element, port))
                return true;
        }
    }
    return false;
}

bool nftChainAllows(const NftChain& chain, const PortRule& rule)
{
    for (size_t i = 0; i < chain.rules.size(); ++i) {
        // Recognises a rule from applyNftables by its comment, so a repeated run does not insert
        // it twice.
        if (chain.comments.value(static_cast<qsizetype>(i)) == QLatin1String(rule.displayName))
            return true;
        const QJsonArray& expressions = chain.rules[i];
        // A rule without an accept, such as one that only counts packets, does not open a port
        // even if it names it.
        if (!hasVerdict(expressions, "accept"))
            continue;
        for (const QJsonValue& expression : expressions) {
            const QJsonObject match = expression.toObject().value(QLatin1String("match")).toObject();
            const QJsonObject payload = match.value(QLatin1String("left")).toObject().value(QLatin1String("payload")).toObject();
            // The left side of a match says what is compared, here the destination port of the
            // rule's protocol, and the right side holds the ports.
            if (payload.value(QLatin1String("protocol")).toString() == QLatin1String(rule.protocol)
                && payload.value(QLatin1String("field")).toString() == QLatin1String("dport")
                && nftValueCovers(match.value(QLatin1String("right")), rule.port))
                return true;
        }
    }
    return false;
}

std::optional<PortStatus> measureNftables(CommandRunner& runner)
{
    PortStatus status;
    const auto ruleset = nftRuleset(runner);
    if (!ruleset)
        return std::nullopt; // readable by administrators only
    const std::vector<NftChain> chains = nftInputChains(*ruleset);
    for (const PortRule& rule : kLanPortRules) {
        // Starts true, the reverse of firewalld without zones: if no input chain filters, nothing
        // blocks the port. Otherwise each chain must accept, because an accept in one chain does
        // not keep another on the same hook from dropping the packet.
        bool allowed = true;
        for (const NftChain& chain : chains)
            allowed = allowed && nftChainAllows(chain, rule);
        setStatus(status, rule, allowed);
    }
    return status;
}

bool applyNftables(CommandRunner& runner, QString* error)
{
    const auto ruleset = nftRuleset(runner);
    if (!ruleset) {
        *error = QStringLiteral("the nftables rule set cannot be read");
        return false;
    }
    for (const NftChain& chain : nftInputChains(*ruleset)) {
        // nft joins its arguments into one text and parses that, so a name with a space or a
        // semicolon would change the meaning of the command.
        if (!kNftName.match(chain.table).hasMatch() || !kNftName.match(chain.name).hasMatch()) {
            *error = QStringLiteral("unexpected nftables chain name");
            return false;
        }
        for (const PortRule& rule : kLanPortRules) {
            if (nftChainAllows(chain, rule))
                continue;
            // "insert" puts the rule at the head of the chain. With "add" it would land at the
            // end, behind a closing drop or reject, and never be reached.
            QStringList arguments{QStringLiteral("insert"), QStringLiteral("rule"), chain.family, chain.table, chain.name,
                                  QStringLiteral("ip"), QStringLiteral("saddr"), QStringLiteral("{")};
            // Builds the elements of an address set, each but the last with a comma after it, so
            // one rule covers all the ranges.
            for (size_t i = 0; i < kPrivateSourceRanges.size(); ++i)
                arguments << QLatin1String(kPrivateSourceRanges[i]) + (i + 1 < kPrivateSourceRanges.size() ? QStringLiteral(",") : QString());
            // The quotation marks are part of the nft syntax and have to reach the program, since
            // the comment may contain spaces. nftChainAllows later looks for this same text.
            arguments << QStringLiteral("}") << QLatin1String(rule.protocol) << QStringLiteral("dport")
                      << QString::number(rule.port) << QStringLiteral("accept") << QStringLiteral("comment")
                      << u'"' + QLatin1String(rule.displayName) + u'"';
            if (!succeeded(runner.run(QStringLiteral("nft"), arguments, kChangeTimeoutMs))) {
                *error = QStringLiteral("nft %1 failed").arg(arguments.join(u' '));
                return false;
            }
        }
    }
    return true;
}

} // namespace

// These names cross to the helper as its argument and begin each stamp, so renaming one breaks the
// match with a helper or a kept report that uses the old name.
QString toStorage(FirewallKind kind)
{
    switch (kind) {
    case FirewallKind::none: return QStringLiteral("none");
    case FirewallKind::firewalld: return QStringLiteral("firewalld");
    case FirewallKind::ufw: return QStringLiteral("ufw");
    case FirewallKind::nftables: return QStringLiteral("nftables");
    }
    return QStringLiteral("none");
}

std::optional<FirewallKind> kindFromStorage(const QString& text)
{
    // Searches through toStorage, so the names are written down once. A new kind has to be added
    // to this list too, or its name is not recognised.
    for (FirewallKind kind : {FirewallKind::none, FirewallKind::firewalld, FirewallKind::ufw, FirewallKind::nftables}) {
        if (toStorage(kind) == text)
            return kind;
    }
    return std::nullopt;
}

// The order matters: firewalld and ufw put their own rules into the kernel, where they can look
// like a plain nftables set, so both are ruled out first.
FirewallKind detectFirewall(CommandRunner& runner)
{
    if (succeeded(runner.run(kFirewallCmd, {QStringLiteral("--state")}, kCheckTimeoutMs)))
        return FirewallKind::firewalld;
    if (ufwEnabled(runner))
        return FirewallKind::ufw;
    // A rule set that can be read settles the question: without a filtering input chain there is
    // no firewall to open.
    if (const auto ruleset = nftRuleset(runner))
        return nftInputChains(*ruleset).empty() ? FirewallKind::none : FirewallKind::nftables;
    // Without rights the rule set cannot be read: a running nftables service still means rules.
    const CommandResult service = runner.run(
        QStringLiteral("systemctl"), {QStringLiteral("is-active"), QStringLiteral("--quiet"), QStringLiteral("nftables.service")},
        kCheckTimeoutMs);
    return succeeded(service) ? FirewallKind::nftables : FirewallKind::none;
}

// Empty only for ufw and nftables, whose rules may need more rights than this process has. An
// unreachable firewalld comes back as closed instead.
std::optional<PortStatus> readPorts(FirewallKind kind, CommandRunner& runner)
{
    switch (kind) {
    case FirewallKind::none: return PortStatus{true, true};
    case FirewallKind::firewalld: return measureFirewalld(runner);
    case FirewallKind::ufw: return measureUfw(runner);
    case FirewallKind::nftables: return measureNftables(runner);
    }
    return PortStatus{};
}

// Folds "could not be read" into closed, for callers with no other source to turn to.
PortStatus measurePorts(FirewallKind kind, CommandRunner& runner) { return readPorts(kind, runner).value_or(PortStatus{}); }

// Describes the visible state of a firewall whose rules may be unreadable: if the text is
// unchanged, a kept report still holds. An empty result means that no report is to be kept for
// this kind.
QString firewallStateStamp(FirewallKind kind, CommandRunner& runner)
{
    QStringList parts;
    // A missing file is written as "-", so creating or deleting it changes the stamp as well.
    const auto stampOf = [&](const QString& path) { parts << path + u'=' + runner.fileStamp(path).value_or(QStringLiteral("-")); };
    switch (kind) {
    case FirewallKind::none:
    case FirewallKind::firewalld:
        return {};
    case FirewallKind::ufw:
        for (const QString& path : {kUfwUserRules, kUfwConfig, kUfwDefaults})
            stampOf(path);
        break;
    case FirewallKind::nftables: {
        // Rules inserted with nft live in the kernel and are lost at a restart, which the boot id
        // reveals.
        const auto boot = runner.readFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        parts << QStringLiteral("boot=") + (boot ? QString::fromLatin1(boot->trimmed()) : QStringLiteral("-"));
        // Starting the service again loads its file anew and can drop inserted rules. The time
        // counts from boot, so it identifies a start only together with the boot id.
        const CommandResult started = runner.run(
            QStringLiteral("systemctl"),
            {QStringLiteral("show"), QStringLiteral("--property=ActiveEnterTimestampMonotonic"), QStringLiteral("nftables.service")},
            kCheckTimeoutMs);
        parts << QStringLiteral("service=") + (succeeded(started) ? QString::fromLatin1(started.output.trimmed()) : QStringLiteral("-"));
        stampOf(QStringLiteral("/etc/nftables.conf"));
        break;
    }
    }
    return toStorage(kind) + u'|' + parts.join(u'|');
}

bool applyPrivateNetworkRules(FirewallKind kind, CommandRunner& runner, QString* error)
{
    QString ignored;
    // Gives the apply functions a place to write in every case, so they need no null check of
    // their own.
    QString& reason = error ? *error : ignored;
    switch (kind) {
    // Nothing filters, so there is nothing to change, and that counts as success.
    case FirewallKind::none: return true;
    case FirewallKind::firewalld: return applyFirewalld(runner, &reason);
    case FirewallKind::ufw: return applyUfw(runner, &reason);
    case FirewallKind::nftables: return applyNftables(runner, &reason);
    }
    return false;
}

// For an open TCP and a closed UDP port this gives the lines tcpAllowed=true and udpAllowed=false.
// parsePortReport compares whole lines, so both functions must change together.
QByteArray formatPortReport(const PortStatus& status)
{
    return QByteArray("tcpAllowed=") + (status.tcpAllowed ? "true" : "false") + "\nudpAllowed="
        + (status.udpAllowed ? "true" : "false") + "\n";
}

std::optional<PortStatus> parsePortReport(const QByteArray& output)
{
    // Optionals keep "not reported" apart from "reported as false".
    std::optional<bool> tcp;
    std::optional<bool> udp;
    for (const QByteArray& raw : output.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Only these exact lines count. Other output around them is passed over, and a repeated
        // line replaces the earlier value.
        if (line == "tcpAllowed=true" || line == "tcpAllowed=false")
            tcp = line.endsWith("true");
        else if (line == "udpAllowed=true" || line == "udpAllowed=false")
            udp = line.endsWith("true");
    }
    // Half a report is no report; the caller then measures the ports itself instead of taking the
    // missing one as closed.
    if (!tcp || !udp)
        return std::nullopt;
    return PortStatus{*tcp, *udp};
}

} // namespace mesavo::host::firewall
