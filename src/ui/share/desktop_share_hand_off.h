#pragma once

#include "share/share_hand_off.h"

#include <QFileDialog>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace mesavo::ui {

// The Linux form of the share sheet: files go where the user picks (the Documents folder proposed), are
// written atomically and, when asked, opened with the desktop's program; texts go to the clipboard or the
// chat link. Nothing runs through a shell, and nothing is written to a temporary folder.
class DesktopShareHandOff final : public ShareHandOff {
public:
    struct SaveDialogSpec {
        QString title;
        QString proposedPath; // the Documents folder and the proposed name (or only the folder)
        QString nameFilter;   // empty for a folder
        bool pickFolder = false;
    };
    // None: dismissed.
    using PathChooser = std::function<QCoro::Task<std::optional<QString>>(SaveDialogSpec)>;
    using Opener = std::function<bool(const QUrl&)>;
    // Asked before any existing file is replaced; false leaves everything as it was.
    using ReplaceConfirm = std::function<QCoro::Task<bool>(QStringList existingPaths)>;

    // parent gives the window the dialogs belong to (the active window when empty).
    explicit DesktopShareHandOff(std::function<QWidget*()> parent = {});

    void setPathChooser(PathChooser chooser) { m_chooser = std::move(chooser); }
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setReplaceConfirm(ReplaceConfirm confirm) { m_confirm = std::move(confirm); }

    QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest request) override;
    bool openFile(const QString& path) override;
    void copyText(const QString& text) override;
    ChatLinkResult openChatLink(const QString& text) override;

    // The Qt file dialog, opened with open() and awaited (no nested loop); it never asks about replacing,
    // the hand-off does.
    static QCoro::Task<std::optional<QString>> chooseWithDialog(QWidget* parent, SaveDialogSpec spec,
                                                                QFileDialog::Options extraOptions = {});

private:
    QWidget* parentWidget() const;

    std::function<QWidget*()> m_parent;
    PathChooser m_chooser;
    Opener m_opener;
    ReplaceConfirm m_confirm;
};

} // namespace mesavo::ui
