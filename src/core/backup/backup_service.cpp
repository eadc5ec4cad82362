/*
 * Writes backups of the application state to a chosen file, a shared file, a synced folder or
 * Google Drive, and restores one from a picked file or from the Drive copy. The local targets go
 * through writePackage, which streams a zip archive with pictures, while the Drive copy is the
 * payload text alone. Building and restoring take a turn at m_gate first, and dialogs and Drive
 * transfers stay outside that turn. createBackup and downloadBackup run requireDrive,
 * ensureAccount and driveApi in that order before they touch a remote file. m_status holds the
 * last backup time, the last problem and the account e-mails that the getters return.
 */
#include "backup/backup_service.h"

#include "backup/backup_archive_reader.h"
#include "backup/backup_exception.h"
#include "backup/backup_package_writer.h"
#include "backup/backup_payload_builder.h"
#include "backup/cloud/drive_files_client.h"
#include "backup/cloud/drive_session.h"
#include "cloud/secret_store.h"
#include "cloud/url_launcher.h"
#include "config/remote_services_config.h"
#include "models/catalogue_access.h"
#include "models/clock.h"
#include "share/share_hand_off.h"
#include "state/app_state.h"
#include "state/async_support.h"
#include "state/store/app_folders.h"
#include "state/store/preference_store.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QBuffer>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace mesavo::backup {

namespace {

// Owner of the process-wide service, shared by instance() and install(). It is a function-local
// static, so it is built on first use and does not depend on the initialisation order of other
// files.
std::unique_ptr<BackupService>& installed()
{
    static std::unique_ptr<BackupService> service;
    return service;
}

std::optional<LocalDateTime> timeOf(const std::optional<qint64>& ms)
{
    return ms ? std::optional(LocalDateTime::fromEpochMilliseconds(*ms)) : std::nullopt;
}

// KiB with one decimal for the log lines: 1536 bytes give 1536 / 1024 = "1.5". The double division
// keeps the fraction that integer division would drop.
QString kib(qint64 bytes) { return QString::number(double(bytes) / 1024.0, 'f', 1); }

// Number of records in a top-level list, for the summary of a picked file. A missing key or a
// value that is no array counts as 0, so a backup without that list is still described.
int countOf(const Json& payload, const char* key)
{
    const Json* v = json::find(payload, key);
    return v && v->is_array() ? int(v->size()) : 0;
}

// What lies under a failed pick, for the screens: a file that is no backup (or a damaged one), a backup whose
// content cannot be right, or a file that could not be read.
QString pickFailureCause(const std::exception& e)
{
    // A BackupException keeps its own code as the cause, so an oversized file reports
    // "invalid_format" and an empty path "backup_file_unavailable". It is tested first so that
    // this precise code wins over the broader causes below.
    if (const auto* inner = dynamic_cast<const BackupException*>(&e))
        return inner->code();
    if (dynamic_cast<const BackupContentError*>(&e))
        return causes::invalidContent;
    if (dynamic_cast<const nlohmann::json::exception*>(&e))
        return causes::invalidFormat;
    // Whatever is not recognised above ends here, including the std::runtime_error that
    // pickBackupFileForRestore throws when the file does not open.
    return causes::fileUnavailable;
}

const char* kSignInFailedText =
    "Falha na autenticação com o Google. Se o erro persistir, verifique se o cliente OAuth desta instalação é do "
    "tipo aplicativo para computador e se a API do Google Drive está ativada.";

const char* kDriveNotConfiguredText = "O backup na nuvem não está configurado nesta instalação.";

} // namespace

// m_deps.store must not be null: it is dereferenced here, and m_store, m_status and m_restorer all
// work on it. The restorer keeps the quiesce port by reference, so a default port is first
// assigned into m_deps.quiesce, whose shared pointer then keeps it alive as long as the service.
// An empty documents folder falls back to the application's own. Members initialise in declaration
// order, so m_deps has to stay declared ahead of the members that read it.
BackupService::BackupService(BackupServiceDeps deps)
    : m_deps(std::move(deps)), m_store(*m_deps.store), m_status(m_store),
      m_statusPort(std::make_shared<BackupStatusStore>(m_store)),
      m_restorer(m_store, m_log,
                 *(m_deps.quiesce ? m_deps.quiesce : (m_deps.quiesce = std::make_shared<NullRestoreQuiesce>())),
                 m_deps.documentsFolder.isEmpty() ? applicationDocumentsFolder() : m_deps.documentsFolder)
{
    // Null objects stand in for missing ports, here and for sharing below, so the later calls
    // through m_deps.dialogs and m_deps.share need no null check.
    if (!m_deps.dialogs)
        m_deps.dialogs = std::make_shared<NullBackupFileDialogs>();
    if (!m_deps.share)
        m_deps.share = std::make_shared<NullShareHandOff>();
}

// Defaulted in this file, where DriveSession is a complete type, because destroying the owned
// m_drive needs its full definition.
BackupService::~BackupService() = default;

