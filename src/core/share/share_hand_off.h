#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mesavo {

// One file to hand over: its proposed name, its type and its content.
struct SharedFile {
    QString fileName;
    QString mimeType; // "application/pdf", "text/csv", ...
    QByteArray bytes;
};

struct ShareSaveRequest {
    QList<SharedFile> files; // one file, or several that go into one folder
    QString subject;         // the dialog's title
    bool openAfterSave = false;
};

struct ShareSaveResult {
    bool saved = false; // false: the user dismissed the dialog, nothing was written
    QStringList paths;  // where the files landed
};

enum class ChatLinkResult { opened, copied };

// A file could not be written; the text says why.
class ShareError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the program hands things to the user's desktop: files saved where the user picks, a file opened with
// the desktop's program for it, a text copied, a text sent through the chat link. Core services call it;
// the desktop binds the real one.
class ShareHandOff {
public:
    virtual ~ShareHandOff() = default;
    // Throws ShareError when a file cannot be written. A dismissal is no failure.
    virtual QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest request) = 0;
    // False when no program opened it.
    virtual bool openFile(const QString& path) = 0;
    virtual void copyText(const QString& text) = 0;
    // Opens chatLinkFor(text); when it cannot be opened the text goes to the clipboard instead.
    virtual ChatLinkResult openChatLink(const QString& text) = 0;
};

// Saves nothing and answers "dismissed"; copies nothing.
class NullShareHandOff final : public ShareHandOff {
public:
    QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest) override { co_return ShareSaveResult{}; }
    bool openFile(const QString&) override { return false; }
    void copyText(const QString&) override {}
    ChatLinkResult openChatLink(const QString&) override { return ChatLinkResult::copied; }
};

// The chat service's host, a build setting ("wa.me" unless configured).
QString chatLinkHost();
// "https://<host>/?text=" and the text with letters, digits and - _ . ! ~ * ' ( ) kept and every other
// character written as the percent escapes of its UTF-8 bytes.
QString chatLinkFor(const QString& text, const QString& host = chatLinkHost());

} // namespace mesavo
