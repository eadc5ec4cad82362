#pragma once

#include "models/local_date_time.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QPushButton;

namespace mesavo {
class AppLocalizations;
class AppState;
namespace backup {
class BackupService;
}
} // namespace mesavo

namespace mesavo::ui {

struct DesktopScope;

// What a failed pick or restore of a backup tells the user, in the catalogue's words: the file is no backup
// (or damaged), its data cannot be right, the file could not be read, or the restore could not be stored.
// The service's own detail (codes, decoder texts) stays in the backup log. Another failure of the service
// (the drive copy's sign-in, a copy not found) gives the service's message without its code.
QString backupFailureText(const AppLocalizations& l10n, const std::exception_ptr& error);

// The settings page that saves, shares and restores the complete backup archive, links the Google account
// of the cloud-drive copy and shows the service's log. desktopMode: the desktop layout with the synced
// folder card instead of the hero and the Drive card. Every operation goes through the backup service; the
// section keeps what it shows and a busy flag that disables its buttons while one runs.
class BackupSection : public QWidget {
    Q_OBJECT
public:
    BackupSection(const DesktopScope& scope, bool desktopMode, backup::BackupService* service = nullptr,
                  QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // "05/03 14:07": day, month, hour and minute, no year.
    static QString formatDate(const LocalDateTime& time);

    // The steps behind the buttons, awaitable for tests.
    QCoro::Task<> reload();
    QCoro::Task<> linkAccount();
    QCoro::Task<> doDriveBackup();
    QCoro::Task<> restoreFromDrive();
    QCoro::Task<> relogin();
    QCoro::Task<> unlinkAccount();
    QCoro::Task<> saveCompleteBackupAs();
    QCoro::Task<> shareCompleteBackup();
    QCoro::Task<> restoreFromSelectedBackup();
    QCoro::Task<> chooseOneDriveFolder();
    QCoro::Task<> backupToOneDrive();
    void showDiagnosticLogs();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildHero();
    QWidget* buildErrorBanner(bool closable);
    QWidget* buildLocalSection();
    QWidget* buildDriveCard();
    QWidget* buildOneDriveCard();
    QPushButton* button(const QString& name, const QString& text, int icon, const char* variant, bool enabled);
    void setBusy(bool busy);
    void snack(const QString& text, int tone, int durationMs = 4000, bool floating = true);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    backup::BackupService& m_service;
    const bool m_desktop;

    std::optional<LocalDateTime> m_lastBackup;
    std::optional<LocalDateTime> m_lastRestore;
    std::optional<QString> m_email;
    std::optional<QString> m_remoteLine;
    bool m_remoteExists = false;
    std::optional<QString> m_error;
    std::optional<QString> m_folder;
    bool m_busy = false;
    bool m_sideBySide = false;

    QWidget* m_content = nullptr;
    QBoxLayout* m_root = nullptr;
};

} // namespace mesavo::ui
