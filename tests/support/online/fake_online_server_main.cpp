// Serves the fake online ordering service on 127.0.0.1 for scripted runs:
//   fake_online_server [--seed seed.json] [--ca-out ca.pem] [--config-out remote_services.json] [--control DIR]
// The seed is {"store": {...}, "heldPhotos": [hash, ...], "deviceTokens": [token, ...], "takenSlugs": [slug, ...]}.
// The server's authority is made at start; --ca-out writes its certificate for the client to trust.
// --config-out writes an "online" section pointing here. The port is printed on the first line. SIGTERM or SIGINT ends it.
// --control DIR: every "*.json" file put there is read once and removed, in name order; it holds one of
//   {"addOrder": {...}}                                   a new order (version 1, awaiting unless given)
//   {"failStatus": {"orderId": "...", "status": 403}}     that order's status changes answered so from now on
//   {"setting": {"key": "autoAccept", "value": true}}     an order setting as the heartbeat answers it
// Each request and applied status change is written to standard error.

#include "support/online/fake_online_server.h"
#include "support/fake_server_main.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Store, held photos and taken links to start with."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("ca-out"), QStringLiteral("Where to write the server's authority."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("config-out"), QStringLiteral("Where to write a configuration pointing here."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("control"), QStringLiteral("A folder whose JSON files change the service while it runs."),
                      QStringLiteral("dir")});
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

    QTimer control;
    std::size_t logged = 0;
    std::size_t applied = 0;
    QObject::connect(&control, &QTimer::timeout, &app, [&] {
        // What happened since the last look, for whoever drives the run.
        const auto& requests = server.requests();
        for (; logged < requests.size(); ++logged)
            std::fprintf(stderr, "request %s %s\n", requests[logged].method.constData(), qPrintable(requests[logged].path));
        const auto& changes = server.appliedChanges();
        for (; applied < changes.size(); ++applied)
            std::fprintf(stderr, "applied %s\n", changes[applied].dump().c_str());
        if (!parser.isSet(QStringLiteral("control")))
            return;
        QDir folder(parser.value(QStringLiteral("control")));
        for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const nlohmann::ordered_json command =
                nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
            file.close();
            file.remove();
            if (!command.is_object()) {
                std::fprintf(stderr, "control %s: not a JSON object\n", qPrintable(name));
                continue;
            }
            if (const auto order = command.find("addOrder"); order != command.end() && order->is_object()) {
                server.addOrder(*order);
                std::fprintf(stderr, "control %s: order added\n", qPrintable(name));
            } else if (const auto fail = command.find("failStatus"); fail != command.end() && fail->is_object()) {
                mesavo::test::FakeOnlineScript script;
                script.status = fail->value("status", 403);
                script.count = 1 << 30;
                server.script(QStringLiteral("/") + QString::fromStdString(fail->value("orderId", "")) + QStringLiteral("/status"),
                              script, "POST");
                std::fprintf(stderr, "control %s: status changes of %s answered %d\n", qPrintable(name),
                             fail->value("orderId", "").c_str(), script.status);
            } else if (const auto setting = command.find("setting"); setting != command.end() && setting->is_object()) {
                server.setOrderSetting(setting->value("key", ""), setting->value("value", nlohmann::ordered_json()));
                std::fprintf(stderr, "control %s: setting changed\n", qPrintable(name));
            } else {
                std::fprintf(stderr, "control %s: nothing understood\n", qPrintable(name));
            }
        }
    });
    control.start(300);

    return mesavo::test::runUntilTerminated(app);
}
