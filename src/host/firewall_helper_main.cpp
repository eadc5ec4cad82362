// mesavo_firewall_helper: the only part that runs as administrator (started by the host through pkexec).
// It takes one argument, the firewall kind, changes nothing but the two LAN port rules, and prints what
// it then finds.
#include "firewall/command_runner.h"
#include "firewall/firewall_service.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mesavo_firewall_helper firewalld|ufw|nftables\n");
        return 2;
    }
    mesavo::host::firewall::ProcessCommandRunner runner;
    QByteArray report;
    QString error;
    const int code = mesavo::host::firewall::runPrivilegedHelper(QString::fromLocal8Bit(argv[1]), runner, &report, &error);
    if (code != 0)
        std::fprintf(stderr, "mesavo_firewall_helper: %s\n", qPrintable(error));
    std::fwrite(report.constData(), 1, static_cast<size_t>(report.size()), stdout);
    return code;
}
