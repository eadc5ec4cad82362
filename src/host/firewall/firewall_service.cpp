/*
 * Tells whether the ports are open, and opens them. A status comes from the rules themselves where
 * they can be read, else from the helper's last report if the firewall's stamp still matches, else
 * it reads as closed. allowPrivateNetwork changes the rules directly when the process has the
 * rights; otherwise pkexec starts the helper, whose work is runPrivilegedHelper. The exit code and
 * the report on standard output are all that comes back from that process, so both sides must
 * agree on them.
 */
#include "firewall/firewall_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace mesavo::host::firewall {

FirewallService::FirewallService(std::shared_ptr<CommandRunner> runner, QString helperPath, QString reportFile)
    : m_runner(std::move(runner)), m_helperPath(std::move(helperPath)), m_reportFile(std::move(reportFile))
{
}

PortStatus FirewallService::status()
{
    const FirewallKind kind = detectFirewall(*m_runner);
    // Empty only when the rules could not be read. Rules that were read and found closed are an
    // answer, and no kept report may override it.
    if (const auto read = readPorts(kind, *m_runner))
        return *read;
    return trustedReport(kind).value_or(PortStatus{});
}

std::optional<PortStatus> FirewallService::trustedReport(FirewallKind kind)
{
    if (m_reportFile.isEmpty())
        return std::nullopt;
    QFile file(m_reportFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object();
    const QString stamp = firewallStateStamp(kind, *m_runner);
    // The empty stamp is refused first: a missing or damaged file also yields an empty string here
    // and would otherwise match.
    if (stamp.isEmpty() || kept.value(QLatin1String("stamp")).toString() != stamp)
        return std::nullopt;
    return PortStatus{kept.value(QLatin1String("tcpAllowed")).toBool(), kept.value(QLatin1String("udpAllowed")).toBool()};
}

void FirewallService::keepReport(FirewallKind kind, const PortStatus& status)
{
    if (m_reportFile.isEmpty())
        return;
    // Taken after the change, so the stamp describes the firewall with the new rules in it.
    const QString stamp = firewallStateStamp(kind, *m_runner);
    if (stamp.isEmpty())
        return;
    QJsonObject kept;
    kept.insert(QLatin1String("stamp"), stamp);
    kept.insert(QLatin1String("tcpAllowed"), status.tcpAllowed);
    kept.insert(QLatin1String("udpAllowed"), status.udpAllowed);
    QDir().mkpath(QFileInfo(m_reportFile).absolutePath());
    // Writes beside the target and swaps at commit, so a failed write leaves the earlier report
    // whole.
    QSaveFile file(m_reportFile);
    // Only a warning, since the ports are already open; the cost is that unreadable rules read as
    // closed at the next check.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(kept).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
        qWarning("[firewall] the helper's report cannot be kept in %s", qPrintable(m_reportFile));
}

FirewallService::AllowResult FirewallService::allowPrivateNetwork()
{
    const FirewallKind kind = detectFirewall(*m_runner);
    if (kind == FirewallKind::none)
        return {Outcome::opened, measurePorts(kind, *m_runner)};
    if (m_runner->isPrivileged()) {
        QString error;
        if (!applyPrivateNetworkRules(kind, *m_runner, &error)) {
            qWarning("[firewall] %s", qPrintable(error));
            return {Outcome::failed, {}};
        }
        // "opened" means that the rules were put in place; the status holds what was measured
        // afterwards and can still say closed.
        return {Outcome::opened, measurePorts(kind, *m_runner)};
    }
    // One authorisation for the whole change; the user may take as long as they like to answer it.
    const CommandResult result =
        m_runner->run(QStringLiteral("pkexec"), {m_helperPath, toStorage(kind)}, CommandRunner::kNoTimeLimit);
    // With no time limit set, timedOut can only come from cancel().
    if (!result.started || result.timedOut)
        return {Outcome::failed, {}};
    // Must come before the general test for a non-zero code, which would report the user's refusal
    // as a failure.
    if (result.exitCode == kAuthorisationDismissed)
        return {Outcome::permissionDenied, {}};
    if (result.exitCode != 0)
        return {Outcome::failed, {}};
    // The helper read the rules with rights that this process may lack: its report stands for them until
    // the firewall's state changes.
    if (const auto reported = parsePortReport(result.output)) {
        keepReport(kind, *reported);
        return {Outcome::opened, *reported};
    }
    // The helper succeeded but its output could not be parsed, so this process measures for
    // itself; what it cannot read counts as closed.
    return {Outcome::opened, measurePorts(kind, *m_runner)};
}

int runPrivilegedHelper(const QString& kindName, CommandRunner& runner, QByteArray* report, QString* error)
{
    // The kind arrives as text, so it has to be one of the known names before anything is changed.
    // Exit code 2 means an unknown kind and 1 a failed change; neither collides with the 126 of a
    // dismissed authorisation.
    const auto kind = kindFromStorage(kindName);
    if (!kind) {
        if (error)
            *error = QStringLiteral("unknown firewall kind");
        return 2;
    }
    if (!applyPrivateNetworkRules(*kind, runner, error))
        return 1;
    if (report)
        *report = formatPortReport(measurePorts(*kind, runner));
    return 0;
}

} // namespace mesavo::host::firewall
