/*
 * Turns stored settings, the print log, the waiter host, backup status and probes of the computer
 * into diagnostic results with localized texts. runAllChecks goes through four checks in a fixed
 * order, while runCheck picks one by id and can also reach the cloud account check. A check first
 * gathers its facts, then walks a chain of early returns in which the first matching case wins, so
 * the order of those cases is part of the verdict. Absent print log, host, PIN query or desktop
 * sources have a defined outcome, and no result is kept between runs.
 */
#include "state/diagnostics_manager.h"

#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "models/localization_preferences.h"
#include "state/store/preference_keys.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>

namespace mesavo {

namespace {

const QString kPrinterWidthKey = QStringLiteral("cupom_largura");
// Below this the next backups and a growing store may not fit.
constexpr qint64 kLowFreeSpaceBytes = 200LL * 1024 * 1024;
const QString kHostPortKey = QStringLiteral("garcom_server_port");

// Gives no time without an entry. A missing "data" key reads as empty text, so the parser gets an
// empty string in that case.
std::optional<LocalDateTime> entryTime(const std::optional<QVariantMap>& entry)
{
    if (!entry)
        return std::nullopt;
    const auto text = entry->value(QStringLiteral("data")).toString().trimmed();
    return LocalDateTime::parse(text);
}

// Blank text counts as none: "  " gives nothing and " jam " gives "jam". Callers can then test for
// presence alone.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const auto t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Turns a failed lookup into "no value", so one failing print-log query does not keep the next
// from running. The task is taken by value and so lives in this coroutine's frame while it is
// awaited.
template <typename T>
QCoro::Task<std::optional<T>> orNone(QCoro::Task<std::optional<T>> task)
{
    try {
        co_return co_await task;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Every check builds its answer here, so a field added to DiagnosticResult has one place to be
// filled in.
DiagnosticResult result(DiagnosticCheck check, DiagnosticStatus status, DiagnosticRelevance relevance, QString summary,
                        QString details, std::optional<QString> action, bool operational)
{
    DiagnosticResult r;
    r.check = std::move(check);
    r.status = status;
    r.relevance = relevance;
    r.summary = std::move(summary);
    r.details = std::move(details);
    r.actionLabel = std::move(action);
    r.operational = operational;
    return r;
}

} // namespace

// The backup port must not be null, since the backup and account checks use it without testing.
// The other sources may be empty and are tested before use. The store is held by reference and
// must outlive the manager.
DiagnosticsManager::DiagnosticsManager(PreferenceStore& store, std::shared_ptr<BackupStatusPort> backup,
                                       LanHostProvider lanHost, PrintLogProvider printLog,
                                       std::shared_ptr<ProtectedPinQuery> hostPin,
                                       std::shared_ptr<DesktopEnvironmentPort> desktop)
    : m_store(store), m_backup(std::move(backup)), m_lanHost(std::move(lanHost)), m_printLog(std::move(printLog)),
      m_hostPin(std::move(hostPin)), m_desktop(std::move(desktop))
{
}

// Looked up anew for each check, so a changed language shows in the next result. Both a missing
// locale and one whose lookup throws end at the system's catalogue.
std::unique_ptr<AppLocalizations> DiagnosticsManager::texts() const
{
    if (const auto locale = LocalizationPreferences::currentLocale()) {
        try {
            return lookupAppLocalizations(*locale);
        } catch (const std::exception&) {
            // the system's catalogue below
        }
    }
    return lookupSystemAppLocalizations();
}

// Day first and zero-padded: 5 March 2024 at 9:07 gives "05/03/2024 09:07". The chained arg calls
// are sound because the inserted digits can never form a new place marker.
QString DiagnosticsManager::formatDate(const LocalDateTime& t)
{
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(t.day(), 2, 10, QLatin1Char('0'))
        .arg(t.month(), 2, 10, QLatin1Char('0'))
        .arg(t.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// Blank parts are dropped so no separator stands alone: "a", " " and "b" give "a | b". The parts
// kept are not trimmed, and an empty list gives an empty string.
QString DiagnosticsManager::joinDetails(const QStringList& parts)
{
    QStringList kept;
    for (const auto& part : parts)
        if (!part.trimmed().isEmpty())
            kept.append(part);
    return kept.join(QStringLiteral(" | "));
}

// The checks run one after another and the results keep that order. An exception that escapes one
// check ends the run, and the results gathered so far are lost with it.
QCoro::Task<QList<DiagnosticResult>> DiagnosticsManager::runAllChecks()
{
    QList<DiagnosticResult> results;
    results.append(co_await checkPrinter());
    results.append(co_await checkWaiterNetwork());
    results.append(co_await checkLastBackup());
    results.append(co_await checkComputer());
    co_return results;
}

// An unknown id gets a result of its own instead of an exception.
QCoro::Task<DiagnosticResult> DiagnosticsManager::runCheck(QString checkId)
{
    if (checkId == QLatin1String("printer"))
        co_return co_await checkPrinter();
    // Three ids lead to the same check, and its result always carries "waiter_network". A caller
    // that asked for "foreground_service" must not expect that id back.
    if (checkId == QLatin1String("foreground_service") || checkId == QLatin1String("waiter_host") ||
        checkId == QLatin1String("waiter_network"))
        co_return co_await checkWaiterNetwork();
    if (checkId == QLatin1String("google_account"))
        co_return co_await checkCloudAccount();
    if (checkId == QLatin1String("last_backup"))
        co_return co_await checkLastBackup();
    if (checkId == QLatin1String("permissions"))
        co_return co_await checkComputer();
    co_return unavailableResult();
}

// Compares the latest failed and latest successful print. The cases are tried in order: no
// printer, last job failed, never printed successfully, ready.
QCoro::Task<DiagnosticResult> DiagnosticsManager::checkPrinter()
{
    // An unset width reads as 30. It only appears in the details and has no part in the verdict.
    const auto width = m_store.getInt(kPrinterWidthKey).value_or(30);

    std::optional<QVariantMap> failure;
    std::optional<QVariantMap> success;
    // Whether the system has a printer for the receipts; unknown when its printers cannot be listed.
    std::optional<bool> hasPrinter;
    try {
        auto log = m_printLog ? m_printLog() : nullptr;
        if (log) {
            failure = co_await orNone(log->obterUltimoErroImpressao());
            success = co_await orNone(log->obterUltimoLogImpressao(true));
            // Has its own try so that a failure to list printers leaves hasPrinter unknown without
            // discarding the two log entries already read.
            try {
                const std::optional<QString> printer = co_await log->printerInUse();
                hasPrinter = printer && !printer->isEmpty();
            } catch (...) {
                hasPrinter.reset();
            }
        } else {
            // Without a print log there is nothing to ask, and the check reports that no printer
            // is saved.
            hasPrinter = false;
        }
    } catch (...) {
        // Reached when, for example, the provider itself throws. Both entries are cleared and
        // hasPrinter is still unset, so the check ends in the "not tested" warning.
        failure.reset();
        success.reset();
    }
    const auto failureAt = entryTime(failure);
    const auto successAt = entryTime(success);
    const auto failureMessage =
        failure ? trimmedOrNone(failure->value(QStringLiteral("mensagem")).toString()) : std::optional<QString>();
    // A failure at 10:00 after a success at 09:00 counts as failed; with both at 10:00 the success
    // wins. A failure without a usable time is not counted at all.
    const bool lastJobFailed = failureAt && (!successAt || *failureAt > *successAt);

    const auto l10n = texts();
    const DiagnosticCheck check{QStringLiteral("printer"), l10n->printerTitle(), l10n->uiDiagImpressoraDesc(),
                                QStringLiteral("operations"), QStringLiteral("printer")};
    const auto action = l10n->uiDiagTestarImpressora();
    const auto widthText = QString::number(width);

    // Comparing with false matches only a known "no". An unknown answer is an empty optional,
    // which is not equal to false, so it goes on to the log entries; writing !hasPrinter would
    // swap the two cases. Standing first, this also keeps an old failure from being reported when
    // there is no printer.
    if (hasPrinter == false)
        co_return result(check, DiagnosticStatus::ok, DiagnosticRelevance::optional, l10n->uiDiagNenhumaImpressoraSalva(),
                         l10n->uiDiagCadastreImpressora(), action, true);
    if (lastJobFailed) {
        QStringList details{l10n->uiDiagConfiraImpressoraLigada(), l10n->uiDiagUltimaFalhaEm(formatDate(*failureAt))};
        // The stored message is not shown; its presence only adds a hint.
        if (failureMessage)
            details.append(l10n->uiDiagAbraSecaoImpressora());
        co_return result(check, DiagnosticStatus::error, DiagnosticRelevance::blocking, l10n->uiDiagUltimaImpressaoFalhou(),
                         joinDetails(details), action, true);
    }
    // Also reached when a failure is logged without a readable time and no success is known.
    if (!successAt)
        co_return result(check, DiagnosticStatus::warning, DiagnosticRelevance::actionable, l10n->uiDiagImpressoraSemTeste(),
                         joinDetails({l10n->uiDiagEnvieTesteImpressora(), l10n->uiDiagLarguraCupom(widthText)}), action,
                         true);
    co_return result(check, DiagnosticStatus::ok, DiagnosticRelevance::info, l10n->uiDiagImpressoraPronta(),
                     joinDetails({l10n->uiDiagUltimoTesteConcluido(formatDate(*successAt)),
                                  l10n->uiDiagLarguraCupom(widthText)}),
                     action, true);
}

// Judges the host by its error first, then by whether it is up, and last by whether the operator
// seems to want it.
QCoro::Task<DiagnosticResult> DiagnosticsManager::checkWaiterNetwork()
{
    const auto port = m_store.getInt(kHostPortKey).value_or(0);
    bool pinConfigured = false;
    if (m_hostPin) {
        auto query = m_hostPin->isPinConfigured();
        pinConfigured = co_await query;
    }
    // An unset port reads as 0 and so never counts. Both a port and a PIN are needed: a port of
    // 8080 without a PIN is still "not configured".
    const bool accessConfigured = port >= 1 && pinConfigured;

    // A missing host is treated as a stopped one with no error and no log lines, so the rest needs
    // no further null checks.
    auto host = m_lanHost ? m_lanHost() : nullptr;
    const auto status = host ? host->status() : GarcomHostStatus::stopped;
    const auto lastError = host ? trimmedOrNone(host->lastError()) : std::nullopt;
    const auto logs = host ? host->logs() : QStringList();
    const bool hasLogLine = !logs.isEmpty();
    // The host logs from the moment the state is attached, so a line says nothing of use: that it ran does.
    const bool ranThisSession = host && host->ranThisSession();

    const auto l10n = texts();
    const DiagnosticCheck check{QStringLiteral("waiter_network"), l10n->uiDiagRedeLocalGarcons(),
                                l10n->uiDiagRedeLocalGarconsDesc(), QStringLiteral("local_network"), std::nullopt};
    // "Ver ajustes": the card's action opens the local-network settings; a linked cloud account uses it too.
    const auto action = l10n->uiDiagVerAjustes();

    // A non-blank last error is enough, even if the status says running. This must stay ahead of
    // the running case, which would otherwise hide it.
    if (status == GarcomHostStatus::error || lastError) {
        QStringList details{l10n->uiDiagTenteReligarRede()};
        if (hasLogLine)
            details.append(l10n->uiDiagReinicieApp());
        co_return result(check, DiagnosticStatus::error, DiagnosticRelevance::blocking, l10n->uiDiagRedeLocalFalha(),
                         joinDetails(details), action, false);
    }
    // A host on its way up is not "off": were its start to fail, the error above shows next time.
    if (status == GarcomHostStatus::running || status == GarcomHostStatus::starting)
        co_return result(check, DiagnosticStatus::ok, DiagnosticRelevance::info, l10n->uiDiagRedeLocalAtiva(),
                         l10n->uiDiagGarconsConectarWifi(), action, false);
    // A network that was neither set up nor used in this session is reported as fine and optional,
    // so places that do not need it see no warning.
    if (!accessConfigured && !ranThisSession)
        co_return result(check, DiagnosticStatus::ok, DiagnosticRelevance::optional, l10n->uiDiagRedeLocalDesligada(),
                         l10n->uiDiagAtiveSeUsarGarcom(), action, false);
    // Configured, or run earlier in this session, and now off.
    co_return result(check, DiagnosticStatus::warning, DiagnosticRelevance::actionable,
                     l10n->uiDiagAcessoConfiguradoRedeDesligada(), l10n->uiDiagLigueRedeUsarGarcom(), action, false);
}

// Tries its cases in order: no backup, a failure newer than the backup, an old backup, a recent
// one.
QCoro::Task<DiagnosticResult> DiagnosticsManager::checkLastBackup()
{
    auto backupTimeTask = m_backup->getLastBackupTime();
    const auto backupMs = co_await backupTimeTask;
    auto issueMessageTask = m_backup->getLastIssueMessage();
    const auto issueMessage = trimmedOrNone(co_await issueMessageTask);
    auto issueAtTask = m_backup->getLastIssueAt();
    const auto issueAtMs = co_await issueAtTask;
    auto remoteTask = m_backup->getLastRemoteCheck();
    const auto remote = co_await remoteTask;

    const qint64 dayMs = 24LL * 60 * 60 * 1000;
    // The division drops part days: 6 days 23 hours gives 6 and is still recent, 7 full days gives
    // 7 and is old. A backup time ahead of the clock gives zero or less and so counts as recent.
    const bool old = !backupMs || (Clock::currentEpochMilliseconds() - *backupMs) / dayMs > 6;
    // Needs both a message and a time. An issue at the same millisecond as the backup does not
    // count, so an issue older than the last good backup is ignored.
    const bool recentFailure = issueMessage && issueAtMs && (!backupMs || *issueAtMs > *backupMs);
    // Tells only that a remote check took place; its outcome is not looked at here.
    const bool remoteChecked = remote.checkedAtEpochMs.has_value();

    const auto l10n = texts();
    const DiagnosticCheck check{QStringLiteral("last_backup"), l10n->uiDiagUltimoBackup(), l10n->uiDiagUltimoBackupDesc(),
                                QStringLiteral("operations"), QStringLiteral("backup")};
    const auto action = l10n->uiDiagVerificarRemoto();

    // Must come first, since the code below dereferences backupMs.
    if (!backupMs) {
        QStringList details{l10n->uiDiagFacaBackupInicial()};
        if (issueMessage)
            details.append(l10n->uiDiagSeBackupFalhar());
        co_return result(check, DiagnosticStatus::error, DiagnosticRelevance::blocking, l10n->uiDiagNenhumBackupRegistrado(),
                         joinDetails(details), action, true);
    }
    const auto backupText = formatDate(LocalDateTime::fromEpochMilliseconds(*backupMs));
    // Ahead of the age test, so a backup that is both old and followed by a failure is reported as
    // the failure.
    if (recentFailure)
        co_return result(check, DiagnosticStatus::warning, DiagnosticRelevance::actionable, l10n->uiDiagFalhaRecenteBackup(),
                         joinDetails({l10n->uiDiagUltimoBackupSalvo(backupText), l10n->uiDiagTenteVerificarBackupRemoto()}),
                         action, true);
    if (old) {
        QStringList details{l10n->uiDiagUltimoBackupEm(backupText)};
        if (remoteChecked)
            details.append(l10n->uiDiagVerifiqueBackupRemoto());
        co_return result(check, DiagnosticStatus::warning, DiagnosticRelevance::actionable, l10n->uiDiagBackupDesatualizado(),
                         joinDetails(details), action, true);
    }
    QStringList details{l10n->uiDiagUltimoBackupEm(backupText)};
    if (remoteChecked)
        details.append(l10n->uiDiagBackupRemotoVerificado());
    co_return result(check, DiagnosticStatus::ok, DiagnosticRelevance::info, l10n->uiDiagBackupRecente(),
                     joinDetails(details), action, true);
}

// Not part of runAllChecks; it runs when asked for by id. A missing account is a warning but stays
// optional, and the offered action changes from viewing settings to linking an account.
QCoro::Task<DiagnosticResult> DiagnosticsManager::checkCloudAccount()
{
    auto emailTask = m_backup->getAuthedEmail();
    const auto email = trimmedOrNone(co_await emailTask);
    const auto l10n = texts();
    const DiagnosticCheck check{QStringLiteral("google_account"), l10n->uiDiagContaGoogle(), l10n->uiDiagContaGoogleDesc(),
                                QStringLiteral("operations"), QStringLiteral("backup")};
    if (email)
        co_return result(check, DiagnosticStatus::ok, DiagnosticRelevance::optional, l10n->uiDiagContaVinculadaSucesso(),
                         l10n->uiDiagContaAtual(*email), l10n->uiDiagVerAjustes(), true);
    // "Vincular conta": what the operator does next when no account is linked.
    co_return result(check, DiagnosticStatus::warning, DiagnosticRelevance::optional, l10n->uiDiagNenhumaContaVinculada(),
                     l10n->uiDiagVinculeContaBackup(), l10n->uiVincularConta(), true);
}

QCoro::Task<DiagnosticResult> DiagnosticsManager::checkComputer()
{
    // The folder inspected is the one that holds the preference file, made absolute so that the
    // details show a full path.
    const DataFolderState folder = inspectDataFolder(QFileInfo(m_store.filePath()).absolutePath());
    DesktopEnvironmentReport desktop;
    // Without a desktop port the default report is used, and computerResult skips whatever it
    // leaves unanswered.
    if (m_desktop) {
        auto probe = m_desktop->probe();
        desktop = co_await std::move(probe);
    }
    co_return computerResult(folder, desktop);
}

// Works only on the values handed in and awaits nothing. It first collects details on everything,
// then picks one verdict, so a folder error still lists the state of the desktop features.
DiagnosticResult DiagnosticsManager::computerResult(const DataFolderState& folder,
                                                    const DesktopEnvironmentReport& desktop) const
{
    const auto l10n = texts();
    const DiagnosticCheck check{QStringLiteral("permissions"), l10n->uiDiagPermissoesCelular(),
                                l10n->uiDiagPermissoesCelularDesc(), QStringLiteral("system"), std::nullopt};
    const QString path = QDir::toNativeSeparators(folder.path);
    // Unknown free space is not treated as low. The limit is strict: exactly 200 MiB free still
    // passes.
    const bool lowSpace = folder.freeBytes && *folder.freeBytes < kLowFreeSpaceBytes;

    QStringList details;
    // The same order as the verdicts below, so the folder line and the summary agree. Free space
    // is shown in whole MiB: 157286400 bytes gives 150.
    if (!folder.writable)
        details.append(l10n->uiDiagPastaDadosCorrija(path));
    else if (lowSpace)
        details.append(l10n->uiDiagPastaDadosEspacoLivre(path, *folder.freeBytes / (1024 * 1024)));
    else
        details.append(l10n->uiDiagPastaDadosGravavel(path));
    bool missing = false;
    // An unanswered feature adds no line and does not count as missing. Once one feature is
    // absent, missing stays true whatever the later ones answer.
    const auto piece = [&](const std::optional<bool>& answer, QString present, QString absent) {
        if (!answer)
            return;
        details.append(*answer ? std::move(present) : std::move(absent));
        missing = missing || !*answer;
    };
    piece(desktop.notifications, l10n->uiDiagNotificacoesDisponiveis(), l10n->uiDiagNotificacoesIndisponiveis());
    piece(desktop.keyring, l10n->uiDiagChaveiroDisponivel(), l10n->uiDiagChaveiroIndisponivel());
    piece(desktop.tray, l10n->uiDiagBandejaDisponivel(), l10n->uiDiagBandejaIndisponivel());
    // True only when none of the three was answered. One "present" and two unknowns therefore end
    // as ready.
    const bool sessionUnknown = !desktop.notifications && !desktop.keyring && !desktop.tray;

    // Nothing is saved without the folder: that blocks. A session without notifications, keyring or tray
    // works, with the fallbacks the details name.
    if (!folder.writable)
        return result(check, DiagnosticStatus::error, DiagnosticRelevance::blocking, l10n->uiDiagPastaDadosSemGravacao(),
                      joinDetails(details), std::nullopt, false);
    if (lowSpace)
        return result(check, DiagnosticStatus::warning, DiagnosticRelevance::actionable, l10n->uiDiagPastaDadosPoucoEspaco(),
                      joinDetails(details), std::nullopt, false);
    // Comes after both folder cases, so a missing feature shows up only in the details when the
    // folder has a problem.
    if (missing)
        return result(check, DiagnosticStatus::warning, DiagnosticRelevance::optional,
                      l10n->uiDiagRecursosComputadorIndisponiveis(), joinDetails(details), std::nullopt, false);
    // Cannot meet the case above, because a feature must have been answered to be missing. The
    // folder is usable at this point, yet the result is unknown, not ok, because nothing about the
    // session could be read.
    if (sessionUnknown) {
        details.append(l10n->uiDiagPermissoesDetalhe());
        return result(check, DiagnosticStatus::unknown, DiagnosticRelevance::optional, l10n->uiDiagVerificacaoManual(),
                      joinDetails(details), std::nullopt, false);
    }
    return result(check, DiagnosticStatus::ok, DiagnosticRelevance::info, l10n->uiDiagComputadorPronto(),
                  joinDetails(details), std::nullopt, false);
}

// The answer for an id runCheck does not know. It carries the id "unknown", not the one asked for,
// and offers no action.
DiagnosticResult DiagnosticsManager::unavailableResult() const
{
    const auto l10n = texts();
    const DiagnosticCheck check{QStringLiteral("unknown"), l10n->uiDiagVerificacaoIndisponivel(),
                                l10n->uiDiagItemNaoDisponivelVersao(), QString(), std::nullopt};
    return result(check, DiagnosticStatus::unknown, DiagnosticRelevance::info, l10n->uiDiagNaoFoiPossivelVerificarItem(),
                  l10n->uiDiagAtualizeAppMensagemContinuar(), std::nullopt, false);
}

} // namespace mesavo
