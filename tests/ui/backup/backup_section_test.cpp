/*
 * Works the backup section the way a user does: it finds widgets by object name, clicks them and
 * reads the snack bar, with a real BackupService behind the section and scripted file dialogs and
 * sharing. A press starts an operation that ends later, so a test first sets what the dialog will
 * answer, then presses, then turns the event loop until the outcome shows. Files, settings and the
 * documents folder live under a temporary directory. Two tests use the DesktopBackupRestore port
 * on the same service without a section, and Look saves pictures of both layouts.
 */
#include "../shell/shell_fixture.h"
#include "core/backup/backup_fixture.h"

#include "backup/backup_section.h"
#include "backup/desktop_backup_restore.h"
#include "cloud/secret_store.h"
#include "cloud/url_launcher.h"
#include "kit/desktop_theme.h"
#include "kit/snackbar.h"
#include "models/catalogue_access.h"
#include "models/clock.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

namespace bf = mesavo::test::backupfix;

// A desktop where no browser opens: an interactive sign-in ends at once.
class NoBrowser final : public cloud::UrlLauncher {
public:
    QCoro::Task<bool> launch(QString) override { co_return false; }
};

// Holds one service and at most one current section over the shell fixture's store and state. The
// section is not built here, so a test can put settings in the store before it calls open().
class BackupSectionTest : public ShellFixture {
protected:
    BackupSectionTest()
    {
        QCoro::waitFor(state.initialize());
        settle();
        // This setting is not a member of the fixture and would outlast it, so the destructor sets
        // it again; the path it names goes away with the temporary directory.
        setApplicationDocumentsFolder(dataDir.filePath(QStringLiteral("docs")));
        QDir().mkpath(dataDir.filePath(QStringLiteral("docs")));
        // The members are filled by position, so their order matters. The empty sixth one is the
        // drive client: with none, cloud actions report that the cloud is not configured.
        service = std::make_unique<backup::BackupService>(backup::BackupServiceDeps{
            &store, dialogs, share, {}, dataDir.filePath(QStringLiteral("docs")), QString(), {}, {}, {}});
        // The host sits on root, the sections' parent, so snack() can find it from whichever
        // section open() made last.
        SnackbarHost::install(&root);
        root.resize(900, 900);
    }
    ~BackupSectionTest() override
    {
        // The section goes first, while the service, store and state it uses still exist. Deleting
        // null does nothing, so a test that deletes the section itself must also set the pointer
        // to null.
        delete section;
        settle();
        setApplicationDocumentsFolder(QString());
    }

    // Builds a new section and makes it the current one. It does not remove an earlier one, so a
    // test that opens twice deletes the first section before the second call; otherwise both would
    // stay under root.
    BackupSection& open(bool desktop, int width = 900)
    {
        // The section gets a plain pointer to the service, so the service may be replaced only
        // after the section is gone.
        section = new BackupSection(scope, desktop, service.get(), &root);
        section->resize(width, 900);
        root.show();
        section->show();
        settle();
        return *section;
    }
    // Turns the event loop until the condition holds or the time is up, and returns the
    // condition's final value. The condition runs many times and once more at the end, so it must
    // bear being repeated.
    template <typename F>
    static bool waitUntil(F condition, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // processEvents() does not carry out deleteLater() requests made at this loop level.
            // Without this line, widgets replaced by a rebuild could still be found by name.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return condition();
    }
    QPushButton* button(const QString& name) const { return section->findChild<QPushButton*>(name); }
    // Checks that the button is enabled because click() on a disabled button does nothing, and the
    // test would then fail later for an unclear reason. A failed ASSERT here leaves press(), not
    // the test that called it.
    void press(const QString& name)
    {
        auto* b = button(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    }
    SnackbarHost* snack() const { return SnackbarHost::find(section); }
    // Waits for the exact text while the snack is visible. A snack still showing the same text
    // from an earlier step would pass at once, so such tests hide it first.
    bool snackSays(const QString& text) { return waitUntil([&] { return snack()->isShowing() && snack()->message() == text; }); }
    QDialog* dialogNamed(const QString& name)
    {
        QDialog* found = nullptr;
        // The dialog opens some time after the click, so this waits until it exists and is
        // visible. The result is null when no dialog of that name turned up in time.
        waitUntil([&] { return (found = section->findChild<QDialog*>(name)) != nullptr && found->isVisible(); });
        return found;
    }

    // Shared with the service, so a test can change the answers after the service is built. An
    // answer left unset counts as the user cancelling.
    std::shared_ptr<bf::ScriptedDialogs> dialogs = std::make_shared<bf::ScriptedDialogs>();
    std::shared_ptr<bf::CapturingShare> share = std::make_shared<bf::CapturingShare>();
    std::unique_ptr<backup::BackupService> service;
    QWidget root;
    // Owned by root as its parent, and often deleted earlier by hand.
    BackupSection* section = nullptr;
};

TEST_F(BackupSectionTest, DatesShowDayMonthHourAndMinute)
{
    // The day comes first, parts below ten are padded with a zero, and the year is left out: 9
    // January 2031, 8:05 gives "09/01 08:05".
    EXPECT_EQ(BackupSection::formatDate(LocalDateTime::fromParts(2031, 1, 9, 8, 5)), QStringLiteral("09/01 08:05"));
}

TEST_F(BackupSectionTest, ListLayoutWithoutAccountShowsTheLinkFormAndLinkingFailsOrange)
{
    open(false);
    EXPECT_NE(section->findChild<QWidget*>(QStringLiteral("backup-hero")), nullptr);
    // With no account the label that would give the last backup asks to link one instead, and the
    // create button is not built at all, not just disabled.
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("backup-drive-last-text"))->text(), l10n->uiVincularConta());
    EXPECT_NE(button(QStringLiteral("backup-drive-link")), nullptr);
    EXPECT_EQ(button(QStringLiteral("backup-drive-create")), nullptr);
    press(QStringLiteral("backup-drive-link"));
    ASSERT_TRUE(waitUntil([&] { return snack()->isShowing(); }));
    // A link attempt that cannot succeed is told in orange, apart from the red of a failed backup,
    // and the section must be free for use again afterwards.
    EXPECT_EQ(snack()->tone(), SnackbarTone::orange);
    EXPECT_FALSE(section->isBusy());
}

