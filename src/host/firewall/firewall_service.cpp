#include "firewall/firewall_service.h"

namespace mesavo::host::firewall {

FirewallService::FirewallService(std::shared_ptr<CommandRunner> runner, QString helperPath)
    : m_runner(std::move(runner)), m_helperPath(std::move(helperPath))
{
}

PortStatus FirewallService::status()
{
    return measurePorts(detectFirewall(*m_runner), *m_runner);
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
        return {Outcome::opened, measurePorts(kind, *m_runner)};
    }
    // One authorisation for the whole change; the user may take as long as they like to answer it.
    const CommandResult result =
        m_runner->run(QStringLiteral("pkexec"), {m_helperPath, toStorage(kind)}, CommandRunner::kNoTimeLimit);
    if (!result.started || result.timedOut)
        return {Outcome::failed, {}};
    if (result.exitCode == kAuthorisationDismissed)
        return {Outcome::permissionDenied, {}};
    if (result.exitCode != 0)
        return {Outcome::failed, {}};
    // The helper read the rules with rights that this process may lack.
    if (const auto reported = parsePortReport(result.output))
        return {Outcome::opened, *reported};
    return {Outcome::opened, measurePorts(kind, *m_runner)};
}

int runPrivilegedHelper(const QString& kindName, CommandRunner& runner, QByteArray* report, QString* error)
{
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
