// Serves the fake cloud backend on 127.0.0.1 for scripted runs:
//   fake_cloud_server [--seed seed.json] [--config-out remote_services.json] [--dump-on-exit state.json]
// --config-out writes a configuration pointing at it, for MESAVO_REMOTE_SERVICES. The port is printed on
// the first line. SIGTERM or SIGINT ends it (and writes the dump).

#include "support/cloud/fake_cloud_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Users and documents to start with."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("config-out"), QStringLiteral("Where to write a configuration pointing here."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("dump-on-exit"), QStringLiteral("Where to write the documents at exit."), QStringLiteral("file")});
    parser.process(app);

    mesavo::test::FakeCloudServer server;
    if (parser.isSet(QStringLiteral("seed"))) {
        QFile file(parser.value(QStringLiteral("seed")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the seed file\n");
            return 2;
        }
        server.seed(nlohmann::ordered_json::parse(file.readAll().toStdString()));
    }
    server.start();
    std::printf("%u\n", server.port());
    std::fflush(stdout);

    if (parser.isSet(QStringLiteral("config-out"))) {
        const auto c = server.cloudConfig();
        const nlohmann::ordered_json config{
            {"cloud",
             {{"apiKey", c.apiKey.toStdString()},
              {"projectId", c.projectId.toStdString()},
              {"authUrl", c.authBaseUrl.toStdString()},
              {"tokenUrl", c.tokenBaseUrl.toStdString()},
              {"firestoreUrl", c.firestoreBaseUrl.toStdString()},
              {"functionsUrl", c.functionsBaseUrl.toStdString()},
              {"analyticsUrl", c.analyticsUrl.toStdString()},
              {"analyticsMeasurementId", c.analyticsMeasurementId.toStdString()},
              {"analyticsApiSecret", c.analyticsApiSecret.toStdString()}}},
            {"support", {{"email", "suporte@example.com"}}},
            {"storeListing", {{"webUrl", "https://example.com/app"}, {"marketUrl", ""}}}};
        if (!writeWhole(parser.value(QStringLiteral("config-out")), QByteArray::fromStdString(config.dump(2)))) {
            std::fprintf(stderr, "cannot write the configuration\n");
            return 2;
        }
    }

    if (::pipe(g_signalPipe) != 0)
        return 2;
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        if (parser.isSet(QStringLiteral("dump-on-exit")))
            writeWhole(parser.value(QStringLiteral("dump-on-exit")), QByteArray::fromStdString(server.dump().dump(2)));
        app.quit();
    });
    return app.exec();
}