TEST_F(BackupSectionTest, LinkedAccountWithoutBackupDisablesTheDriveRestore)
{
    // The stored address alone makes the section treat the account as linked; no sign-in takes
    // place. It is set before open() so that the section is built with it.
    store.setString(QStringLiteral("gdrive_confirmed_email_v1"), QStringLiteral("loja@exemplo.com"));
    open(false);
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("backup-drive-last-text"))->text(), l10n->uiNuncaFoiRealizadoBackup());
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("backup-drive-email-text"))->text(), QStringLiteral("loja@exemplo.com"));
    EXPECT_FALSE(button(QStringLiteral("backup-drive-restore"))->isEnabled());
    // This installation has no drive client: it says so, with no error banner and nothing to sign in to again.
    press(QStringLiteral("backup-drive-create"));
    ASSERT_TRUE(snackSays(l10n->backupCloudNotConfigured()));
    EXPECT_FALSE(section->isBusy());
    EXPECT_EQ(section->findChild<QWidget*>(QStringLiteral("backup-error")), nullptr);
    EXPECT_EQ(button(QStringLiteral("backup-drive-relogin")), nullptr);
    // The missing client is not recorded as an issue in the store either, unlike a backup that was
    // tried and failed.
    EXPECT_FALSE(store.contains(QStringLiteral("backup_last_issue_message_v1")));

    // With a client whose sign-in cannot happen (no browser opens), the cloud copy fails: the error banner
    // and the re-login button appear.
    delete section;
    // The order matters: the section is deleted before the service it points to is replaced, and
    // the pointer is cleared so that the destructor does not delete it again.
    section = nullptr;
    settle();
    // Now the client place is filled, with a secret store in memory and a launcher that opens
    // nothing, so the backup gets as far as the sign-in and fails there.
    service = std::make_unique<backup::BackupService>(backup::BackupServiceDeps{
        &store, dialogs, share, {}, dataDir.filePath(QStringLiteral("docs")), QStringLiteral("test-client"), {},
        std::make_shared<cloud::MemorySecretStore>(), std::make_shared<NoBrowser>()});
    open(false);
    press(QStringLiteral("backup-drive-create"));
    // Waits for the end of the operation as well as for the button, so that the message read next
    // is the final one.
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("backup-drive-relogin")) != nullptr && !section->isBusy(); }));
    // Said in the catalogue's words; the service's own text stays in the log.
    EXPECT_EQ(snack()->message(), l10n->backupFailed() + QStringLiteral(". ") + l10n->backupSignInFailed());
    auto* close = section->findChild<QToolButton*>(QStringLiteral("backup-error-close"));
    ASSERT_NE(close, nullptr);
    // Closing the banner must take the re-login button with it, since both belong to the same
    // failure.
    close->click();
    settle();
    EXPECT_EQ(section->findChild<QWidget*>(QStringLiteral("backup-error")), nullptr);
    EXPECT_EQ(button(QStringLiteral("backup-drive-relogin")), nullptr);
}