// Returns the installed service, or builds one on first use from the global PreferenceStore and
// otherwise empty dependencies, which the constructor and driveSession() fill with defaults. The
// reference is good until the next install().
BackupService& BackupService::instance()
{
    auto& service = installed();
    if (!service)
        service = std::make_unique<BackupService>(BackupServiceDeps{&PreferenceStore::instance(), {}, {}, {}, {}, {}, {}, {}, {}});
    return *service;
}

// Replaces the service and destroys the previous one, so references obtained from instance()
// before this call dangle, and so would coroutines still running on it. After installing null, the
// next instance() builds the default service again.
void BackupService::install(std::unique_ptr<BackupService> service) { installed() = std::move(service); }

std::optional<LocalDateTime> BackupService::getLastBackupTime() const { return timeOf(m_status.lastBackupMs()); }
std::optional<LocalDateTime> BackupService::getLastRestoreTime() const { return timeOf(m_status.lastRestoreMs()); }
std::optional<QString> BackupService::getLastIssueMessage() const { return m_status.lastIssueMessage(); }
std::optional<QString> BackupService::getAuthedEmail() const { return m_status.authedEmail(); }

// Marks a backup as done: stores the current time and clears the last problem together, so an old
// failure text does not remain beside a newer success. Callers run it after the file or upload is
// in place, not before.
void BackupService::recordBackup()
{
    m_status.setLastBackupTime(Clock::currentEpochMilliseconds());
    m_status.setLastIssue(std::nullopt);
}

// --- payload and package ---

QCoro::Task<Json> BackupService::buildBackupPayload(AppState& state)
{
    // The turn is a local of the coroutine, so it is held until the payload is complete and given
    // back when the coroutine ends, by return or by exception. The state is taken by reference and
    // must outlive the task.
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    BackupPayloadBuilder builder(m_store, m_log);
    auto task = builder.build(state);
    Json payload = co_await std::move(task);
    co_return payload;
}

// Same turn and builder as buildBackupPayload, but the result is serialised text, which
// createBackup uploads as it is without holding a Json tree of its own.
QCoro::Task<BackupPayloadBuilder::Text> BackupService::buildBackupPayloadText(AppState& state)
{
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    BackupPayloadBuilder builder(m_store, m_log);
    auto task = builder.buildText(state);
    BackupPayloadBuilder::Text payload = co_await std::move(task);
    co_return payload;
}

// Builds the package in memory, for sharing, where the receiver takes bytes rather than a path.
// The whole archive is held at once here, unlike in writePackageTo. The turn ends with this
// coroutine, so it is no longer held while shareCompleteBackup waits for the user.
QCoro::Task<QByteArray> BackupService::buildCompleteBackupPackage(AppState& state)
{
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto write = writePackage(state, buffer);
    const int assets = co_await std::move(write);
    buffer.close();
    m_log.log(QStringLiteral("Backup completo gerado: ") + kib(bytes.size()) + QStringLiteral("KB, ") +
              QString::number(assets) + QStringLiteral(" assets"));
    co_return bytes;
}

// The payload deflated into the archive as it is written: the whole text is never held.
QCoro::Task<int> BackupService::writePackage(AppState& state, QIODevice& target)
{
    // Takes no turn itself: buildCompleteBackupPackage and writePackageTo already hold one when
    // they call it. The target must be open for writing and stay open until the task ends.
    BackupPackageWriter package(target, m_log);
    BackupPayloadBuilder builder(m_store, m_log);
    // The callback holds package by reference, which works because both live in this coroutine's
    // frame and the task is awaited before the frame goes. Each piece goes straight into the
    // archive in the order the builder produces it.
    auto task = builder.streamText(state, CategoryForm::full, [&package](const QByteArray& piece) {
        package.writePayload(piece);
    });
    const Json kept = co_await std::move(task);
    // Comes after the last payload piece, since it completes the archive using what streamText
    // returned. Its result is the number of pictures, used by the callers for the log.
    const int assets = package.finish(kept);
    co_return assets;
}

// Writes the archive to path and replaces a file already there only at the commit. On any failure
// before that the QSaveFile is destroyed uncommitted, which discards the temporary file and leaves
// the old target untouched. The path is taken by value, because a coroutine that suspends cannot
// rely on a caller's temporary. Errors leave as they are, and the two callers wrap them in their
// own codes.
QCoro::Task<> BackupService::writePackageTo(AppState& state, QString path)
{
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    // A temporary name beside the target, synced and renamed: a crash never leaves a torn archive there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    auto write = writePackage(state, file);
    const int assets = co_await std::move(write);
    // Read before commit(), which closes the file and renames it.
    const qint64 size = file.size();
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    m_log.log(QStringLiteral("Backup completo gerado: ") + kib(size) + QStringLiteral("KB, ") +
              QString::number(assets) + QStringLiteral(" assets"));
}

// --- local targets ---

