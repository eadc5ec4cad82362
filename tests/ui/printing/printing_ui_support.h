#pragma once

#include "ui/shell/shell_fixture.h"

#include "core/printing/fake_printing.h"
#include "printing/database_service.h"
#include "printing/print_facade.h"
#include "share/share_hand_off.h"
#include "support/task_wait.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QDialog>
#include <QTest>
#include <functional>

namespace mesavo::test {

// Keeps what the screens copy; saves nothing.
class PrintingRecordingShare final : public ShareHandOff {
public:
    QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest request) override
    {
        saved.append(request);
        co_return ShareSaveResult{true, {request.files.value(0).fileName}};
    }
    bool openFile(const QString&) override { return false; }
    void copyText(const QString& text) override { copied.append(text); }
    ChatLinkResult openChatLink(const QString&) override { return ChatLinkResult::copied; }

    QStringList copied;
    QList<ShareSaveRequest> saved;
};

// The printing side of a screen test: the fixture's store, a log of its own and a fake printer platform.
struct PrintingUiDeps {
    PreferenceStore& store;
    DatabaseService log;
    std::shared_ptr<PrinterPlatform> printers;
    std::shared_ptr<FakeBluetoothClient> bluetooth = std::make_shared<FakeBluetoothClient>();

    PrintingUiDeps(PreferenceStore& s, const QString& logPath, std::shared_ptr<PrinterPlatform> platform)
        : store(s), log(logPath), printers(std::move(platform))
    {
    }
    std::function<PrintDependencies()> factory()
    {
        return [this] { return PrintDependencies{&store, &log, printers, bluetooth, false, nullptr}; };
    }
};

// Catches the web addresses the screens open; no browser starts.
class PrintingUrlCatcher : public QObject {
    Q_OBJECT
public:
    PrintingUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    ~PrintingUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// A page held in the store until the test lets it go.
class PrintingGate : public QObject {
    Q_OBJECT
public:
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// Waits until the condition holds, running queued work meanwhile.
inline bool printingWaitFor(const std::function<bool()>& condition, int ms = 10000)
{
    return QTest::qWaitFor(condition, ms);
}

// The top-level dialog with that object name, once shown.
template <typename T = QDialog>
T* printingDialog(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<T*>(w);
    }
    return nullptr;
}

} // namespace mesavo::test
