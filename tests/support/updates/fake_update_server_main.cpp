// The update servers' fake for scripted runs: serves the files of a folder over https on 127.0.0.1 with a
// throwaway authority, whose certificate it writes where asked (hand it to the program as SSL_CERT_FILE),
// and prints the download events it receives.
//   fake_update_server --root DIR --port N --ca-out FILE

#include "support/throwaway_ca.h"
#include "support/updates/fake_update_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const char* name) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    const QString root = option("--root");
    const QString caOut = option("--ca-out");
    if (root.isEmpty() || caOut.isEmpty()) {
        std::fprintf(stderr, "usage: fake_update_server --root DIR --port N --ca-out FILE\n");
        return 2;
    }
    mesavo::test::ThrowawayCa ca;
    QFile out(caOut);
    if (!out.open(QIODevice::WriteOnly) || out.write(ca.caCertificate().toPem()) <= 0)
        return 1;
    out.close();
    mesavo::test::FakeUpdateServer server(ca.serverCertificate(), ca.serverKey());
    for (const QString& path : {QStringLiteral("/desktop/manifest.json"), QStringLiteral("/release.zip")})
        server.setHandler(path, [root](const mesavo::test::FakeUpdateRequest& request) {
            mesavo::test::FakeUpdateResponse answer;
            QFile file(QDir(root).filePath(request.path.mid(1)));
            if (!file.open(QIODevice::ReadOnly)) {
                answer.status = 404;
                return answer;
            }
            answer.body = file.readAll();
            return answer;
        });
    // Download events are printed, so a scripted run can see "update_confirmed" arrive.
    server.setHandler(QStringLiteral("/api/v1/downloads/events"), [](const mesavo::test::FakeUpdateRequest& request) {
        std::printf("event %s\n", request.body.constData());
        std::fflush(stdout);
        mesavo::test::FakeUpdateResponse answer;
        answer.status = 202;
        return answer;
    });
    server.start(quint16(option("--port").toUInt()));
    std::printf("serving %s on %s\n", qPrintable(root), qPrintable(server.hostEntry()));
    std::fflush(stdout);
    return app.exec();
}