QCoro::Task<std::optional<QString>> BackupService::saveCompleteBackupAs(AppState& state)
{
    // No turn is held while the dialog is open: writePackageTo takes it once a path is known, so
    // an open dialog does not block other backups or a restore.
    m_log.log(QStringLiteral("Gerando backup completo para salvar como..."));
    try {
        const auto texts = catalogue::interfaceLanguage();
        auto dialog = m_deps.dialogs->savePath(texts->backupSaveDialogTitle(), backupPackageFileName(),
                                               texts->backupFileKind() + QStringLiteral(" (*.zip)"));
        const auto path = co_await std::move(dialog);
        // A cancelled dialog and a blank path are treated alike: nullopt comes back, and neither
        // the last backup time nor the last problem changes.
        if (!path || path->trimmed().isEmpty()) {
            m_log.log(QStringLiteral("Usuario cancelou salvamento do backup completo"));
            co_return std::nullopt;
        }
        auto write = writePackageTo(state, *path);
        co_await std::move(write);
        recordBackup();
        m_log.log(QStringLiteral("Backup completo salvo em: ") + *path);
        co_return path;
    } catch (const std::exception& e) {
        // Every std::exception from the dialog or the write ends up here, a BackupException
        // included, so the caller sees the single code complete_backup_save_failed. The same text
        // is stored as the last problem before the throw.
        const QString error = errorText(e);
        m_log.log(QStringLiteral("Erro ao salvar backup completo: ") + error);
        m_status.setLastIssue(QStringLiteral("Falha ao salvar backup completo: ") + error);
        throw BackupException(QStringLiteral("complete_backup_save_failed"),
                              QStringLiteral("Falha ao salvar backup completo: ") + error);
    }
}

QCoro::Task<ShareOutcome> BackupService::shareCompleteBackup(AppState& state)
{
    m_log.log(QStringLiteral("Gerando backup completo para compartilhar..."));
    try {
        // The package is complete before the hand-off asks the user anything, so a build failure
        // shows up without a dialog, and a cancelled share throws away finished work.
        auto build = buildCompleteBackupPackage(state);
        QByteArray bytes = co_await std::move(build);
        ShareSaveRequest request;
        request.files.append(SharedFile{backupPackageFileName(), QStringLiteral("application/zip"), std::move(bytes)});
        request.subject = catalogue::interfaceLanguage()->backupFileKind();
        request.openAfterSave = true;
        auto hand = m_deps.share->saveFiles(std::move(request));
        const ShareSaveResult result = co_await std::move(hand);
        if (!result.saved) {
            m_log.log(QStringLiteral("Usuario cancelou compartilhamento do backup completo"));
            co_return ShareOutcome::cancelled;
        }
        // Counted only once the user really has the file.
        recordBackup();
        // value(0) gives an empty string when the hand-off reports no path, where indexing would
        // be out of range.
        m_log.log(QStringLiteral("Backup completo enviado para compartilhamento: ") + result.paths.value(0));
        co_return ShareOutcome::shared;
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QStringLiteral("Erro ao compartilhar backup completo: ") + error);
        m_status.setLastIssue(QStringLiteral("Falha ao compartilhar backup completo: ") + error);
        throw BackupException(QStringLiteral("complete_backup_share_failed"),
                              QStringLiteral("Falha ao compartilhar backup completo: ") + error);
    }
}

QCoro::Task<std::optional<QString>> BackupService::chooseDesktopOneDriveBackupFolder()
{
    auto dialog = m_deps.dialogs->chooseFolder(catalogue::interfaceLanguage()->backupFolderDialogTitle());
    const auto folder = co_await std::move(dialog);
    // Cancelling leaves the folder chosen earlier in the store, since setString is reached only
    // with a new folder that exists.
    if (!folder || folder->trimmed().isEmpty())
        co_return std::nullopt;
    if (!QFileInfo(*folder).isDir())
        throw BackupException(QStringLiteral("desktop_onedrive_folder_unavailable"),
                              QStringLiteral("A pasta selecionada nao esta mais disponivel."));
    m_store.setString(statuskeys::syncedFolder, *folder);
    m_log.log(QStringLiteral("Pasta sincronizada de backup selecionada: ") + *folder);
    co_return folder;
}

// A key that is absent, empty or only spaces means that no folder is selected. Whether the folder
// still exists is not checked here; saveCompleteBackupToDesktopOneDrive does that itself.
std::optional<QString> BackupService::getDesktopOneDriveBackupFolder() const
{
    const QString folder = m_store.getString(statuskeys::syncedFolder).value_or(QString()).trimmed();
    return folder.isEmpty() ? std::nullopt : std::optional(folder);
}

