// Serves the fake online ordering service on 127.0.0.1 for scripted runs:
//   fake_online_server [--seed seed.json] [--ca-out ca.pem] [--config-out remote_services.json]
// The seed is {"store": {...}, "heldPhotos": [hash, ...], "deviceTokens": [token, ...], "takenSlugs": [slug, ...]}.
// The server's authority is made at start; --ca-out writes its certificate for the client to trust.
// --config-out writes an "online" section pointing here. The port is printed on the first line. SIGTERM or SIGINT ends it.

#include "support/online/fake_online_server.h"
#include "support/fake_server_main.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Store, held photos and taken links to start with."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("ca-out"), QStringLiteral("Where to write the server's authority."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("config-out"), QStringLiteral("Where to write a configuration pointing here."), QStringLiteral("file")});
    parser.process(app);

    std::unique_ptr<mesavo::test::ThrowawayCa> ca;
    try {
        ca = std::make_unique<mesavo::test::ThrowawayCa>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the authority: %s\n", e.what());
        return 2;
    }
    mesavo::test::FakeOnlineServer server;
    if (parser.isSet(QStringLiteral("seed"))) {
        QFile file(parser.value(QStringLiteral("seed")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the seed file\n");
            return 2;
        }
        server.seed(nlohmann::ordered_json::parse(file.readAll().toStdString()));
    }
    server.start(*ca);
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    if (parser.isSet(QStringLiteral("ca-out")) && !mesavo::test::writeWholeFile(parser.value(QStringLiteral("ca-out")), ca->caCertificate().toPem())) {
        std::fprintf(stderr, "cannot write the authority\n");
        return 2;
    }
    if (parser.isSet(QStringLiteral("config-out"))) {
        const nlohmann::ordered_json config{
            {"cloud", {{"functionsUrl", server.functionsBaseUrl().toStdString()}}},
            {"online",
             {{"deviceApiUrl", server.deviceApiBaseUrl().toStdString()},
              {"publicMenuUrl", mesavo::test::FakeOnlineServer::publicMenuBaseUrl().toStdString()}}}};
        if (!mesavo::test::writeWholeFile(parser.value(QStringLiteral("config-out")), QByteArray::fromStdString(config.dump(2)))) {
            std::fprintf(stderr, "cannot write the configuration\n");
            return 2;
        }
    }

    return mesavo::test::runUntilTerminated(app);
}
