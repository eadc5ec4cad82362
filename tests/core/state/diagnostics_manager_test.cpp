/*
 * Checks the verdicts DiagnosticsManager reaches on the printer, the waiter network, the backup,
 * the linked account and the computer itself. The tests put made-up facts into fake ports and a
 * preference store on disk, run a check by its id, and compare status, relevance and localized
 * text with what they expect. Most of the branches are laid out as tables whose rows share one
 * fixture, so a loop has to set its inputs again on each pass. The clock is held at one moment,
 * which makes ages and printed dates exact. Separate tests inspect real temporary folders, the
 * order of a full run and the chosen language.
 */
#include "app_state_test_doubles.h"

#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "state/diagnostics_manager.h"
#include "state/store/preference_keys.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace mesavo {
namespace {

// The moment the clock is held at. Ages are counted back from here, so a backup from two hours ago
// is one made at 10:00 on 20 May 2026.
const LocalDateTime kCheckedAt = LocalDateTime::fromParts(2026, 5, 20, 12, 0);

// Member order matters: the store's path is built from dir, so dir has to be initialised first,
// and it is destroyed after the store. Expected texts are looked up through pt instead of being
// written out, so rewording a translation does not break the tests.
class DiagnosticsManagerTest : public ::testing::Test {
protected:
    test::TempDataDir dir;
    test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    ScopedManualClock clock{kCheckedAt};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    test::FakePorts fakes;
    std::unique_ptr<AppLocalizations> pt = lookupAppLocalizations(AppLocale{QStringLiteral("pt"), QStringLiteral("BR")});

    // Builds a new manager from the current fakes on each call. No desktop environment is passed,
    // so through this helper the permissions check knows nothing of the session and reports
    // unknown.
    DiagnosticsManager manager()
    {
        auto ports = fakes.ports();
        return DiagnosticsManager(store, ports.backup, ports.lanHost, ports.printLog, ports.hostPin);
    }
    // The manager is a temporary that lives until the end of the full expression. waitFor finishes
    // the check inside that expression, so the coroutine never outlives the object it runs on.
    DiagnosticResult run(const QString& id) { return QCoro::waitFor(manager().runCheck(id)); }