QCoro::Task<QString> BackupService::saveCompleteBackupToDesktopOneDrive(AppState& state)
{
    const auto folder = getDesktopOneDriveBackupFolder();
    if (!folder)
        throw BackupException(QStringLiteral("desktop_onedrive_folder_not_selected"),
                              QStringLiteral("Escolha uma pasta sincronizada primeiro."));
    // Checked again at each save, because the folder was chosen earlier, perhaps in another run,
    // and may since have been moved or unmounted. This check and the one above stand outside the
    // try, so their own codes reach the caller and the last problem is not overwritten.
    if (!QFileInfo(*folder).isDir())
        throw BackupException(QStringLiteral("desktop_onedrive_folder_unavailable"),
                              QStringLiteral("A pasta sincronizada selecionada nao esta disponivel."));
    const QString path = QDir(*folder).filePath(backupPackageFileName());
    try {
        auto write = writePackageTo(state, path);
        co_await std::move(write);
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QStringLiteral("Erro ao salvar backup na pasta sincronizada: ") + error);
        m_status.setLastIssue(QStringLiteral("Falha ao salvar backup na pasta sincronizada: ") + error);
        throw BackupException(QStringLiteral("desktop_onedrive_backup_failed"),
                              QStringLiteral("Falha ao salvar backup na pasta sincronizada: ") + error);
    }
    // Outside the try block: once the archive is committed, trouble in recording it is not
    // reported as a failed write.
    recordBackup();
    m_log.log(QStringLiteral("Backup completo salvo na pasta sincronizada: ") + path);
    co_return path;
}

// --- restore of a chosen file ---

BackupPickedFile BackupService::describePickedFile(QString fileName, QByteArray bytes)
{
    // Parsed once and kept behind a shared pointer, so that the later restore can reuse the tree
    // instead of parsing the same bytes again. Decoding reads the bytes, so they may be moved into
    // the result only after this.
    auto decoded = std::make_shared<Json>(decodeBackupData(bytes));
    const Json& payload = *decoded;
    // Refused here already, so that the confirmation never counts a package the restore would refuse.
    checkPayloadShape(payload);
    BackupPickedFile picked;
    picked.fileName = std::move(fileName);
    // A payload without a usable createdAt text is still accepted; picked.createdAt then simply
    // stays as it was initialised.
    if (const auto created = json::textForm(json::find(payload, "createdAt")))
        picked.createdAt = LocalDateTime::parse(*created);
    picked.productCount = countOf(payload, "catalog");
    picked.orderCount = countOf(payload, "orders");
    picked.categoryCount = countOf(payload, "categories");
    picked.bytes = std::move(bytes);
    // Moved rather than copied, so the returned value is the sole holder of the tree. The payload
    // reference above still points to the same object, which has not moved, only changed owner.
    picked.payload = std::move(decoded);
    return picked;
}

// Asks for a file, then reads and describes it without changing the stored data. Returns nullopt
// when the user cancels. Failures throw backup_pick_failed, with the more precise reason in the
// cause, and are logged but not stored as the last problem, since no backup failed.
QCoro::Task<std::optional<BackupPickedFile>> BackupService::pickBackupFileForRestore()
{
    try {
        const auto texts = catalogue::interfaceLanguage();
        auto dialog = m_deps.dialogs->openFile(texts->backupPickDialogTitle(),
                                               texts->backupFileKind() + QStringLiteral(" (*.zip *.json)"));
        const auto path = co_await std::move(dialog);
        if (!path) {
            m_log.log(QStringLiteral("Usuario cancelou selecao do backup"));
            co_return std::nullopt;
        }
        if (path->isEmpty())
            throw BackupException(QStringLiteral("backup_file_unavailable"), QStringLiteral("Arquivo selecionado indisponivel."));
        // Read and parsed on a worker: a year's payload takes seconds the window must not freeze for.
        auto reading = runOffThreadRethrowing([filePath = *path] {
            // Runs on another thread, so it captures a copy of the path and not the service;
            // describePickedFile works from its arguments alone. Keep it free of members and of
            // the application state.
            QFile file(filePath);
            // Checked before the read, so an oversized file is refused without being loaded; a
            // file of exactly caps::kFile bytes still passes. A path that does not exist has size
            // 0, gets past this test and fails at open() below.
            if (file.size() > caps::kFile)
                throw BackupException(QStringLiteral("invalid_format"),
                                      QStringLiteral("Backup completo invalido: arquivo maior que 2048 MiB."));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            return describePickedFile(QFileInfo(filePath).fileName(), file.readAll());
        });
        co_return co_await std::move(reading);
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QStringLiteral("Erro ao selecionar backup para restauracao: ") + error);
        // Two levels for the screens: the code says that picking failed, the cause says why. A
        // file over the cap, for example, gives the code backup_pick_failed with the cause
        // invalid_format.
        throw BackupException(QStringLiteral("backup_pick_failed"), QStringLiteral("Falha ao selecionar backup: ") + error,
                              pickFailureCause(e));
    }
}

