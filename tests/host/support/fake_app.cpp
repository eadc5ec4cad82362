// The fake application library. With FAKE_APP_REPORT set it waits for the window to be shown, asks two
// channels a question each, writes a JSON report to that file and closes the window.
#include "engine/app_entry.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace {

// Turns a reply into one word for the report; an error also carries its code after the colon.
// NotImplemented leaves the switch and shares the final return.
QString replyKind(const mesavo::engine::MethodReply& reply)
{
    switch (reply.kind()) {
    case mesavo::engine::MethodReply::Kind::Success: return QStringLiteral("success");
    case mesavo::engine::MethodReply::Kind::Error: return QStringLiteral("error:") + reply.errorCode();
    case mesavo::engine::MethodReply::Kind::NotImplemented: break;
    }
    return QStringLiteral("notImplemented");
}

} // namespace

// C linkage and default visibility keep the plain name findable in the library even when other
// symbols are hidden. The function only prepares the content and starts a timer; the questions are
// asked later from the event loop, after it has returned 0.
extern "C" __attribute__((visibility("default"))) int mesavo_app_main(const MesavoAppContext* context)
{
    QWidget* content = context->content;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("fake application"), content));

    const QString reportPath = qEnvironmentVariable("FAKE_APP_REPORT");
    if (reportPath.isEmpty())
        return 0;
    // Shared because the timer and both reply callbacks fill the same object after this function
    // has returned. Each lambda copies the pointer, not the report.
    auto report = std::make_shared<QJsonObject>();
    QJsonArray arguments;
    for (int i = 0; i < context->argc; ++i)
        arguments.append(QString::fromUtf8(context->argv[i]));
    report->insert(QStringLiteral("arguments"), arguments);
    // Has to be read here rather than in the timer, as it records whether the window was already
    // visible while the entry function ran.
    report->insert(QStringLiteral("visibleDuringEntry"), content->window()->isVisible());

    mesavo::engine::Messenger* messenger = context->messenger;
    // Becomes null when the widget is destroyed, so a reply that arrives late does not close a
    // window that is gone.
    QPointer<QWidget> view(content);
    // The content widget owns the timer, so it stops with the widget and cannot fire on a deleted
    // one.
    auto* poll = new QTimer(content);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, content, [=]() {
        QWidget* window = view->window();
        if (!window->isVisible())
            return;
        // Stopped before the first question, so a slow reply cannot lead to a second round and a
        // second report.
        poll->stop();
        report->insert(QStringLiteral("title"), window->windowTitle());
        report->insert(QStringLiteral("width"), window->width());
        report->insert(QStringLiteral("height"), window->height());
        report->insert(QStringLiteral("x"), window->x());
        report->insert(QStringLiteral("y"), window->y());
        report->insert(QStringLiteral("devicePixelRatio"), window->devicePixelRatioF());
        const mesavo::engine::MethodChannel toast(messenger, QStringLiteral("windows_notification"));
        toast.invokeMethod(QStringLiteral("init"), {}, [=](const mesavo::engine::MethodReply& initReply) {
            report->insert(QStringLiteral("toastInit"), replyKind(initReply));
            // Asked inside the first reply, so both answers are in the report by the time it is
            // written.
            const mesavo::engine::MethodChannel firewall(messenger, QStringLiteral("mesavo/desktop_firewall"));
            firewall.invokeMethod(QStringLiteral("unknownMethod"), {}, [=](const mesavo::engine::MethodReply& reply) {
                report->insert(QStringLiteral("firewallUnknown"), replyKind(reply));
                QFile file(reportPath);
                if (file.open(QIODevice::WriteOnly))
                    file.write(QJsonDocument(*report).toJson());
                // Closing the file writes out what is buffered. It comes before the window is
                // closed, because that may end the program.
                file.close();
                if (view)
                    view->window()->close();
            });
        });
    });
    poll->start();
    return 0;
}
