#include "backup/backup_service.h"

#include "backup/backup_archive_reader.h"
#include "backup/backup_exception.h"
#include "backup/backup_package_writer.h"
#include "backup/backup_payload_builder.h"
#include "config/remote_services_config.h"
#include "models/clock.h"
#include "share/share_hand_off.h"
#include "state/app_state.h"
#include "state/store/app_folders.h"
#include "state/store/preference_store.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace mesavo::backup {

namespace {

std::unique_ptr<BackupService>& installed()
{
    static std::unique_ptr<BackupService> service;
    return service;
}

std::optional<LocalDateTime> timeOf(const std::optional<qint64>& ms)
{
    return ms ? std::optional(LocalDateTime::fromEpochMilliseconds(*ms)) : std::nullopt;
}

QString kib(qint64 bytes) { return QString::number(double(bytes) / 1024.0, 'f', 1); }

int countOf(const Json& payload, const char* key)
{
    const Json* v = json::find(payload, key);
    return v && v->is_array() ? int(v->size()) : 0;
}

QString configuredDriveClientId()
{
    const auto& raw = config::RemoteServicesConfig::instance().raw;
    const auto section = raw.find("googleDrive");
    if (section == raw.end() || !section->is_object())
        return {};
    const auto id = section->find("clientId");
    return id != section->end() && id->is_string() ? QString::fromStdString(id->get<std::string>()).trimmed() : QString();
}

const char* kSignInFailedText =
    "Falha na autenticação com o Google. Se o erro persistir (código 10), verifique: a impressão digital SHA-1 de "
    "produção registrada, o id do aplicativo no cliente OAuth Android, o cliente OAuth Web informado como server "
    "client id e a API do Google Drive ativada.";

} // namespace

BackupService::BackupService(BackupServiceDeps deps)
    : m_deps(std::move(deps)), m_store(*m_deps.store), m_status(m_store),
      m_statusPort(std::make_shared<BackupStatusStore>(m_store)),
      m_restorer(m_store, m_log,
                 *(m_deps.quiesce ? m_deps.quiesce : (m_deps.quiesce = std::make_shared<NullRestoreQuiesce>())),
                 m_deps.documentsFolder.isEmpty() ? applicationDocumentsFolder() : m_deps.documentsFolder)
{
    if (!m_deps.dialogs)
        m_deps.dialogs = std::make_shared<NullBackupFileDialogs>();
    if (!m_deps.share)
        m_deps.share = std::make_shared<NullShareHandOff>();
}

BackupService::~BackupService() = default;

BackupService& BackupService::instance()
{
    auto& service = installed();
    if (!service)
        service = std::make_unique<BackupService>(BackupServiceDeps{&PreferenceStore::instance(), {}, {}, {}, {}, {}});
    return *service;
}

void BackupService::install(std::unique_ptr<BackupService> service) { installed() = std::move(service); }

std::optional<LocalDateTime> BackupService::getLastBackupTime() const { return timeOf(m_status.lastBackupMs()); }
std::optional<LocalDateTime> BackupService::getLastRestoreTime() const { return timeOf(m_status.lastRestoreMs()); }
std::optional<QString> BackupService::getLastIssueMessage() const { return m_status.lastIssueMessage(); }
std::optional<QString> BackupService::getAuthedEmail() const { return m_status.authedEmail(); }

void BackupService::recordBackup()
{
    m_status.setLastBackupTime(Clock::currentEpochMilliseconds());
    m_status.setLastIssue(std::nullopt);
}

// --- payload and package ---

QCoro::Task<Json> BackupService::buildBackupPayload(AppState& state)
{
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    BackupPayloadBuilder builder(m_store, m_log);
    auto task = builder.build(state);
    Json payload = co_await std::move(task);
    co_return payload;
}

namespace {
struct PackageParts {
    QByteArray payloadText;
    QByteArray manifestText;
    QList<BackupAssetRef> assets;
};

PackageParts packageParts(const Json& payload)
{
    PackageParts parts;
    parts.payloadText = QByteArray::fromStdString(json::compact(payload));
    parts.assets = collectBackupAssets(payload);
    const QString createdAt = json::textFormOr(payload, "createdAt");
    parts.manifestText = QByteArray::fromStdString(json::compact(buildManifest(createdAt, parts.assets)));
    return parts;
}
} // namespace

QCoro::Task<QByteArray> BackupService::buildCompleteBackupPackage(AppState& state)
{
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    BackupPayloadBuilder builder(m_store, m_log);
    auto task = builder.build(state);
    const Json payload = co_await std::move(task);
    const PackageParts parts = packageParts(payload);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeBackupPackage(buffer, parts.payloadText, parts.manifestText, parts.assets, m_log);
    buffer.close();
    m_log.log(QStringLiteral("Backup completo gerado: ") + kib(bytes.size()) + QStringLiteral("KB, ") +
              QString::number(parts.assets.size()) + QStringLiteral(" assets"));
    co_return bytes;
}