    // Shapes a print log record as the check reads it: the time as text under "data", the message
    // under "mensagem". The time stays raw text so that rows can pass padded or unparsable values.
    static QVariantMap entry(const QString& at, const QString& message = {})
    {
        return {{QStringLiteral("data"), at}, {QStringLiteral("mensagem"), message}};
    }
    // Turns an age into the epoch milliseconds the backup fake holds. An age of 60 minutes gives
    // 11:00 on the day of the check.
    static qint64 msAgo(std::chrono::minutes age) { return (kCheckedAt - age).toEpochMilliseconds(); }
};

// Walks the printer check from no queue at all, through the newer of the last failure and last
// success, to a queue that has never printed.
TEST_F(DiagnosticsManagerTest, PrinterBranches)
{
    struct Case {
        const char* name;
        std::optional<QString> printer; // the queue receipts go to; none: the system has none
        std::optional<QVariantMap> failure;
        std::optional<QVariantMap> success;
        bool logFails;
        DiagnosticStatus status;
        DiagnosticRelevance relevance;
        QString summary;
        // The whole details line, pieces joined with " | ", so an extra, missing or reordered
        // piece fails the row.
        QString details;
    };
    // No test here stores a receipt width, so 30 is what the check is expected to show when
    // nothing is set. Rows with a ready or untested printer end with this piece; failure rows do
    // not.
    const auto width = pt->uiDiagLarguraCupom(QStringLiteral("30"));
    // With a queue present, the newer record decides. A failure on 20 May 10:00 beats a success on
    // 19 May 09:00 and gives an error; a failure on 18 May loses to a success on 19 May 08:05 and
    // gives ok. Times are trimmed before parsing, and "ontem" does not parse, so that failure
    // loses too. A failure message is not quoted: having one that is not blank adds the piece
    // pointing to the printer section. Without a queue, even a logged failure stays ok and
    // optional.
    const Case cases[] = {
        {"no printer on the system, failures logged", std::nullopt, entry("2026-05-20T10:00:00", "sem papel"), std::nullopt, false,
         DiagnosticStatus::ok, DiagnosticRelevance::optional, pt->uiDiagNenhumaImpressoraSalva(), pt->uiDiagCadastreImpressora()},
        {"an empty queue name is none", QString(), std::nullopt, std::nullopt, false, DiagnosticStatus::ok, DiagnosticRelevance::optional,
         pt->uiDiagNenhumaImpressoraSalva(), pt->uiDiagCadastreImpressora()},
        {"failure after success, with message", QStringLiteral("recibos"), entry(" 2026-05-20T10:00:00 ", " sem papel "),
         entry("2026-05-19T09:00:00"), false, DiagnosticStatus::error, DiagnosticRelevance::blocking,
         pt->uiDiagUltimaImpressaoFalhou(),
         pt->uiDiagConfiraImpressoraLigada() + " | " + pt->uiDiagUltimaFalhaEm(QStringLiteral("20/05/2026 10:00")) + " | " +
             pt->uiDiagAbraSecaoImpressora()},
        {"failure without success, blank message", QStringLiteral("recibos"), entry("2026-05-20T10:00:00", "  "), std::nullopt,
         false, DiagnosticStatus::error, DiagnosticRelevance::blocking, pt->uiDiagUltimaImpressaoFalhou(),
         pt->uiDiagConfiraImpressoraLigada() + " | " + pt->uiDiagUltimaFalhaEm(QStringLiteral("20/05/2026 10:00"))},
        {"never printed", QStringLiteral("recibos"), std::nullopt, std::nullopt, false, DiagnosticStatus::warning,
         DiagnosticRelevance::actionable, pt->uiDiagImpressoraSemTeste(), pt->uiDiagEnvieTesteImpressora() + " | " + width},
        {"print log unreadable counts as nothing", QStringLiteral("recibos"), std::nullopt, std::nullopt, true,
         DiagnosticStatus::warning, DiagnosticRelevance::actionable, pt->uiDiagImpressoraSemTeste(),
         pt->uiDiagEnvieTesteImpressora() + " | " + width},
        {"success after failure", QStringLiteral("recibos"), entry("2026-05-18T10:00:00", "x"), entry("2026-05-19T08:05:00"),
         false, DiagnosticStatus::ok, DiagnosticRelevance::info, pt->uiDiagImpressoraPronta(),
         pt->uiDiagUltimoTesteConcluido(QStringLiteral("19/05/2026 08:05")) + " | " + width},
        {"a Bluetooth address alone is no printer", std::nullopt, std::nullopt, std::nullopt, false, DiagnosticStatus::ok,
         DiagnosticRelevance::optional, pt->uiDiagNenhumaImpressoraSalva(), pt->uiDiagCadastreImpressora()},
        {"unparsable failure time", QStringLiteral("recibos"), entry("ontem", "x"), entry("2026-05-19T08:05:00"), false,
         DiagnosticStatus::ok, DiagnosticRelevance::info, pt->uiDiagImpressoraPronta(),
         pt->uiDiagUltimoTesteConcluido(QStringLiteral("19/05/2026 08:05")) + " | " + width},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.printLog->printersFail = false;
        store.setString(prefkeys::printerAddr, QStringLiteral("AA:BB")); // read by nothing here
        // The rows share one set of fakes, so absent values are assigned as well. Otherwise the
        // failure from the first row would still be there when "never printed" runs.
        fakes.printLog->printer = c.printer;
        fakes.printLog->lastFailure = c.failure;
        fakes.printLog->lastSuccess = c.success;
        fakes.printLog->fail = c.logFails;
        const auto r = run(QStringLiteral("printer"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.relevance, c.relevance);
        EXPECT_EQ(r.summary, c.summary);
        EXPECT_EQ(r.details, c.details);
        EXPECT_EQ(r.check.title, QStringLiteral("Impressora"));
        EXPECT_EQ(r.actionLabel, pt->uiDiagTestarImpressora());
        // Holds even in the rows without a printer: this flag belongs to the kind of check, not to
        // its outcome. The waiter network and computer checks expect false.
        EXPECT_TRUE(r.operational);
    }
}

// Printers that cannot be listed are not "no printer": the print log still decides.
TEST_F(DiagnosticsManagerTest, PrinterListUnreadableStillReadsTheLog)
{
    // With the list failing, the log is the sole evidence left: a failure must still show as a
    // failed print, and a success as a ready printer.
    fakes.printLog->printersFail = true;
    fakes.printLog->lastFailure = entry("2026-05-20T10:00:00", "recusada");
    EXPECT_EQ(run(QStringLiteral("printer")).summary, pt->uiDiagUltimaImpressaoFalhou());
    // Both records carry 10:00, so the failure is cleared first. If it stayed, the result would
    // hang on how a tie between the two times is settled.
    fakes.printLog->lastFailure.reset();
    fakes.printLog->lastSuccess = entry("2026-05-20T10:00:00");
    EXPECT_EQ(run(QStringLiteral("printer")).summary, pt->uiDiagImpressoraPronta());
}

// Covers the order in which the facts about the host count: an error first, then whether it is up,
// then whether an idle host was meant to be in use.
TEST_F(DiagnosticsManagerTest, WaiterNetworkBranches)
{
    struct Case {
        const char* name;
        // Zero stands for no stored port; the loop then removes the key instead of writing 0.
        int port;
        bool pin;
        GarcomHostStatus status;
        std::optional<QString> error;
        QStringList logs;
        DiagnosticStatus expected;
        DiagnosticRelevance relevance;
        QString summary;
        QString details;
        bool ran = false; // the host ran earlier in this session
    };
    // Error text counts even while the host is stopped, but text of blanks does not. A stopped
    // host earns a warning if both port and PIN are set or if it ran earlier this session; a port
    // of 43210 without a PIN is still just optional. Log lines prove no use by themselves: the
    // fresh store has one and stays ok, while the row with ran set gets the warning. A host that
    // is starting counts as active.
    const Case cases[] = {
        {"error status with a log", 43210, true, GarcomHostStatus::error, std::nullopt, {"[10:00] x"},
         DiagnosticStatus::error, DiagnosticRelevance::blocking, pt->uiDiagRedeLocalFalha(),
         pt->uiDiagTenteReligarRede() + " | " + pt->uiDiagReinicieApp()},
        {"error text while stopped", 0, false, GarcomHostStatus::stopped, QStringLiteral("porta ocupada"), {},
         DiagnosticStatus::error, DiagnosticRelevance::blocking, pt->uiDiagRedeLocalFalha(), pt->uiDiagTenteReligarRede()},
        {"blank error text is none", 0, false, GarcomHostStatus::running, QStringLiteral("  "), {}, DiagnosticStatus::ok,
         DiagnosticRelevance::info, pt->uiDiagRedeLocalAtiva(), pt->uiDiagGarconsConectarWifi()},
        {"configured and off", 43210, true, GarcomHostStatus::stopped, std::nullopt, {}, DiagnosticStatus::warning,
         DiagnosticRelevance::actionable, pt->uiDiagAcessoConfiguradoRedeDesligada(), pt->uiDiagLigueRedeUsarGarcom()},
        {"port without PIN, never used", 43210, false, GarcomHostStatus::stopped, std::nullopt, {}, DiagnosticStatus::ok,
         DiagnosticRelevance::optional, pt->uiDiagRedeLocalDesligada(), pt->uiDiagAtiveSeUsarGarcom()},
        {"used this session, now off", 0, false, GarcomHostStatus::stopped, std::nullopt, {"[09:00] parado"},
         DiagnosticStatus::warning, DiagnosticRelevance::actionable, pt->uiDiagAcessoConfiguradoRedeDesligada(),
         pt->uiDiagLigueRedeUsarGarcom(), true},
        // A fresh store: the host logs the state being attached, and nothing was ever set up or started.
        {"fresh store, the attach logged", 0, false, GarcomHostStatus::stopped, std::nullopt,
         {"[08:00] AppState configurado"}, DiagnosticStatus::ok, DiagnosticRelevance::optional,
         pt->uiDiagRedeLocalDesligada(), pt->uiDiagAtiveSeUsarGarcom()},
        {"starting up, configured", 43210, true, GarcomHostStatus::starting, std::nullopt, {"[08:00] x"},
         DiagnosticStatus::ok, DiagnosticRelevance::info, pt->uiDiagRedeLocalAtiva(), pt->uiDiagGarconsConectarWifi()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store keeps its values between rows. The first row writes 43210, so the second,
        // which needs no port, has to delete the key.
        if (c.port)
            store.setInt(QStringLiteral("garcom_server_port"), c.port);
        else
            store.remove(QStringLiteral("garcom_server_port"));
        fakes.hostPin->configured = c.pin;
        fakes.host->hostStatus = c.status;
        fakes.host->error = c.error;
        fakes.host->logLines = c.logs;
        fakes.host->ran = c.ran;
        // Three ids lead to the same check, and the result carries waiter_network whichever was
        // asked for. Callers that match results by id must expect that one.
        for (const char* id : {"waiter_network", "waiter_host", "foreground_service"}) {
            const auto r = run(QString::fromLatin1(id));
            EXPECT_EQ(r.check.id, QStringLiteral("waiter_network"));
            EXPECT_EQ(r.status, c.expected);
            EXPECT_EQ(r.relevance, c.relevance);
            EXPECT_EQ(r.summary, c.summary);
            EXPECT_EQ(r.details, c.details);
            EXPECT_FALSE(r.operational);
        }
    }
}

// Covers the age limit for a backup and the rule for when a logged problem outweighs it.
TEST_F(DiagnosticsManagerTest, BackupBranches)
{
    using std::chrono::hours;
    using std::chrono::minutes;
    struct Case {
        const char* name;
        std::optional<qint64> backup;
        std::optional<QString> issue;
        std::optional<qint64> issueAt;
        std::optional<qint64> remote;
        DiagnosticStatus status;
        DiagnosticRelevance relevance;
        QString summary;
    };
    // Takes hours or minutes and brings both to the minutes msAgo wants. Hours convert without
    // loss, so the rows at the age limit stay exact.
    const auto at = [](auto age) { return std::optional<qint64>(msAgo(std::chrono::duration_cast<minutes>(age))); };
    // The limit is seven full days: 6 * 24 + 23 = 167 hours is still recent, and 168 hours, which
    // is 13 May 12:00, is already old. A problem counts if it is newer than the backup and its
    // message is not blank: a backup at 10:00 with a problem at 11:00 warns, and the reverse order
    // is ok. Having no backup is an error.
    const Case cases[] = {
        {"never", std::nullopt, std::nullopt, std::nullopt, std::nullopt, DiagnosticStatus::error,
         DiagnosticRelevance::blocking, pt->uiDiagNenhumBackupRegistrado()},
        {"6 days 23 hours is recent", at(hours(6 * 24 + 23)), std::nullopt, std::nullopt, std::nullopt,
         DiagnosticStatus::ok, DiagnosticRelevance::info, pt->uiDiagBackupRecente()},
        {"7 days is old", at(hours(7 * 24)), std::nullopt, std::nullopt, std::nullopt, DiagnosticStatus::warning,
         DiagnosticRelevance::actionable, pt->uiDiagBackupDesatualizado()},
        {"problem after the backup", at(hours(2)), QStringLiteral("sem rede"), at(hours(1)), std::nullopt,
         DiagnosticStatus::warning, DiagnosticRelevance::actionable, pt->uiDiagFalhaRecenteBackup()},
        {"problem before the backup", at(hours(1)), QStringLiteral("sem rede"), at(hours(2)), std::nullopt,
         DiagnosticStatus::ok, DiagnosticRelevance::info, pt->uiDiagBackupRecente()},
        {"blank problem message", at(hours(2)), QStringLiteral("   "), at(hours(1)), std::nullopt, DiagnosticStatus::ok,
         DiagnosticRelevance::info, pt->uiDiagBackupRecente()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.backup->lastBackupMs = c.backup;
        fakes.backup->issueMessage = c.issue;
        fakes.backup->issueAtMs = c.issueAt;
        // Empty in each row, so the verdicts here rest on the backup and the problem alone. The
        // details test below sets a remote check.
        fakes.backup->remoteCheckMs = c.remote;
        const auto r = run(QStringLiteral("last_backup"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.relevance, c.relevance);
        EXPECT_EQ(r.summary, c.summary);
        EXPECT_EQ(r.actionLabel, pt->uiDiagVerificarRemoto());
    }
}

TEST_F(DiagnosticsManagerTest, BackupDetailsNameTheDateAndTheRemoteCheck)
{
    const auto backup = LocalDateTime::fromParts(2026, 5, 19, 8, 30);
    fakes.backup->lastBackupMs = backup.toEpochMilliseconds();
    // One millisecond after the epoch, long before the backup itself. The remote check is still
    // reported as verified, so its presence matters here and not its age.
    fakes.backup->remoteCheckMs = 1;
    EXPECT_EQ(run(QStringLiteral("last_backup")).details,
              pt->uiDiagUltimoBackupEm(QStringLiteral("19/05/2026 08:30")) + " | " + pt->uiDiagBackupRemotoVerificado());

    // The remote check set above is still in place, yet its text must not appear: without a
    // backup, the details turn to making the first one.
    fakes.backup->lastBackupMs = std::nullopt;
    fakes.backup->issueMessage = QStringLiteral("sem rede");
    EXPECT_EQ(run(QStringLiteral("last_backup")).details,
              pt->uiDiagFacaBackupInicial() + " | " + pt->uiDiagSeBackupFalhar());
}

// An exception from the backup service leaves runAllChecks and ends the whole run, with no results
// for the other checks. The printer check differs: an unreadable print log there counts as an
// empty one.
TEST_F(DiagnosticsManagerTest, FailingBackupServiceFailsTheRun)
{
    fakes.backup->fail = true;
    EXPECT_THROW(test::waitOrThrow(manager().runAllChecks()), std::runtime_error);
}

// Checks with few outcomes, run one after another on the same fakes. The address is set again
// before the second account run, because the fake keeps the first.
TEST_F(DiagnosticsManagerTest, CloudAccountPermissionsAndUnknownChecks)
{
    // Padding is trimmed before the address is shown, and below an address of blanks alone counts
    // as no account. That is a warning but optional.
    fakes.backup->email = QStringLiteral(" ana@example.com ");
    auto linked = run(QStringLiteral("google_account"));
    EXPECT_EQ(linked.status, DiagnosticStatus::ok);
    EXPECT_EQ(linked.details, pt->uiDiagContaAtual(QStringLiteral("ana@example.com")));
    EXPECT_EQ(linked.actionLabel, pt->uiDiagVerAjustes());

    fakes.backup->email = QStringLiteral("  ");
    auto unlinked = run(QStringLiteral("google_account"));
    EXPECT_EQ(unlinked.status, DiagnosticStatus::warning);
    EXPECT_EQ(unlinked.relevance, DiagnosticRelevance::optional);
    EXPECT_EQ(unlinked.summary, pt->uiDiagNenhumaContaVinculada());
    EXPECT_EQ(unlinked.actionLabel, pt->uiVincularConta());

    // The manager from the fixture has no desktop environment to ask, so the result is unknown and
    // offers no action.
    auto permissions = run(QStringLiteral("permissions"));
    EXPECT_EQ(permissions.status, DiagnosticStatus::unknown);
    EXPECT_EQ(permissions.relevance, DiagnosticRelevance::optional);
    EXPECT_FALSE(permissions.actionLabel);

    // An id the manager does not know gives an ordinary result with the id "unknown" instead of an
    // exception, so a caller holding a stale id still has something to display.
    auto unknown = run(QStringLiteral("bluetooth"));
    EXPECT_EQ(unknown.check.id, QStringLiteral("unknown"));
    EXPECT_EQ(unknown.status, DiagnosticStatus::unknown);
    EXPECT_EQ(unknown.relevance, DiagnosticRelevance::info);
    EXPECT_EQ(unknown.summary, pt->uiDiagNaoFoiPossivelVerificarItem());
}

// Feeds computerResult directly with an invented folder state and session report, so a full disk
// or a missing keyring need not exist on the machine running the tests.
TEST_F(DiagnosticsManagerTest, ThisComputerBranches)
{
    const QString folder = QStringLiteral("/srv/mesavo");
    // The three answers are notifications, keyring and tray, in that order. An empty one means the
    // session could not tell, which differs from false.
    const auto report = [](std::optional<bool> notifications, std::optional<bool> keyring, std::optional<bool> tray) {
        return DesktopEnvironmentReport{notifications, keyring, tray};
    };
    // Kept as qint64 so the products below are computed in 64 bits: 5000 * mb is 5,242,880,000,
    // more than a 32-bit int holds.
    const qint64 mb = 1024 * 1024;
    struct Case {
        const char* name;
        DataFolderState folder;
        DesktopEnvironmentReport desktop;
        DiagnosticStatus status;
        DiagnosticRelevance relevance;
        QString summary;
        QStringList details;
    };
    // The folder comes first: one that takes no writes is an error even with every session service
    // missing as well, and 150 MB left is a warning to act on. Unknown free space is not treated
    // as low. A service known to be missing gives an optional warning. An unknown answer drops its
    // line from the details and does not spoil an ok verdict, but when all three are unknown the
    // verdict is unknown too and one general line replaces them.
    const Case cases[] = {
        {"all there", {folder, true, 5000 * mb}, report(true, true, true), DiagnosticStatus::ok, DiagnosticRelevance::info,
         pt->uiDiagComputadorPronto(),
         {pt->uiDiagPastaDadosGravavel(folder), pt->uiDiagNotificacoesDisponiveis(), pt->uiDiagChaveiroDisponivel(),
          pt->uiDiagBandejaDisponivel()}},
        {"no notification service, no tray", {folder, true, std::nullopt}, report(false, true, false),
         DiagnosticStatus::warning, DiagnosticRelevance::optional, pt->uiDiagRecursosComputadorIndisponiveis(),
         {pt->uiDiagPastaDadosGravavel(folder), pt->uiDiagNotificacoesIndisponiveis(), pt->uiDiagChaveiroDisponivel(),
          pt->uiDiagBandejaIndisponivel()}},
        {"folder takes no writes", {folder, false, 5000 * mb}, report(false, false, false), DiagnosticStatus::error,
         DiagnosticRelevance::blocking, pt->uiDiagPastaDadosSemGravacao(),
         {pt->uiDiagPastaDadosCorrija(folder), pt->uiDiagNotificacoesIndisponiveis(), pt->uiDiagChaveiroIndisponivel(),
          pt->uiDiagBandejaIndisponivel()}},
        {"150 MB left", {folder, true, 150 * mb}, report(true, true, true), DiagnosticStatus::warning,
         DiagnosticRelevance::actionable, pt->uiDiagPastaDadosPoucoEspaco(),
         {pt->uiDiagPastaDadosEspacoLivre(folder, 150), pt->uiDiagNotificacoesDisponiveis(), pt->uiDiagChaveiroDisponivel(),
          pt->uiDiagBandejaDisponivel()}},
        {"nothing known of the session", {folder, true, 5000 * mb}, report(std::nullopt, std::nullopt, std::nullopt),
         DiagnosticStatus::unknown, DiagnosticRelevance::optional, pt->uiDiagVerificacaoManual(),
         {pt->uiDiagPastaDadosGravavel(folder), pt->uiDiagPermissoesDetalhe()}},
        {"tray unknown, the rest there", {folder, true, 5000 * mb}, report(true, true, std::nullopt), DiagnosticStatus::ok,
         DiagnosticRelevance::info, pt->uiDiagComputadorPronto(),
         {pt->uiDiagPastaDadosGravavel(folder), pt->uiDiagNotificacoesDisponiveis(), pt->uiDiagChaveiroDisponivel()}},
    };
    // One manager serves all rows, because each row hands over its folder and session facts as
    // arguments.
    const auto m = manager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = m.computerResult(c.folder, c.desktop);
        EXPECT_EQ(r.check.id, QStringLiteral("permissions"));
        EXPECT_EQ(r.check.title, QStringLiteral("Este computador"));
        EXPECT_EQ(r.check.section, QStringLiteral("system"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.relevance, c.relevance);
        EXPECT_EQ(r.summary, c.summary);
        EXPECT_EQ(r.details, c.details.join(QStringLiteral(" | ")));
        EXPECT_FALSE(r.actionLabel);
        EXPECT_FALSE(r.operational);
    }
}

// The check looks at the store's own folder and asks the session once per run.
TEST_F(DiagnosticsManagerTest, ThisComputerReadsTheStoresFolderAndTheSession)
{
    // The test keeps its own share of the fake, so it can still read the probe count after the
    // manager has used it. The missing keyring, the second value, is what the warning is expected
    // to come from.
    auto desktop = std::make_shared<test::FakeDesktopEnvironment>();
    desktop->report = {true, false, true};
    auto ports = fakes.ports();
    DiagnosticsManager withSession(store, ports.backup, ports.lanHost, ports.printLog, ports.hostPin, desktop);
    const auto r = QCoro::waitFor(withSession.runCheck(QStringLiteral("permissions")));
    EXPECT_EQ(desktop->probes, 1);
    EXPECT_EQ(r.status, DiagnosticStatus::warning);
    // Compared by its start, since the folder's line comes first and the session lines follow. The
    // path is put into native separators because that is how the check shows it.
    EXPECT_TRUE(r.details.startsWith(pt->uiDiagPastaDadosGravavel(QDir::toNativeSeparators(dir.path())))) << r.details.toStdString();
    EXPECT_TRUE(r.details.contains(pt->uiDiagChaveiroIndisponivel()));
    // Nothing is left behind by the write check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("write-check")), QStringList());
}

// Works on real folders, without the fixture, since inspectDataFolder needs nothing but a path.
TEST(DataFolderInspection, AFileCanBeWrittenOnlyInAFolderThatIsThere)
{
    test::TempDataDir dir;
    const auto there = inspectDataFolder(dir.path());
    EXPECT_TRUE(there.writable);
    EXPECT_TRUE(there.freeBytes.has_value());
    // Finding out whether a file can be written must leave no file behind; hidden ones are listed
    // as well so that a leftover dot file would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    QFile file(dir.filePath(QStringLiteral("a-file")));
    // Fatal on failure: if this file were not created, its path would simply be missing, and the
    // loop would test the same situation twice.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Two ways of not being a folder: a path that is a file, and one whose parent is missing too.
    // Both must report not writable and still name the absolute path, which the message to the
    // user needs.
    for (const QString& path : {dir.filePath(QStringLiteral("a-file")), dir.filePath(QStringLiteral("gone/sub"))}) {
        const auto state = inspectDataFolder(path);
        EXPECT_FALSE(state.writable) << path.toStdString();
        EXPECT_EQ(state.path, QFileInfo(path).absoluteFilePath());
    }
}

// Callers get the results in this fixed order. The google_account check is not among them, though
// it can be run by its own id.
TEST_F(DiagnosticsManagerTest, RunAllGivesFourResultsInOrder)
{
    const auto results = QCoro::waitFor(manager().runAllChecks());
    QStringList ids;
    for (const auto& r : results)
        ids << r.check.id;
    EXPECT_EQ(ids, (QStringList{"printer", "waiter_network", "last_backup", "permissions"}));
}

TEST_F(DiagnosticsManagerTest, TextsFollowTheChosenLanguage)
{
    // Replaces the fixture's Portuguese for this test and is destroyed before the fixture's own
    // locale guard, so the two unwind in order. Just the second argument differs from the
    // fixture's, so that is the one the texts must follow.
    test::ScopedLocale english{QStringLiteral("pt_BR"), QStringLiteral("en")};
    const auto en = lookupAppLocalizations(AppLocale{QStringLiteral("en"), QString()});
    EXPECT_EQ(run(QStringLiteral("permissions")).summary, en->uiDiagVerificacaoManual());
}

} // namespace
} // namespace mesavo