TEST_F(BackupSectionTest, SaveCancelledThenSavedThenFailed)
{
    // Stops the clock at 5 March 2026, 14:07, so the label further down can be compared with
    // "05/03 14:07".
    mesavo::ScopedManualClock clock(LocalDateTime::fromParts(2026, 3, 5, 14, 7));
    store.setString(QStringLiteral("gdrive_confirmed_email_v1"), QStringLiteral("a@b.c"));
    open(false);
    press(QStringLiteral("backup-save"));
    // No save path is set yet, so the dialog answers as cancelled. That is reported, but it must
    // not count as a backup, as the unchanged label shows.
    EXPECT_TRUE(snackSays(QString::fromUtf8("Operação cancelada.")));
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("backup-drive-last-text"))->text(), l10n->uiNuncaFoiRealizadoBackup());

    dialogs->save = dataDir.filePath(QStringLiteral("b.zip"));
    press(QStringLiteral("backup-save"));
    ASSERT_TRUE(snackSays(l10n->uiBackupCompletoSalvo(*dialogs->save))) << snack()->message().toStdString();
    EXPECT_EQ(snack()->tone(), SnackbarTone::green);
    // A copy saved to a file also counts as the last backup, although the label stands on the
    // drive card.
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("backup-drive-last-text"))->text(),
              l10n->uiUltimoBackupComData(QStringLiteral("05/03 14:07")));

    // The folder does not exist, so the dialog is answered but writing fails. The message puts the
    // reason inside the general sentence about a failed backup.
    dialogs->save = dataDir.filePath(QStringLiteral("missing/folder/b.zip"));
    press(QStringLiteral("backup-save"));
    ASSERT_TRUE(waitUntil([&] { return snack()->tone() == SnackbarTone::red; }));
    EXPECT_EQ(snack()->message(), l10n->uiErroCriarBackup(l10n->backupSaveFailedText()));
    EXPECT_FALSE(section->isBusy());
}