QCoro::Task<RestoreOutcome> BackupService::restorePickedBackup(AppState& state, BackupPickedFile file)
{
    // Held over the entire restore, so no backup is built from state that is half replaced. The
    // release object below is declared later and therefore destroyed first: the heap is trimmed
    // while the turn is still held.
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    m_log.log(QStringLiteral("Restaurando backup selecionado: ") + file.fileName);
    // A year's payload parses into gigabytes of heap: once the restore has let go of it (done or failed),
    // its pages go back to the system rather than stay with the process.
    struct ReleaseOnExit {
        ~ReleaseOnExit()
        {
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        }
    } release;
    RestoreOutcome outcome;
    try {
        // Both members are moved out, so the coroutine parameter does not keep gigabytes alive
        // during the restore. The restorer takes over the decoded tree only when nothing else
        // holds it: a caller that keeps a copy of the picked file makes it copy the tree.
        auto restore = m_restorer.restoreFile(state, std::move(file.bytes), std::move(file.payload));
        outcome = co_await std::move(restore);
    } catch (const BackupException& e) {
        if (e.code() != QLatin1String("restore_failed")) // the restore logged its own
            m_log.log(QStringLiteral("Erro ao restaurar backup selecionado: ") + e.text());
        throw;
    } catch (const std::exception& e) {
        m_log.log(QStringLiteral("Erro ao restaurar backup selecionado: ") + errorText(e));
        throw;
    }
    m_log.log(QStringLiteral("Backup selecionado restaurado com sucesso"));
    co_return outcome;
}

// --- the cloud-drive copy ---

drive::DriveSession& BackupService::driveSession()
{
    // Built on the first use and then kept, so the signed-in account survives between calls. Later
    // changes to the configuration do not reach a session that already exists.
    if (!m_drive) {
        config::GoogleDriveConfig cfg = m_deps.drive ? *m_deps.drive : config::RemoteServicesConfig::instance().googleDrive;
        // A client id given in the dependencies replaces the configured one, even when it is blank
        // after trimming.
        if (m_deps.driveClientId)
            cfg.clientId = m_deps.driveClientId->trimmed();
        auto secrets = m_deps.secrets;
        // The keychain store is a singleton that owns itself, so the shared pointer gets a deleter
        // that does nothing; the default one would delete an object it does not own.
        if (!secrets)
            secrets = std::shared_ptr<cloud::SecretStore>(&cloud::KeychainSecretStore::instance(), [](cloud::SecretStore*) {});
        auto launcher = m_deps.launcher ? m_deps.launcher : cloud::UrlLauncher::instance();
        m_drive = std::make_unique<drive::DriveSession>(std::move(cfg), std::move(secrets), std::move(launcher));
    }
    return *m_drive;
}

bool BackupService::driveConfigured() { return driveSession().configured(); }

// Stops an operation before any sign-in starts when no client is configured. The operation name
// only marks the log line.
void BackupService::requireDrive(const QString& operation)
{
    if (driveConfigured())
        return;
    m_log.log(operation + QString::fromUtf8(": backup na nuvem não configurado nesta instalação"));
    throw BackupException(QStringLiteral("drive_not_configured"), QString::fromUtf8(kDriveNotConfiguredText));
}

// Returns the account's e-mail, or nullopt when no suitable account could be had. It first tries a
// silent sign-in, and asks the user only if interactive is set. Sign-in errors do not escape as
// exceptions: a BackupException's message is kept in m_lastSignInError, which the callers use for
// their own error text.
QCoro::Task<std::optional<QString>> BackupService::ensureAccount(bool interactive, bool withDriveScope)
{
    m_log.log(QString::fromUtf8("Verificando sessão Google Sign-In..."));
    auto& session = driveSession();
    if (!session.configured()) {
        // No sign-in without a configured client: every attempt ends with none, as on a platform without one.
        m_log.log(QString::fromUtf8("Sessão atual: null"));
        m_log.log(QString::fromUtf8("Sem usuário autenticado"));
        co_return std::nullopt;
    }
    try {
        if (!session.account()) {
            auto silent = session.signInSilently();
            co_await std::move(silent);
        }
        m_log.log(QString::fromUtf8("Sessão atual: ") +
                  (session.account() ? session.account()->email : QStringLiteral("null")));
        // An account without the Drive scope is not enough when the scope is wanted. With
        // (interactive true, withDriveScope true) such an account leads to a new question to the
        // user; with (false, true) no question is asked and the result is nullopt.
        const bool wantsAnother = !session.account() || (withDriveScope && !session.account()->driveScope);
        if (wantsAnother && interactive) {
            auto asking = session.signInInteractive();
            co_await std::move(asking);
        }
        // Read from the session again, because either sign-in above may have set or replaced the
        // account while this coroutine was suspended.
        if (!session.account()) {
            m_log.log(QString::fromUtf8("Sem usuário autenticado"));
            co_return std::nullopt;
        }
        if (!withDriveScope)
            co_return QString(session.account()->email); // a copy: co_return moves from members
        m_log.log(QString::fromUtf8("Solicitando escopo Drive (appDataFolder)..."));
        if (session.account()->driveScope)
            co_return QString(session.account()->email); // a copy: co_return moves from members
        co_return std::nullopt;
    } catch (const BackupException& e) {
        // Only a BackupException is kept as the sign-in error and the last problem, as its message
        // is meant for the user. Other exceptions are just logged, and both cases end in nullopt.
        m_lastSignInError = e.message();
        m_status.setLastIssue(e.message());
        m_log.log(e.message());
    } catch (const std::exception& e) {
        m_log.log(QString::fromUtf8("_ensureAccount falhou: ") + errorText(e));
    }
    co_return std::nullopt;
}

