// The release download from a loopback server over TLS, at one size per run (--mb N, 20 by default):
// wall time, throughput and the process's peak resident memory, so that runs of 20 MB and 200 MB show
// whether memory stays flat and time grows with the size. The server runs on a thread of its own.

#include "state/store/preference_store.h"
#include "support/throwaway_ca.h"
#include "support/updates/fake_update_server.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/desktop_update_download.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace mesavo;

namespace {

// Reads the kernel's high-water mark, which does not fall when memory is freed. A line "VmHWM:
// 51234 kB" loses its 6-character label and yields 51234; -1 means the file or the line was not
// there.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Runs work on the given thread by posting it to an object moved there, and blocks until it is
// done, so work may capture the caller's locals by reference. The thread's event loop must be
// running, and calling this from that same thread would deadlock.
template <typename F>
void runOn(QThread& thread, F work)
{
    QObject context;
    context.moveToThread(&thread);
    QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 megabytes = 20;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--mb"));
    // Without a value after --mb the default stays; text that is not a number gives 0.
    if (at >= 0 && at + 1 < args.size())
        megabytes = args[at + 1].toLongLong();
    const qint64 size = megabytes * 1024 * 1024;

    test::ThrowawayCa ca;
    QThread serverThread;
    serverThread.start();
    test::FakeUpdateServer* server = nullptr;
    runOn(serverThread, [&] {
        server = new test::FakeUpdateServer(ca.serverCertificate(), ca.serverKey());
        server->start();
        test::FakeUpdateResponse answer;
        answer.generatedBytes = size;
        server->setResponse(QStringLiteral("/r.zip"), answer);
    });
    // Hashed before the baseline is read, so any peak this causes is already in the "before"
    // figure.
    const QString sha = test::FakeUpdateServer::patternSha256(size);
    const qint64 baselineKb = peakResidentKb();

    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    config::UpdatesConfig config;
    config.downloadHost = server->hostEntry();
    const auto endpoints = updates::UpdateEndpoints::fromConfig(config);
    updates::DesktopDownloadTelemetry::Options telemetryOptions;
    telemetryOptions.enabled = false;
    updates::DesktopDownloadTelemetry telemetry(endpoints, store, telemetryOptions);
    updates::DesktopUpdateDownload::Options options;
    // The server's certificate comes from the throwaway CA, which no system store knows.
    options.network.extraCaCertificates = {ca.caCertificate()};
    options.telemetry = &telemetry;
    updates::DesktopUpdateDownload download(dir.filePath(QStringLiteral("updates")), endpoints, options);
    const auto manifest = updates::DesktopUpdateManifest::fromJson(nlohmann::ordered_json{
        {"version", "9.0.0"},
        {"downloadUrl", QStringLiteral("https://%1/r.zip").arg(server->hostEntry()).toStdString()},
        {"sha256", sha.toStdString()}});

    QElapsedTimer elapsed;
    qint64 transferMs = 0;
    int exitCode = 0;
    elapsed.start();
    // The coroutine reaches its captures through this closure, so the closure is a named local
    // that outlives app.exec().
    auto run = [&]() -> QCoro::Task<> {
        try {
            auto task = download.download(manifest, [&](qint64 received, std::optional<qint64> total) {
                // Stays 0 if the total is never known or never reached, and the throughput is then
                // printed as 0.0.
                if (total && received == *total)
                    transferMs = elapsed.elapsed();
            }, {});
            co_await std::move(task);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "download failed: %s\n", e.what());
            exitCode = 1;
        }
        // Reached after success and after a caught failure alike; otherwise app.exec() would not
        // return.
        app.quit();
    };
    // Started from inside the event loop, because a quit() issued before exec() has no effect.
    QTimer::singleShot(0, [&] { run(); });
    app.exec();
    const qint64 totalMs = elapsed.elapsed();
    std::printf("size %lld MB: transfer %lld ms (%.1f MB/s), with the digest %lld ms, peak RSS %lld KB (before %lld KB)\n",
                static_cast<long long>(megabytes), static_cast<long long>(transferMs),
                transferMs > 0 ? double(megabytes) * 1000.0 / double(transferMs) : 0.0, static_cast<long long>(totalMs),
                static_cast<long long>(peakResidentKb()), static_cast<long long>(baselineKb));
    // The server is deleted on the thread it was created on, while that thread's loop still runs;
    // after quit() the blocking call would never be served.
    runOn(serverThread, [&] { delete server; });
    serverThread.quit();
    serverThread.wait();
    return exitCode;
}