TEST_F(BackupSectionTest, ButtonsAreDisabledWhileAnOperationRuns)
{
    open(false);
    // The delayed answer keeps the operation open after press() returns, which gives the checks
    // below time to see the busy state. With no save path set, it then ends as cancelled.
    dialogs->delayMs = 300;
    press(QStringLiteral("backup-save"));
    // The save dialog is open: every button is off until it answers.
    EXPECT_TRUE(section->isBusy());
    // The button that was pressed also changes its text, so the user sees which operation is
    // running.
    EXPECT_EQ(button(QStringLiteral("backup-save"))->text(), l10n->backupSavingInProgress());
    for (const char* name : {"backup-save", "backup-restore-file", "backup-share", "backup-logs", "backup-drive-link"})
        EXPECT_FALSE(button(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(snackSays(QString::fromUtf8("Operação cancelada.")));
    EXPECT_TRUE(button(QStringLiteral("backup-save"))->isEnabled());
}

TEST_F(BackupSectionTest, ShareShowsGreenWhenHandedOver)
{
    open(false);
    share->saveDir = dataDir.path();
    press(QStringLiteral("backup-share"));
    EXPECT_TRUE(snackSays(l10n->uiBackupEnviadoCompartilhamento()));
    EXPECT_EQ(snack()->tone(), SnackbarTone::green);
}

TEST_F(BackupSectionTest, RestoreFromFileAsksWithTheCountsAndRestores)
{
    open(false);
    press(QStringLiteral("backup-restore-file"));
    EXPECT_TRUE(snackSays(QString::fromUtf8("Operação cancelada.")));

    const QString path = dataDir.filePath(QStringLiteral("p.json"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // A plain JSON file without a creation date, which is why the question shows "Criado em: -".
    // The one catalogue entry gives "Produtos: 1".
    file.write(R"({"catalog":[{"id":"x","name":"X"}],"orders":[],"categories":[]})");
    file.close();
    dialogs->open = path;
    press(QStringLiteral("backup-restore-file"));
    QDialog* confirm = dialogNamed(QStringLiteral("confirm-dialog"));
    ASSERT_NE(confirm, nullptr);
    const QString body = confirm->findChild<QLabel*>(QStringLiteral("confirm-dialog-body"))->text();
    EXPECT_TRUE(body.contains(QStringLiteral("Criado em: -")));
    EXPECT_TRUE(body.contains(QStringLiteral("Produtos: 1")));
    // The restore waits for this answer; the click lets the operation that opened the dialog go
    // on.
    confirm->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    ASSERT_TRUE(snackSays(l10n->uiBackupRestauradoSucesso()));
    // The running state must hold the restored product, not just the files or the store behind it.
    EXPECT_EQ(state.products().size(), 1);
    EXPECT_NE(section->findChild<QWidget*>(QStringLiteral("backup-drive-restored")), nullptr);
}

// A bad file or a backup that cannot be right is told in the catalogue's words: no codes, no decoder text.
TEST_F(BackupSectionTest, BadBackupsAreToldInPeoplesWords)
{
    // A backup can be refused at two points: when the file is picked, or after the user has
    // confirmed. pickText decides which path a case takes, and restoreText is used only when
    // pickText is empty.
    struct Case {
        const char* name;
        QByteArray content;
        QString pickText;    // the snack of a refused pick, or empty when the pick goes through
        QString restoreText; // the snack after confirming
    };
    // A section of the wrong type, such as text for orders, is refused at the pick. A list passes
    // the pick, and its entries are judged at the restore: three unreadable customers out of three
    // refuse the backup, while one bad entry beside a good product restores the product and
    // reports 1 skipped. The damaged zip has the right first four bytes and then no archive.
    const QList<Case> cases{
        {"empty file", QByteArray(), l10n->uiErroSelecionarBackup(l10n->backupFileNotValid()), {}},
        {"not json", QByteArray("not a backup"), l10n->uiErroSelecionarBackup(l10n->backupFileNotValid()), {}},
        {"json array", QByteArray("[1,2]"), l10n->uiErroSelecionarBackup(l10n->backupFileNotValid()), {}},
        {"damaged zip", QByteArray("PK\x03\x04garbage", 11), l10n->uiErroSelecionarBackup(l10n->backupFileNotValid()), {}},
        {"wrong types", QByteArray(R"({"orders":"muitos","catalog":5,"categories":[{"id":7,"name":null}]})"),
         l10n->uiErroSelecionarBackup(l10n->backupContentRefused()), {}},
        {"no record reads", QByteArray(R"({"customers":[1,2,3]})"), {}, l10n->backupRestoreError(l10n->backupContentRefused())},
        {"a record skipped", QByteArray(R"({"catalog":[{"id":"x","name":"X"},5]})"), {}, l10n->backupRestoredWithSkipped(1)},
    };
    open(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dataDir.filePath(QStringLiteral("case.json"));
        QFile file(path);
        // The cases share one path, so the earlier content has to be cut off before the new is
        // written.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        dialogs->open = path;
        // The snack of the previous case may show before its operation has fully ended, and
        // press() demands an enabled button.
        ASSERT_TRUE(waitUntil([&] { return !section->isBusy(); }));
        press(QStringLiteral("backup-restore-file"));
        if (!c.pickText.isEmpty()) {
            EXPECT_TRUE(snackSays(c.pickText)) << snack()->message().toStdString();
        } else {
            QDialog* confirm = dialogNamed(QStringLiteral("confirm-dialog"));
            ASSERT_NE(confirm, nullptr);
            confirm->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
            EXPECT_TRUE(snackSays(c.restoreText)) << snack()->message().toStdString();
        }
        const QString shown = snack()->message();
        // Names of the exception class, the JSON library's errors and its error kinds must not
        // reach the user in any of the cases.
        EXPECT_FALSE(shown.contains(QStringLiteral("BackupException")));
        EXPECT_FALSE(shown.contains(QStringLiteral("json.exception")));
        EXPECT_FALSE(shown.contains(QStringLiteral("invalid_format")));
        // Several cases in a row expect the same sentence. Without hiding the snack, the next case
        // would pass on the message left by this one.
        snack()->hideCurrent();
        settle();
    }
    // The detail stays in the log.
    EXPECT_TRUE(service->getRecentLogs().join('\n').contains(QStringLiteral("Erro ao selecionar backup para restauracao")));
}

TEST_F(BackupSectionTest, FirstRunPortTellsABadFileInPeoplesWords)
{
    // The port uses the service directly, with no section around it, so failures come out as
    // exceptions and not as snacks.
    DesktopBackupRestore port(*service);
    const QString path = dataDir.filePath(QStringLiteral("empty.json"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.close();
    dialogs->open = path;
    try {
        mesavo::test::waitOrThrow(port.pick(nullptr));
        // Reached only if the pick accepted the empty file.
        FAIL();
    } catch (const std::exception& e) {
        // The exception's own text is already the sentence for the user, in UTF-8, so the caller
        // can show it as it is.
        EXPECT_EQ(QString::fromUtf8(e.what()), catalogue::interfaceLanguage()->backupFileNotValid());
    }
}

TEST_F(BackupSectionTest, LogDialogShowsTheEmptyTextWithALineBreakAndClears)
{
    open(false);
    // Clearing writes a line that says the logs were cleared. The log is therefore not empty here,
    // and the dialog shows the text field and not the empty notice.
    service->clearLogs();
    press(QStringLiteral("backup-logs"));
    QDialog* dialog = dialogNamed(QStringLiteral("backup-logs-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("backup-logs-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8("Logs de diagnóstico limpos")));
    dialog->findChild<QToolButton*>(QStringLiteral("backup-logs-clear"))->click();
    EXPECT_TRUE(snackSays(l10n->uiLogsLimposSucesso()));
    settle();
    // Clearing from inside the dialog also closes it.
    EXPECT_EQ(section->findChild<QDialog*>(QStringLiteral("backup-logs-dialog")), nullptr);

    // The empty notice needs a service that has logged nothing, so a second one is made over the
    // same store.
    backup::BackupService fresh(backup::BackupServiceDeps{&store, {}, {}, {}, dataDir.path(), QString(), {}, {}, {}});
    auto* other = new BackupSection(scope, false, &fresh, &root);
    other->showDiagnosticLogs();
    auto* empty = other->findChild<QLabel*>(QStringLiteral("backup-logs-empty"));
    ASSERT_NE(empty, nullptr);
    // The notice must hold a real line break, not a backslash followed by the letter n.
    EXPECT_TRUE(empty->text().contains(QLatin1Char('\n')));
    EXPECT_FALSE(empty->text().contains(QLatin1Char('\\')));
    // This section is a child of root, which outlives the test body, but it points to fresh, which
    // ends here. It must go first.
    delete other;
}

TEST_F(BackupSectionTest, DesktopFolderCardChoosesAndBacksUp)
{
    open(true);
    // The desktop layout leaves out the hero and shows a card for a synced folder, whose backup
    // button stays off until a folder is chosen.
    EXPECT_EQ(section->findChild<QWidget*>(QStringLiteral("backup-hero")), nullptr);
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("backup-onedrive-path"))->text(),
              l10n->desktopOneDriveFolderNotSelected());
    EXPECT_EQ(button(QStringLiteral("backup-onedrive-choose"))->text(), l10n->desktopOneDriveChooseFolder());
    EXPECT_FALSE(button(QStringLiteral("backup-onedrive-now"))->isEnabled());

    press(QStringLiteral("backup-onedrive-choose")); // cancelled: silent
    settle();
    EXPECT_FALSE(snack()->isShowing());

    const QString folder = dataDir.filePath(QStringLiteral("synced"));
    QDir().mkpath(folder);
    dialogs->folder = folder;
    press(QStringLiteral("backup-onedrive-choose"));
    // Choosing a folder updates the path and turns the button's text from choose to change without
    // a new section.
    ASSERT_TRUE(snackSays(l10n->desktopOneDriveFolderSelected()));
    EXPECT_EQ(section->findChild<QLabel*>(QStringLiteral("backup-onedrive-path"))->text(), folder);
    EXPECT_EQ(button(QStringLiteral("backup-onedrive-choose"))->text(), l10n->desktopOneDriveChangeFolder());
    press(QStringLiteral("backup-onedrive-now"));
    ASSERT_TRUE(waitUntil([&] { return snack()->tone() == SnackbarTone::green; }));
    EXPECT_TRUE(snack()->message().contains(folder + QStringLiteral("/mesavo_backup_")));

    // The folder disappears after it was chosen. The choice is still kept, so the button can be
    // pressed, but the backup must fail with its own message and not quietly make the folder
    // again.
    QDir(folder).removeRecursively();
    press(QStringLiteral("backup-onedrive-now"));
    ASSERT_TRUE(waitUntil([&] { return snack()->tone() == SnackbarTone::red; }));
    EXPECT_EQ(snack()->message(), l10n->backupSyncedFolderUnavailable());
}

TEST_F(BackupSectionTest, DesktopPanelsStandSideBySideFrom860)
{
    open(true);
    auto* panels = section->findChild<QWidget*>(QStringLiteral("backup-desktop-panels"));
    ASSERT_NE(panels, nullptr);
    // One width on each side of the limit. At 859 the section is 907 wide and the panels stand one
    // above the other; at 860 it is 908 and they stand side by side.
    for (int width : {859, 860}) {
        section->resize(width + 48, 900); // the page's margins are 24 on each side
        settle();
        auto* local = section->findChild<QWidget*>(QStringLiteral("backup-local"));
        auto* oneDrive = section->findChild<QWidget*>(QStringLiteral("backup-onedrive"));
        const bool side = panels->property("sideBySide").toBool();
        EXPECT_EQ(side, width >= 860) << width;
        // The property says what the section decided, and the geometry shows that the panels
        // really moved that way.
        if (side)
            EXPECT_LT(local->geometry().right(), oneDrive->geometry().left());
        else
            EXPECT_LT(local->geometry().bottom(), oneDrive->geometry().top());
    }
}

TEST_F(BackupSectionTest, DriveButtonsFlowFrom350)
{
    // Without a linked account the card offers linking, so the address is stored before the
    // section opens.
    store.setString(QStringLiteral("gdrive_confirmed_email_v1"), QStringLiteral("a@b.c"));
    open(false);
    auto* card = section->findChild<QWidget*>(QStringLiteral("backup-drive"));
    auto* buttons = section->findChild<QWidget*>(QStringLiteral("backup-drive-buttons"));
    ASSERT_TRUE(card && buttons);
    // What the section's and the list card's margins and borders take, measured once.
    const int chrome = section->width() - card->width();
    for (int width : {349, 350}) {
        section->resize(width + chrome, 900);
        settle();
        // Makes sure the space measured at the first size still holds after the resize. If it did
        // not, the check below would test some other width than 349 or 350.
        ASSERT_EQ(card->width(), width);
        EXPECT_EQ(buttons->property("wide").toBool(), width >= 350) << width;
    }
}

// Grabs both layouts at the breakpoints when MESAVO_BACKUP_LOOK names a folder. Skipped otherwise.
TEST_F(BackupSectionTest, Look)
{
    const QString out = qEnvironmentVariable("MESAVO_BACKUP_LOOK");
    if (out.isEmpty())
        GTEST_SKIP();
    // Styled as the program is, and put back after, so later tests of this process see the plain style.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The theme sets a style sheet, font and palette, which need a widget application and not just
    // a core one.
    ASSERT_TRUE(app);
    const QFont savedFont = QApplication::font();
    const QPalette savedPalette = QApplication::palette();
    applyDesktopTheme(*app);
    const auto restoreStyle = qScopeGuard([&] {
        app->setStyleSheet(QString());
        QApplication::setFont(savedFont);
        QApplication::setPalette(savedPalette);
    });
    store.setString(QStringLiteral("gdrive_confirmed_email_v1"), QStringLiteral("loja@exemplo.com"));
    for (int width : {859, 860}) {
        // The 48 makes up for the page's margins, so the panels themselves are 859 and 860 wide,
        // the two sides of the breakpoint.
        open(true, width + 48);
        root.resize(width + 48, 900);
        settle();
        section->grab().save(out + QStringLiteral("/desktop_%1.png").arg(width));
        delete section;
        section = nullptr;
    }
    for (int width : {349, 350}) {
        open(false, width + 66); // the section's and the list card's margins and the card's 1 px border
        root.resize(width + 64, 1100);
        settle();
        section->grab().save(out + QStringLiteral("/list_%1.png").arg(width));
        delete section;
        section = nullptr;
    }
}

TEST_F(BackupSectionTest, FirstRunPortPicksAndRestores)
{
    DesktopBackupRestore port(*service);
    const QString path = dataDir.filePath(QStringLiteral("p.json"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"catalog":[{"id":"x","name":"X"},{"id":"y","name":"Y"}],"orders":[]})");
    file.close();
    dialogs->open = path;
    auto picked = mesavo::test::waitOrThrow(port.pick(nullptr));
    ASSERT_TRUE(picked);
    // The count is known from the pick alone, before anything is restored, so it can be shown when
    // asking the user.
    EXPECT_EQ(picked->products, 2);
    // Restoring takes the result of the pick, so the two calls have to come in this order;
    // afterwards both products are in the running state.
    mesavo::test::waitOrThrow(port.restore(state, *picked));
    EXPECT_EQ(state.products().size(), 2);
}

} // namespace
} // namespace mesavo::ui::test