// Makes a client for one operation with a token requested just now, rather than one kept from an
// earlier call. Without a token, an account or the Drive scope it throws drive_scope_required,
// which the callers' BackupException handlers pass on unchanged.
QCoro::Task<std::unique_ptr<drive::DriveFilesClient>> BackupService::driveApi()
{
    auto& session = driveSession();
    auto tokenTask = session.freshAccessToken();
    const auto token = co_await std::move(tokenTask);
    if (!token || !session.account() || !session.account()->driveScope)
        throw BackupException(QStringLiteral("drive_scope_required"), QString::fromUtf8("Permissão do Google Drive não concedida."));
    co_return std::make_unique<drive::DriveFilesClient>(session.http(), session.config(), *token);
}

namespace {
// The name in this query must stay equal to drive::kDriveBackupFileName, which createBackup
// uploads under and downloadBackup compares with. If they differed, uploaded copies would no
// longer be found or cleaned up.
const QString kNamedQuery = QStringLiteral("name='mesavo_backup.json'");
}

// Uploads the payload text as a new Drive file and then removes the older ones. It returns true or
// throws. The m_gate turn is held only inside buildBackupPayloadText, so a slow upload does not
// hold up local backups.
QCoro::Task<bool> BackupService::createBackup(AppState& state)
{
    m_log.log(QString::fromUtf8("Iniciando criação de backup..."));
    requireDrive(QStringLiteral("createBackup"));
    auto accountTask = ensureAccount(true, true);
    const auto account = co_await std::move(accountTask);
    if (!account) {
        m_log.log(QString::fromUtf8("Falha na autenticação com Google Drive"));
        throw BackupException(QStringLiteral("signin_failed"), m_lastSignInError.value_or(QString::fromUtf8(kSignInFailedText)));
    }
    try {
        m_log.log(QString::fromUtf8("Autenticado como: ") + *account);
        auto apiTask = driveApi();
        const auto api = co_await std::move(apiTask);
        // The full category form, pizza configuration included: the copy restores what it was made from.
        auto payloadTask = buildBackupPayloadText(state);
        BackupPayloadBuilder::Text built = co_await std::move(payloadTask);
        QByteArray content = std::move(built.text);
        m_log.log(QString::fromUtf8("Payload gerado: ") + kib(content.size()) + QStringLiteral("KB"));
        // Listed before the upload, so the result names the earlier copies and not the one about
        // to be created.
        auto listTask = api->list(kNamedQuery, QStringLiteral("files(id,name)"), 100);
        const auto previous = co_await std::move(listTask);
        m_log.log(QString::fromUtf8("Enviando novo backup para Google Drive..."));
        m_log.log(QString::fromUtf8("Pasta appDataFolder do cliente OAuth ") + driveSession().config().clientId);
        // Upload first: a failed upload leaves the old copy in place.
        auto createTask = api->create(QString::fromLatin1(drive::kDriveBackupFileName), std::move(content));
        const drive::DriveFile created = co_await std::move(createTask);
        m_log.log(QString::fromUtf8("Removendo backup anterior..."));
        for (const auto& file : previous) {
            // The comparison with created.id is a second guard against deleting the fresh copy,
            // and an empty id gives nothing to address in a delete.
            if (file.id.isEmpty() || file.id == created.id)
                continue;
            try {
                auto removeTask = api->remove(file.id);
                co_await std::move(removeTask);
                m_log.log(QString::fromUtf8("Backup anterior removido: ") + file.id);
            } catch (const std::exception& e) {
                // A failed removal is only logged, and the loop goes on: the new copy is already
                // stored, so the backup counts as done even if an old file stays behind.
                m_log.log(QString::fromUtf8("Erro ao remover backup anterior: ") + errorText(e));
            }
        }
        recordBackup();
        m_log.log(QString::fromUtf8("Backup enviado ao Google Drive: ") + created.id);
        co_return true;
    } catch (const BackupException&) {
        // Passed on with its own code, drive_scope_required for example, and not stored as the
        // last problem here. Other exceptions are stored below and leave with the code generic.
        throw;
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QString::fromUtf8("Erro genérico durante backup: ") + error);
        m_status.setLastIssue(QString::fromUtf8("Falha ao criar backup no Google Drive: ") + error);
        throw BackupException(QStringLiteral("generic"), error);
    }
}

