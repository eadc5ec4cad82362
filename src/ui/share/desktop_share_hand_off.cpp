/*
 * Takes shared files from a save request to disk and passes saved files and chat links to the
 * desktop. saveFiles drives the sequence: choose a place, collect the names already taken there,
 * ask once about all of them, write, then open if requested. Choosing, asking and opening go
 * through replaceable callables, which the constructor fills with Qt dialogs and QDesktopServices.
 * A dismissed dialog or a refusal ends before anything is written, while a failed write leaves as
 * a ShareError.
 */
#include "share/desktop_share_hand_off.h"

#include "kit/confirm_dialog.h"
#include "l10n/app_localizations_lookup.h"
#include "state/signal_wait.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace mesavo::ui {

namespace {

QString documentsFolder()
{
    // Qt gives an empty string when the system has no such location; the home folder then serves
    // as the proposal.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

QString nameFilterFor(const QString& mimeType)
{
    // An unknown MIME type yields an empty filter, and chooseWithDialog then leaves the dialog
    // unfiltered.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    return type.isValid() && !type.filterString().isEmpty() ? type.filterString() : QString();
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file beside the target and renames it in commit(). Until
    // then a file already at path keeps its content, and leaving by exception discards the partial
    // data.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ShareError(lookupInterfaceAppLocalizations()->shareWriteFailed(path, file.errorString()).toStdString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ShareError(lookupInterfaceAppLocalizations()->shareWriteFailed(path, file.errorString()).toStdString());
}

} // namespace

DesktopShareHandOff::DesktopShareHandOff(std::function<QWidget*()> parent) : m_parent(std::move(parent))
{
    // The parent is looked up when a dialog is needed, not here, so it follows the window in use
    // at that time.
    m_chooser = [this](SaveDialogSpec spec) { return chooseWithDialog(parentWidget(), std::move(spec)); };
    m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_confirm = [this](QStringList existing) -> QCoro::Task<bool> {
        const auto t = lookupInterfaceAppLocalizations();
        const QString question = existing.size() == 1 ? t->shareFileExists(QFileInfo(existing.first()).fileName())
                                                      : t->shareFilesExist(existing.size());
        QPointer<QWidget> parent = parentWidget();
        const bool replace = co_await askToConfirm(parent, t->shareReplaceFileQuestion(), question, t->cancel(), t->shareReplace());
        co_return replace;
    };
}

QWidget* DesktopShareHandOff::parentWidget() const
{
    if (m_parent)
        return m_parent();
    return QApplication::activeWindow();
}

QCoro::Task<std::optional<QString>> DesktopShareHandOff::chooseWithDialog(QWidget* parent, SaveDialogSpec spec,
                                                                          QFileDialog::Options extraOptions)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, spec.title);
    // The dialog must survive its own closing, because selectedFiles() is read after finished;
    // deleteLater() below takes over the cleanup.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(QStringLiteral("shareSaveDialog"));
    dialog->setOptions(dialog->options() | extraOptions | QFileDialog::DontConfirmOverwrite);
    if (spec.pickFolder) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setDirectory(spec.proposedPath);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!spec.nameFilter.isEmpty())
            dialog->setNameFilter(spec.nameFilter);
        const QFileInfo proposed(spec.proposedPath);
        dialog->setDirectory(proposed.absolutePath());
        dialog->selectFile(proposed.fileName());
    }
    dialog->open();
    // Nothing when the dialog goes with its window.
    const auto result = co_await awaitSignal(dialog.data(), &QDialog::finished);
    // The parent may have been destroyed during the wait and taken the dialog with it, so the
    // guarded pointer is tested before any use.
    if (!dialog || !result)
        co_return std::nullopt;
    std::optional<QString> chosen;
    if (*result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().first();
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<ShareSaveResult> DesktopShareHandOff::saveFiles(ShareSaveRequest request)
{
    ShareSaveResult result;
    if (request.files.isEmpty())
        co_return result;
    const bool several = request.files.size() > 1;
    SaveDialogSpec spec;
    spec.title = request.subject;
    spec.pickFolder = several;
    // With one file the proposal is a full path, such as Documents/report.pdf; with several it is
    // only the folder, and the names come from the request.
    spec.proposedPath = several ? documentsFolder() : QDir(documentsFolder()).filePath(request.files.first().fileName);
    if (!several)
        spec.nameFilter = nameFilterFor(request.files.first().mimeType);
    // The local copy keeps the callable and its captures alive across the wait, even if the setter
    // replaces the member meanwhile.
    const PathChooser chooser = m_chooser;
    const std::optional<QString> chosen = co_await chooser(spec);
    if (!chosen || chosen->isEmpty())
        co_return result;

    QStringList paths;
    if (several) {
        const QDir folder(*chosen);
        // Only the last part of the name is used: "a/b.pdf" lands as "b.pdf" directly in the
        // chosen folder. The paths stay in the order of request.files, which the write loop relies
        // on.
        for (const SharedFile& f : std::as_const(request.files))
            paths.append(folder.filePath(QFileInfo(f.fileName).fileName()));
    } else {
        paths.append(*chosen);
    }
    QStringList existing;
    for (const QString& p : std::as_const(paths))
        if (QFileInfo::exists(p))
            existing.append(p);
    if (!existing.isEmpty()) {
        const ReplaceConfirm confirm = m_confirm;
        const bool replace = co_await confirm(existing);
        if (!replace)
            co_return result;
    }
    // paths[i] belongs to files[i]. A throw here stops the loop: files written earlier stay, and
    // none is opened.
    for (qsizetype i = 0; i < paths.size(); ++i)
        writeAtomically(paths[i], request.files[i].bytes);
    result.saved = true;
    result.paths = paths;
    if (request.openAfterSave) {
        // The result of opening is ignored: the files count as saved even when no program takes
        // them.
        for (const QString& p : std::as_const(paths))
            openFile(p);
    }
    co_return result;
}

bool DesktopShareHandOff::openFile(const QString& path)
{
    // An unset opener counts as a failure to open. The log carries the file name without its
    // folder.
    const bool opened = m_opener && m_opener(QUrl::fromLocalFile(path));
    if (!opened)
        qWarning().noquote() << "[Share] no program opened the saved file" << QFileInfo(path).fileName();
    return opened;
}

void DesktopShareHandOff::copyText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

ChatLinkResult DesktopShareHandOff::openChatLink(const QString& text)
{
    // The link is parsed as already encoded, so its percent escapes are not encoded a second time.
    // If the opener is unset or refuses the link, the plain text goes to the clipboard and the
    // caller learns which of the two happened.
    const QUrl url = QUrl::fromEncoded(chatLinkFor(text).toLatin1(), QUrl::StrictMode);
    if (m_opener && m_opener(url))
        return ChatLinkResult::opened;
    copyText(text);
    return ChatLinkResult::copied;
}

} // namespace mesavo::ui
