// Serves the fake cloud backend on 127.0.0.1 for scripted runs:
//   fake_cloud_server [--seed seed.json] [--config-out remote_services.json] [--dump-on-exit state.json]
// --config-out writes a configuration pointing at it, for MESAVO_REMOTE_SERVICES. The port is printed on
// the first line. SIGTERM or SIGINT ends it (and writes the dump).

#include "support/cloud/fake_cloud_server.h"
#include "support/cloud/fake_company_functions.h"
#include "support/fake_server_main.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// The order of the steps matters: the seed and the function handlers are in place before the
// server listens, so the first request already meets them. The port exists only after start(), so
// printing it and writing the configuration come after that. A seed file that cannot be opened or
// a configuration that cannot be written ends the run with status 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Users and documents to start with."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("config-out"), QStringLiteral("Where to write a configuration pointing here."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("dump-on-exit"), QStringLiteral("Where to write the documents at exit."), QStringLiteral("file")});
    // Ends the process itself on --help or an unknown option, before a server exists.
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
    // The company and ticket functions, each body they receive on standard error.
    mesavo::test::FakeCompanyFunctions company(server);
    // Bodies go to standard error so that standard output keeps the port as its first line.
    company.onBody = [](const QString& path, const QByteArray& body) {
        std::fprintf(stderr, "function %s %s\n", qPrintable(path), body.constData());
    };
    company.install();
    server.start();
    std::printf("%u\n", server.port());
    // Standard output to a pipe is normally block buffered. Without the flush, a script waiting
    // for the port could wait as long as the server runs.
    std::fflush(stdout);

    if (parser.isSet(QStringLiteral("config-out"))) {
        const auto c = server.cloudConfig();
        // The addresses contain the port chosen in start(), so this cannot move above it.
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
        if (!mesavo::test::writeWholeFile(parser.value(QStringLiteral("config-out")), QByteArray::fromStdString(config.dump(2)))) {
            std::fprintf(stderr, "cannot write the configuration\n");
            return 2;
        }
    }

    // The callback captures locals of main by reference, which stay alive during this call. It
    // reads the server at that moment, so the dump includes what the run changed as well as the
    // seed.
    return mesavo::test::runUntilTerminated(app, [&] {
        if (parser.isSet(QStringLiteral("dump-on-exit")))
            mesavo::test::writeWholeFile(parser.value(QStringLiteral("dump-on-exit")), QByteArray::fromStdString(server.dump().dump(2)));
    });
}