// Looks up the Drive copy without ever asking the user: both ensureAccount calls pass interactive
// as false. Lookup failures are written to the status and come back as a default RemoteBackupState
// instead of an exception.
QCoro::Task<RemoteBackupState> BackupService::checkRemoteBackup()
{
    if (!driveConfigured()) {
        // Nothing to look up, and no failure of the backup: the last problem and the last check stay as they are.
        m_log.log(QString::fromUtf8("checkRemoteBackup: backup na nuvem não configurado nesta instalação"));
        RemoteBackupState state;
        state.configured = false;
        co_return state;
    }
    auto accountTask = ensureAccount(false, false);
    const auto account = co_await std::move(accountTask);
    if (!account) {
        m_log.log(QString::fromUtf8("checkRemoteBackup: Falha na autenticação"));
        const QString text = m_lastSignInError.value_or(QStringLiteral("Falha ao autenticar para verificar o backup remoto."));
        m_status.setLastRemoteCheck(false, text);
        m_status.setLastIssue(text);
        co_return RemoteBackupState{};
    }
    try {
        m_log.log(QString::fromUtf8("Verificando backup remoto no Google Drive..."));
        m_log.log(QString::fromUtf8("Conta autenticada: ") + *account);
        m_log.log(QString::fromUtf8("Buscando arquivo: mesavo_backup.json no appDataFolder"));
        // A second call, now with the scope, separates two outcomes: no account at all, handled
        // above as a problem, and an account that has not granted Drive. The latter only marks the
        // check as pending and leaves the last problem alone.
        auto scopedTask = ensureAccount(false, true);
        const auto scoped = co_await std::move(scopedTask);
        if (!scoped) {
            m_log.log(QString::fromUtf8("Escopo Drive não concedido para verificação silenciosa"));
            m_status.setLastRemoteCheck(false, QString::fromUtf8("Permissão do Google Drive pendente."));
            co_return RemoteBackupState{};
        }
        auto apiTask = driveApi();
        const auto api = co_await std::move(apiTask);
        const QString fields = QStringLiteral("files(id,name,modifiedTime,size)");
        // This full listing feeds only the log. The answer comes from the named query further
        // down.
        auto allTask = api->list(QString(), fields, 100);
        const auto all = co_await std::move(allTask);
        m_log.log(QString::fromUtf8("Total de arquivos no appDataFolder: ") + QString::number(all.size()));
        for (const auto& f : all)
            m_log.log(QStringLiteral("  - %1 (%2 bytes, modificado: %3)")
                          .arg(f.name)
                          .arg(f.size.value_or(0))
                          .arg(f.modifiedTime ? drive::driveTimeText(*f.modifiedTime) : QStringLiteral("null")));
        auto namedTask = api->list(kNamedQuery, fields, 1);
        const auto named = co_await std::move(namedTask);
        if (!named.isEmpty() && !named.first().id.isEmpty()) {
            const auto& f = named.first();
            const std::optional<QString> when =
                f.modifiedTime ? std::optional(drive::driveTimeText(*f.modifiedTime)) : std::nullopt;
            m_log.log(QString::fromUtf8("Backup remoto encontrado: mesavo_backup.json"));
            m_log.log(QString::fromUtf8("Tamanho: ") + (f.size ? kib(*f.size) : QStringLiteral("?")) +
                      QString::fromUtf8("KB, modificado em: ") + when.value_or(QStringLiteral("null")));
            const QString found = when ? QString(QString::fromUtf8("Backup remoto encontrado e atualizado em ") + *when + QLatin1Char('.'))
                                       : QString::fromUtf8("Backup remoto encontrado.");
            m_status.setLastRemoteCheck(true, found);
            // Finding the copy clears the last problem, whereas finding none, below, records the
            // check result but leaves the last problem as it was.
            m_status.setLastIssue(std::nullopt);
            co_return RemoteBackupState{true, when};
        }
        m_log.log(QString::fromUtf8("Arquivo mesavo_backup.json NÃO encontrado no appDataFolder"));
        m_log.log(QString::fromUtf8("A cópia fica na pasta appDataFolder do cliente OAuth ") + driveSession().config().clientId);
        m_status.setLastRemoteCheck(false, QString::fromUtf8("Nenhum backup remoto encontrado no Google Drive."));
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QString::fromUtf8("checkRemoteBackup erro: ") + error);
        const QString text = QString::fromUtf8("Falha ao consultar o backup remoto: ") + error;
        m_status.setLastRemoteCheck(false, text);
        m_status.setLastIssue(text);
    }
    co_return RemoteBackupState{};
}