QCoro::Task<> BackupService::writePackageTo(AppState& state, QString path)
{
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    BackupPayloadBuilder builder(m_store, m_log);
    auto task = builder.build(state);
    const Json payload = co_await std::move(task);
    const PackageParts parts = packageParts(payload);
    // A temporary name beside the target, synced and renamed: a crash never leaves a torn archive there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    writeBackupPackage(file, parts.payloadText, parts.manifestText, parts.assets, m_log);
    const qint64 size = file.size();
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    m_log.log(QStringLiteral("Backup completo gerado: ") + kib(size) + QStringLiteral("KB, ") +
              QString::number(parts.assets.size()) + QStringLiteral(" assets"));
}

// --- local targets ---

QCoro::Task<std::optional<QString>> BackupService::saveCompleteBackupAs(AppState& state)
{
    m_log.log(QStringLiteral("Gerando backup completo para salvar como..."));
    try {
        auto dialog = m_deps.dialogs->savePath(QStringLiteral("Salvar backup Mesavo"), backupPackageFileName(),
                                               QStringLiteral("Backup Mesavo (*.zip)"));
        const auto path = co_await std::move(dialog);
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
        auto build = buildCompleteBackupPackage(state);
        QByteArray bytes = co_await std::move(build);
        ShareSaveRequest request;
        request.files.append(SharedFile{backupPackageFileName(), QStringLiteral("application/zip"), std::move(bytes)});
        request.subject = QStringLiteral("Backup Mesavo");
        request.openAfterSave = true;
        auto hand = m_deps.share->saveFiles(std::move(request));
        const ShareSaveResult result = co_await std::move(hand);
        if (!result.saved) {
            m_log.log(QStringLiteral("Usuario cancelou compartilhamento do backup completo"));
            co_return ShareOutcome::cancelled;
        }
        // Counted only once the user really has the file.
        recordBackup();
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
    auto dialog = m_deps.dialogs->chooseFolder(QStringLiteral("Escolher pasta do OneDrive para backups do Mesavo"));
    const auto folder = co_await std::move(dialog);
    if (!folder || folder->trimmed().isEmpty())
        co_return std::nullopt;
    if (!QFileInfo(*folder).isDir())
        throw BackupException(QStringLiteral("desktop_onedrive_folder_unavailable"),
                              QStringLiteral("A pasta selecionada nao esta mais disponivel."));
    m_store.setString(statuskeys::syncedFolder, *folder);
    m_log.log(QStringLiteral("Pasta de backup OneDrive selecionada: ") + *folder);
    co_return folder;
}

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
                              QStringLiteral("Escolha uma pasta sincronizada pelo OneDrive primeiro."));
    if (!QFileInfo(*folder).isDir())
        throw BackupException(QStringLiteral("desktop_onedrive_folder_unavailable"),
                              QStringLiteral("A pasta sincronizada selecionada nao esta disponivel."));
    const QString path = QDir(*folder).filePath(backupPackageFileName());
    try {
        auto write = writePackageTo(state, path);
        co_await std::move(write);
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QStringLiteral("Erro ao salvar backup na pasta OneDrive: ") + error);
        m_status.setLastIssue(QStringLiteral("Falha ao salvar backup no OneDrive: ") + error);
        throw BackupException(QStringLiteral("desktop_onedrive_backup_failed"),
                              QStringLiteral("Falha ao salvar backup na pasta do OneDrive: ") + error);
    }
    recordBackup();
    m_log.log(QStringLiteral("Backup completo salvo na pasta OneDrive: ") + path);
    co_return path;
}

// --- restore of a chosen file ---

BackupPickedFile BackupService::describePickedFile(QString fileName, QByteArray bytes)
{
    const Json payload = decodeBackupData(bytes);
    BackupPickedFile picked;
    picked.fileName = std::move(fileName);
    if (const auto created = json::textForm(json::find(payload, "createdAt")))
        picked.createdAt = LocalDateTime::parse(*created);
    picked.productCount = countOf(payload, "catalog");
    picked.orderCount = countOf(payload, "orders");
    picked.categoryCount = countOf(payload, "categories");
    picked.bytes = std::move(bytes);
    return picked;
}

