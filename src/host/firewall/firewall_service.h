#pragma once

#include "firewall/command_runner.h"
#include "firewall/linux_firewall.h"

#include <memory>

namespace mesavo::host::firewall {

// Checks and opens the two inbound ports of the waiters' network. Checks never ask for any authorisation;
// opening goes through pkexec and the privileged helper, which changes the firewall and reports what it
// then finds. Where the rules cannot be read without rights (ufw, nftables), that report is kept and
// trusted until what can be seen of the firewall's state changes, so the password is asked only to change
// the rules. Blocking: run it off the UI thread.
class FirewallService {
public:
    enum class Outcome { opened, permissionDenied, failed };
    struct AllowResult {
        Outcome outcome = Outcome::failed;
        PortStatus status;
    };

    // helperPath: the absolute path of the privileged helper program; reportFile: where the helper's last
    // report is kept (empty: kept by nobody, so unreadable rules read as closed).
    FirewallService(std::shared_ptr<CommandRunner> runner, QString helperPath, QString reportFile = {});

    PortStatus status();
    AllowResult allowPrivateNetwork();
    void cancel() { m_runner->cancel(); }

    // pkexec's exit code when the user dismissed the authorisation.
    static constexpr int kAuthorisationDismissed = 126;

private:
    std::optional<PortStatus> trustedReport(FirewallKind kind);
    void keepReport(FirewallKind kind, const PortStatus& status);

    std::shared_ptr<CommandRunner> m_runner;
    QString m_helperPath;
    QString m_reportFile;
};

// The helper's own work, run as administrator: open the ports for the given firewall kind, then print
// the measured report. Returns the helper's exit code (0 when the rules are in place).
int runPrivilegedHelper(const QString& kindName, CommandRunner& runner, QByteArray* report, QString* error);

} // namespace mesavo::host::firewall