// Fetches and parses the Drive copy without changing local data. A missing file throws not_found
// and unreadable content invalid_format, both passing through the first handler unchanged; other
// errors become generic_download.
QCoro::Task<Json> BackupService::downloadBackup()
{
    m_log.log(QStringLiteral("Iniciando download do backup do Google Drive..."));
    requireDrive(QStringLiteral("downloadBackup"));
    auto accountTask = ensureAccount(true, true);
    const auto account = co_await std::move(accountTask);
    if (!account) {
        m_log.log(QString::fromUtf8("Falha na autenticação para download"));
        throw BackupException(QStringLiteral("signin_failed"),
                              m_lastSignInError.value_or(QString::fromUtf8(
                                  "Falha ao autenticar (download). Verifique o cliente OAuth desta instalação e a API do Google Drive.")));
    }
    try {
        m_log.log(QString::fromUtf8("Autenticado como: ") + *account);
        auto apiTask = driveApi();
        const auto api = co_await std::move(apiTask);
        m_log.log(QString::fromUtf8("Procurando arquivo de backup..."));
        auto listTask = api->list(kNamedQuery, QStringLiteral("files(id,name,modifiedTime)"), 1);
        const auto files = co_await std::move(listTask);
        // The iterator points into files, which stays alive in the coroutine frame across the
        // awaits below. The name is compared here as well, so a result under another name counts
        // as not found.
        const auto found = std::find_if(files.cbegin(), files.cend(), [](const drive::DriveFile& f) {
            return f.name == QLatin1String(drive::kDriveBackupFileName);
        });
        if (found == files.cend() || found->id.isEmpty()) {
            m_log.log(QString::fromUtf8("Nenhum arquivo de backup encontrado no Google Drive"));
            throw BackupException(QStringLiteral("not_found"), QStringLiteral("Nenhum backup encontrado."));
        }
        m_log.log(QString::fromUtf8("Arquivo encontrado: ") + found->id);
        m_log.log(QString::fromUtf8("Nome: ") + found->name + QString::fromUtf8(", Modificado: ") +
                  (found->modifiedTime ? drive::driveTimeText(*found->modifiedTime) : QStringLiteral("null")));
        m_log.log(QString::fromUtf8("Iniciando download do backup..."));
        auto downloadTask = api->download(found->id, caps::kPayload);
        const QByteArray bytes = co_await std::move(downloadTask);
        m_log.log(QString::fromUtf8("Download concluído: ") + kib(bytes.size()) + QStringLiteral("KB"));
        m_log.log(QString::fromUtf8("Conta usada: ") + *account);
        // With the last argument false, parse() returns a discarded value on bad input instead of
        // throwing. is_object() is false for that value and also for an array or a number, so a
        // single test covers both.
        Json payload = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!payload.is_object()) {
            m_log.log(QString::fromUtf8("Formato inválido do arquivo baixado"));
            throw BackupException(QStringLiteral("invalid_format"), QString::fromUtf8("Formato inválido do backup."));
        }
        m_log.log(QString::fromUtf8("Backup do Google Drive carregado com sucesso"));
        co_return payload;
    } catch (const BackupException&) {
        throw;
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QString::fromUtf8("Erro genérico durante download: ") + error);
        throw BackupException(QStringLiteral("generic_download"), error);
    }
}

QCoro::Task<RestoreOutcome> BackupService::restoreBackup(AppState& state)
{
    m_log.log(QString::fromUtf8("Iniciando restauração do Google Drive..."));
    // Downloaded before the turn is taken, so a slow transfer does not block backups, and a failed
    // one ends here with local data untouched.
    auto download = downloadBackup();
    Json payload = co_await std::move(download);
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    auto restore = m_restorer.restorePayload(state, std::move(payload));
    const RestoreOutcome outcome = co_await std::move(restore);
    m_log.log(QString::fromUtf8("Restauração do Google Drive concluída com sucesso"));
    co_return outcome;
}

QCoro::Task<std::optional<QString>> BackupService::linkAccountInteractive()
{
    m_log.log(QStringLiteral("Iniciando login interativo..."));
    if (!driveConfigured()) {
        m_log.log(QString::fromUtf8("linkAccountInteractive: backup na nuvem não configurado nesta instalação"));
        co_return std::nullopt;
    }
    try {
        // Both flags are set, so an account comes back only with the Drive scope granted. The
        // e-mail stored below therefore belongs to an account that can be used for the cloud copy.
        auto accountTask = ensureAccount(true, true);
        const auto account = co_await std::move(accountTask);
        m_log.log(QStringLiteral("signIn retornou: ") + account.value_or(QStringLiteral("null")));
        if (account) {
            m_status.setConfirmedEmail(*account);
            co_return account;
        }
        m_log.log(m_lastSignInError.value_or(
            QString::fromUtf8("Login cancelado pelo usuário ou permissão do Drive não concedida")));
    } catch (const std::exception& e) {
        m_log.log(QString::fromUtf8("linkAccountInteractive erro genérico: ") + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<> BackupService::signOut()
{
    // No network call: the refresh token is deleted here and the grant lapses with it.
    try {
        auto leaving = driveSession().signOut();
        co_await std::move(leaving);
    } catch (const std::exception&) {
    }
    // Reached also when the session's sign-out threw, since the handler above swallows it: the
    // stored e-mails are forgotten either way.
    m_status.forgetEmails();
}

} // namespace mesavo::backup
