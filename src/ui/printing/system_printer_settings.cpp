/*
 * Picks a program that can show printer settings and starts it from a coroutine.
 * printerSettingsLaunch only decides, through the lookup it is given; openSystemPrinterSettings
 * hands it the real search and runs the result. The printer tool is started detached and its start
 * alone counts as success, while the URL opener is watched for a limited time so that its exit
 * status can be read.
 */
#include "printing/system_printer_settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <qcoro/qcoroprocess.h>

namespace mesavo::ui {

namespace {

constexpr auto kOpenerAnswerWait = std::chrono::seconds(5);

} // namespace

std::optional<PrinterSettingsLaunch> printerSettingsLaunch(const std::function<QString(const QString&)>& findExecutable)
{
    const QString tool = findExecutable(QStringLiteral("system-config-printer"));
    if (!tool.isEmpty())
        return PrinterSettingsLaunch{tool, {}, false};
    const QString opener = findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return PrinterSettingsLaunch{opener, {kPrintSystemPage}, true};
    return std::nullopt;
}

QCoro::Task<bool> openSystemPrinterSettings()
{
    const auto launch = printerSettingsLaunch([](const QString& name) { return QStandardPaths::findExecutable(name); });
    if (!launch)
        co_return false;
    if (!launch->waitsForAnswer)
        co_return QProcess::startDetached(launch->program, launch->arguments);
    // Kept by the application until it ends: an opener that runs the browser in front lives on with it.
    QPointer<QProcess> process = new QProcess(QCoreApplication::instance());
    QObject::connect(process.data(), &QProcess::finished, process.data(), &QObject::deleteLater);
    // A process that fails to start emits no finished signal, so it is deleted here; after a crash
    // finished still follows.
    QObject::connect(process.data(), &QProcess::errorOccurred, process.data(), [p = process.data()](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            p->deleteLater();
    });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    auto starting = qCoro(process.data()).start(launch->program, launch->arguments);
    const bool started = co_await std::move(starting);
    // The process can be deleted during a wait, so the guarded pointer is tested before each
    // further use.
    if (!started || !process)
        co_return false;
    auto finishing = qCoro(process.data()).waitForFinished(kOpenerAnswerWait);
    const bool finished = co_await std::move(finishing);
    if (!finished || !process)
        co_return true; // still opening
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace mesavo::ui