QCoro::Task<std::optional<BackupPickedFile>> BackupService::pickBackupFileForRestore()
{
    try {
        auto dialog = m_deps.dialogs->openFile(QStringLiteral("Selecionar backup Mesavo"),
                                               QStringLiteral("Backup Mesavo (*.zip *.json)"));
        const auto path = co_await std::move(dialog);
        if (!path) {
            m_log.log(QStringLiteral("Usuario cancelou selecao do backup"));
            co_return std::nullopt;
        }
        if (path->isEmpty())
            throw BackupException(QStringLiteral("backup_file_unavailable"), QStringLiteral("Arquivo selecionado indisponivel."));
        QFile file(*path);
        if (file.size() > caps::kFile)
            throw BackupException(QStringLiteral("invalid_format"),
                                  QStringLiteral("Backup completo invalido: arquivo maior que 2048 MiB."));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        QByteArray bytes = file.readAll();
        co_return describePickedFile(QFileInfo(*path).fileName(), std::move(bytes));
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        m_log.log(QStringLiteral("Erro ao selecionar backup para restauracao: ") + error);
        throw BackupException(QStringLiteral("backup_pick_failed"), QStringLiteral("Falha ao selecionar backup: ") + error);
    }
}

QCoro::Task<> BackupService::restorePickedBackup(AppState& state, BackupPickedFile file)
{
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    m_log.log(QStringLiteral("Restaurando backup selecionado: ") + file.fileName);
    auto restore = m_restorer.restoreFile(state, std::move(file.bytes));
    co_await std::move(restore);
    m_log.log(QStringLiteral("Backup selecionado restaurado com sucesso"));
}

// --- the cloud-drive copy ---

QCoro::Task<std::optional<QString>> BackupService::ensureAccount(bool interactive, bool withDriveScope)
{
    Q_UNUSED(interactive);
    Q_UNUSED(withDriveScope);
    m_log.log(QString::fromUtf8("Verificando sessão Google Sign-In..."));
    const QString clientId = m_deps.driveClientId.value_or(configuredDriveClientId());
    if (clientId.isEmpty()) {
        // No sign-in without a configured client: every attempt ends with none.
        m_log.log(QString::fromUtf8("Sessão atual: null"));
        m_log.log(QString::fromUtf8("Sem usuário autenticado"));
        co_return std::nullopt;
    }
    m_log.log(QString::fromUtf8("Sessão atual: null"));
    m_log.log(QString::fromUtf8("Sem usuário autenticado"));
    co_return std::nullopt;
}

QCoro::Task<bool> BackupService::createBackup(AppState& state)
{
    Q_UNUSED(state);
    m_log.log(QString::fromUtf8("Iniciando criação de backup..."));
    auto accountTask = ensureAccount(true, true);
    const auto account = co_await std::move(accountTask);
    if (!account) {
        m_log.log(QString::fromUtf8("Falha na autenticação com Google Drive"));
        throw BackupException(QStringLiteral("signin_failed"), m_lastSignInError.value_or(QString::fromUtf8(kSignInFailedText)));
    }
    co_return false;
}

QCoro::Task<RemoteBackupState> BackupService::checkRemoteBackup()
{
    auto accountTask = ensureAccount(false, false);
    const auto account = co_await std::move(accountTask);
    if (!account) {
        m_log.log(QString::fromUtf8("checkRemoteBackup: Falha na autenticação"));
        const QString text = m_lastSignInError.value_or(QStringLiteral("Falha ao autenticar para verificar o backup remoto."));
        m_status.setLastRemoteCheck(false, text);
        m_status.setLastIssue(text);
    }
    co_return RemoteBackupState{};
}

QCoro::Task<Json> BackupService::downloadBackup()
{
    m_log.log(QStringLiteral("Iniciando download do backup do Google Drive..."));
    auto accountTask = ensureAccount(true, true);
    const auto account = co_await std::move(accountTask);
    if (!account) {
        m_log.log(QString::fromUtf8("Falha na autenticação para download"));
        throw BackupException(QStringLiteral("signin_failed"),
                              m_lastSignInError.value_or(QString::fromUtf8(
                                  "Falha ao autenticar (download). Possível erro 10 (SHA1/package/OAuth Web/Drive API).")));
    }
    throw BackupException(QStringLiteral("not_found"), QStringLiteral("Nenhum backup encontrado."));
}

QCoro::Task<> BackupService::restoreBackup(AppState& state)
{
    m_log.log(QString::fromUtf8("Iniciando restauração do Google Drive..."));
    auto download = downloadBackup();
    Json payload = co_await std::move(download);
    auto turnTask = m_gate.acquire();
    auto turn = co_await std::move(turnTask);
    auto restore = m_restorer.restorePayload(state, std::move(payload));
    co_await std::move(restore);
    m_log.log(QString::fromUtf8("Restauração do Google Drive concluída com sucesso"));
}

QCoro::Task<std::optional<QString>> BackupService::linkAccountInteractive()
{
    m_log.log(QStringLiteral("Iniciando login interativo..."));
    try {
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
    m_status.forgetEmails();
    co_return;
}

} // namespace mesavo::backup
