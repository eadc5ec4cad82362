// Walks the screens the shell's walk does not reach, in one interface language each: the waiter mode against
// a loopback host (its sidebar, the connection form, an order's ticket and its printing, the create-order
// sheet, the customer search, the additions sheet, a line edit once the host is gone, a print failure
// notice), the update dialog in each of its states, the first start's setup wizard and the backup section
// with a backup listed. Every text shown that belongs to another
// language is an offence; the store's own names are data and are taken out before looking.

#include "foreign_text_finder.h"
#include "shown_texts.h"

#include "../setup/setup_test_support.h"
#include "../waiter/waiter_terminal_ui_fixture.h"
#include "core/backup/backup_fixture.h"
#include "core/printing/fake_printing.h"

#include "backup/backup_section.h"
#include "backup/backup_status_store.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "printing/database_service.h"
#include "setup/setup_wizard_screen.h"
#include "shell/desktop_print_failures.h"
#include "shell/updates/desktop_update_dialog.h"
#include "state/store/app_folders.h"
#include "support/throwaway_ca.h"
#include "support/updates/fake_update_server.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/desktop_update_installer.h"
#include "waiter/garcom_ticket_additions_edit_sheet.h"
#include "waiter/waiter_customer_search_modal.h"

#include <QCoroTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace mesavo::ui::test {
namespace {

using namespace std::chrono_literals;

// Puts real widgets into scripted states and hands what they show to a Walk, which takes out the
// store's names and collects the foreign words left over. Three parameterised fixtures, for the
// waiter mode, the update dialog, and the wizard with the backup section, run once per entry of
// this list. Within a test the order matters: make the Walk, register data names before the first
// look, bring a state up, let events settle, look, then close it so the next look does not read it
// again. Offences pile up instead of stopping the run, so one report at the end covers the whole
// walk.
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("pt")};

// What one language's walk found: place -> text [where] -> the foreign words.
class Walk {
public:
    explicit Walk(const QString& language) : m_finder(language), m_language(language) {}

    // Names of the store's own data (products, categories, people): shown as they are, never looked at.
    void addData(const QStringList& names)
    {
        // Blank names are dropped because replacing an empty string would push a space between all
        // letters of a text and break up its words. Calls add up: the whole list is sorted again
        // after each one.
        for (const QString& name : names)
            if (!name.trimmed().isEmpty())
                m_data.append(name);
        // Longest first, so a name that holds another is taken out whole.
        std::sort(m_data.begin(), m_data.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }

    // What the roots and every window open over them show now.
    void look(const QString& place, const QList<QWidget*>& roots)
    {
        QList<QWidget*> windows = roots;
        // Dialogs and menus are windows of their own even when they have a parent, so searching
        // the roots alone would miss them. The contains check keeps a root that is itself a
        // top-level window from being read twice.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !windows.contains(w))
                windows.append(w);
        // One look counts once, however many windows it reads. The tests check the total at the
        // end, so a walk that skipped its screens cannot pass just because it found nothing.
        ++m_places;
        for (QWidget* window : std::as_const(windows)) {
            // Roots are taken as given, so a hidden one is left out here; the place still counts.
            if (!window->isVisible())
                continue;
            for (const ShownText& shown : shownTexts(window)) {
                QString text = shown.text;
                // A space goes in rather than nothing, so the words on both sides do not join into
                // a new one. With "Rita" registered, "Rita: 2" is checked as " : 2". The match is
                // exact in case and also hits inside longer words, so a short data name can hide
                // part of a real text.
                for (const QString& name : std::as_const(m_data))
                    text.replace(name, QStringLiteral(" "));
                // Both forms are passed on: the text as shown and the text with the names taken
                // out.
                m_offences.check(m_finder, place, shown.text, shown.where, text);
            }
        }
    }

    int places() const { return m_places; }
    std::string report() const { return m_offences.report(); }
    bool clean() const { return m_offences.clean(); }
    const QString& language() const { return m_language; }

private:
    ForeignTextFinder m_finder;
    QString m_language;
    QStringList m_data;
    ForeignTextLog m_offences;
    int m_places = 0;
};

// processEvents leaves objects released with deleteLater alive when no event loop runs around it,
// so their DeferredDelete events are sent by hand. Several rounds are needed because handling one
// event can post the next. This does not wait for timers or network answers; waitUntil is for
// those.
void settleEvents(int rounds = 4)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the event loop until the condition holds and returns false when the scaled time is up.
// Callers that need the state assert the result; those that ignore it only give the screen time
// and go on either way.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, mesavo::test::scaled(ms));
}

// Closes what is open over the screens (dialogs, sheets, menus).
void closeOpenWindows(const QList<QWidget*>& keep)
{
    // Closing one window can bring up another, so the search is repeated until a round closes
    // nothing. The limit of four keeps a window that will not close from looping forever.
    for (int round = 0; round < 4; ++round) {
        bool closed = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || keep.contains(w))
                continue;
            // A dialog is rejected rather than hidden, so that code waiting for its result gets an
            // answer and can finish. Menus and other plain windows have no result and are just
            // hidden.
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->hide();
            closed = true;
        }
        // A dialog embedded in a root is not a top-level window and escapes the loop above.
        // Dialogs already closed there are found again here, which is why visibility is checked.
        for (QWidget* root : keep)
            for (auto* dialog : root->findChildren<QDialog*>())
                if (dialog->isVisible()) {
                    dialog->reject();
                    closed = true;
                }
        // Lets the rejected dialogs finish and be deleted before the next round lists the windows.
        settleEvents();
        if (!closed)
            return;
    }
}

// The screens' catalogue and the state's language, as a switch to that language leaves them.
struct LanguageScope {
    template <typename Window>
    LanguageScope(AppState& state, PreferenceStore& store, DesktopServices services, Window& window, const QString& language)
        : l10n(lookupAppLocalizations(AppLocale::fromName(language))),
          scope(DesktopScope{state, store, *l10n, std::move(services), window, [](const QString&) {}})
    {
        // Waited for here, so the state already holds the language when the test builds its first
        // screen.
        QCoro::waitFor(state.setAppLocaleCode(language));
    }
    // Has to stay declared above scope: members are initialised in declaration order, and scope is
    // built from *l10n.
    std::unique_ptr<AppLocalizations> l10n;
    DesktopScope scope;
};

// --- the waiter mode ---

class WaiterWalk : public WaiterTerminalUiFixture, public ::testing::WithParamInterface<QString> {
protected:
    // Looks under the host first, then in all top-level windows, since a sheet may open as a
    // window of its own. Hidden buttons of the same name are passed over; the result is null if
    // none is visible.
    QAbstractButton* visibleButton(const QString& name) const
    {
        QList<QWidget*> roots{const_cast<QWidget*>(static_cast<const QWidget*>(&host))};
        roots.append(QApplication::topLevelWidgets());
        for (auto* root : roots)
            for (auto* b : root->findChildren<QAbstractButton*>(name))
                if (b->isVisible())
                    return b;
        return nullptr;
    }
    void pressVisible(const QString& name)
    {
        // The button may appear only after an answer from the other side, hence the wait. A failed
        // ASSERT leaves just this helper: the failure is recorded, but the calling test runs on.
        ASSERT_TRUE(waitUntil([&] { return visibleButton(name) != nullptr; }, 2000)) << name.toStdString();
        visibleButton(name)->click();
        settleEvents();
    }
    void typeInto(DesktopWaiterShell* shell, const char* name, const QString& text)
    {
        auto* field = shell->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        // setText replaces the whole content, so each step starts from a known value. It emits
        // textChanged but not textEdited, unlike real typing.
        field->setText(text);
    }
};

TEST_P(WaiterWalk, TheWaiterModeShowsOnlyTheChosenLanguage)
{
    const QString language = GetParam();
    Walk walk(language);
    LanguageScope chosen(state, store, fakes.services(), window, language);
    // The waiter's name typed below, and the name and address of the customer used in the search
    // and in the print failure. They must be registered before the first look, which can only take
    // out names it already knows.
    QStringList data{QStringLiteral("Rita"), QStringLiteral("Zorvik Ulm"), QStringLiteral("Qap 12")};
    for (const auto& p : hostState().products())
        data << p.name;
    for (const auto& c : hostState().categories())
        data << c.name;
    // The host's production sectors come with its print plan: its names, as it keeps them.
    for (const auto& sector : hostState().productionSectors())
        data << sector.name;
    walk.addData(data);

    host.resize(1280, 800);
    auto* shell = new DesktopWaiterShell(chosen.scope, *client, []() -> QCoro::Task<> { co_return; }, shortConfig(), &host);
    shell->setGeometry(0, 0, 1280, 800);
    shell->show();
    // The settings load asynchronously; an earlier look could read a page that is not filled in
    // yet.
    ASSERT_TRUE(waitUntil([&] { return !shell->isLoadingSettings(); }));
    settleEvents();
    walk.look(QStringLiteral("orders without a server"), {&host});

    // The connection form, and what it says of a short name and of an address that cannot be used.
    shell->showPage(1);
    // A single letter brings up the complaint about the name. Afterwards the full name goes back
    // in before the address is blanked, so the second attempt is refused for the address alone.
    typeInto(shell, "waiter-name", QStringLiteral("R"));
    pressVisible(QStringLiteral("waiter-connect"));
    walk.look(QStringLiteral("connection form, short name"), {&host});
    typeInto(shell, "waiter-name", QStringLiteral("Rita"));
    typeInto(shell, "waiter-host", QStringLiteral(" "));
    pressVisible(QStringLiteral("waiter-connect"));
    walk.look(QStringLiteral("connection form, no address"), {&host});

    // Connected and approved, with a table holding a burger with cheese.
    typeInto(shell, "waiter-host", QStringLiteral("127.0.0.1"));
    // The port is read from the running host service, so the test does not depend on a fixed
    // number.
    typeInto(shell, "waiter-port", QString::number(hostSide->service->port()));
    pressVisible(QStringLiteral("waiter-connect"));
    // A passing state: it has to be caught and looked at before waitConnected moves on to the
    // connected one.
    ASSERT_TRUE(waitUntil([&] { return client->status() == lan::GarcomClientStatus::pendingApproval; }));
    settleEvents();
    walk.look(QStringLiteral("waiting for approval"), {&host});
    ASSERT_TRUE(waitConnected());
    // The host's burger takes the food category as its additions, so the ticket offers the additions sheet.
    Product burger;
    for (const auto& p : hostState().products())
        if (p.id == QStringLiteral("burger"))
            burger = p;
    // The update has to come before the broadcast, which carries the changed menu to the connected
    // terminal, and both before the order is opened on its ticket.
    CatalogStateFacade::UpdateProductArgs change;
    change.additionalCategoryIds = QStringList{QStringLiteral("cat_food")};
    QCoro::waitFor(hostState().catalog().updateProduct(burger, change));
    QCoro::waitFor(hostSide->binding->broadcastMenu());
    const GarcomOrderSummary order = hostOrder(QStringLiteral("7"));
    // One burger with one cheese. The cheese belongs to the burger's line and is no line of its
    // own, which is why the ticket is later expected to hold exactly one item.
    hostSide->add(order.id, QStringLiteral("burger"), 1, OrderedMap<QString, int>{{QStringLiteral("cheese"), 1}});
    ASSERT_TRUE(waitUntil([&] { return shell->card(order.id) != nullptr; }));
    shell->showPage(0);
    settleEvents();
    walk.look(QStringLiteral("orders"), {&host});
    // The same page as the connection form earlier, looked at again because it shows a summary
    // once connected.
    shell->showPage(1);
    walk.look(QStringLiteral("connection summary"), {&host});
    shell->showPage(0);

    // The order's ticket, its printing (the host has no printer) and the additions sheet of its line.
    shell->selectOrder(order.id);
    ASSERT_NE(shell->ticket(), nullptr);
    GarcomTicketScreen* ticket = shell->ticket();
    // The ticket is filled from the host after it opens, so both the order and its line are waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return ticket->order() && ticket->items().size() == 1; }));
    settleEvents();
    walk.look(QStringLiteral("ticket"), {&host});
    pressVisible(QStringLiteral("garcom-ticket-print"));
    // Waits for the attempt to end, so the look reads its outcome and not the busy state. How it
    // ended is not asserted.
    waitUntil([&] { return !ticket->isPrinting(); });
    settleEvents();
    walk.look(QStringLiteral("ticket printed"), {&host});
    auto* row = ticket->content()->row(0);
    // Toggled only when closed; a row that is already open would otherwise be folded away before
    // the look.
    if (!row->isExpanded())
        row->toggle();
    settleEvents();
    walk.look(QStringLiteral("ticket line open"), {&host});
    // The additions sheet of the burger's line, offering the host's cheese and bacon.
    QList<Product> choices;
    for (const auto& p : hostState().products())
        if (p.id == QStringLiteral("cheese") || p.id == QStringLiteral("bacon"))
            choices.append(p);
    AdditionCounts counts;
    // The outer optional stays empty until the sheet returns, so has_value() marks the end even
    // when the answer itself is nullopt.
    std::optional<std::optional<bool>> additionsAnswer;
    // The lambda captures nothing and takes all it needs as parameters. Captures would live in the
    // temporary lambda object, which is gone after this statement, while parameters are kept in
    // the coroutine's frame. The pointers and references among them still refer to locals of the
    // test.
    startDetached([](QWidget* parent, const AppLocalizations& texts, QList<Product> offered, GenericOrderItem line, Product product,
                     AdditionCounts* edited, std::optional<std::optional<bool>>* out) -> QCoro::Task<> {
        *out = co_await GarcomTicketAdditionsEditSheet::show(parent, texts, currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")),
                                                             std::move(offered), std::move(line), std::move(product), *edited);
    }(&host, *chosen.l10n, choices, ticket->items().first(), burger, &counts, &additionsAnswer), "walk additions");
    ASSERT_TRUE(waitUntil([&] { return visibleButton(QStringLiteral("waiter-additions-save")) != nullptr; }));
    walk.look(QStringLiteral("additions sheet"), {&host});
    closeOpenWindows({&host});
    // The coroutine writes into counts and additionsAnswer, so it is given time to end once its
    // sheet is closed.
    waitUntil([&] { return additionsAnswer.has_value(); }, 2000);

    // The create-order sheet, in each of its order types.
    pressVisible(QStringLiteral("waiter-new-order"));
    walk.look(QStringLiteral("create order"), {&host});
    // The sheet's first state was looked at above; these chips switch it to the other types. A
    // chip that is not shown is skipped without failing.
    for (const char* type : {"garcom-create-type-balcao", "garcom-create-type-delivery"})
        if (auto* chip = visibleButton(QString::fromLatin1(type))) {
            chip->click();
            walk.look(QStringLiteral("create order / ") + QString::fromLatin1(type), {&host});
        }
    closeOpenWindows({&host});

    // The customer search, with a customer of no name and one without an address.
    const QList<Json> customers{Json{{"i", "c1"}, {"n", "Zorvik Ulm"}, {"a", "Qap 12"}, {"p", "11 91234"}},
                                Json{{"i", "c2"}, {"p", "11 95678"}}};
    // Set once the modal has returned, in the same way as additionsAnswer above; the coroutine
    // holds a pointer to it.
    bool answered = false;
    startDetached([](QWidget* parent, const AppLocalizations& l10n, QList<Json> list, bool* done) -> QCoro::Task<> {
        co_await WaiterCustomerSearchModal::show(parent, l10n, std::move(list));
        *done = true;
    }(&host, *chosen.l10n, customers, &answered), "walk customer search");
    settleEvents();
    walk.look(QStringLiteral("customer search"), {&host});
    closeOpenWindows({&host});
    waitUntil([&] { return answered; }, 2000);

    // The host gone: a line edit fails on the terminal itself, which says so in the chosen language.
    QCoro::waitFor(hostSide->service->stop());
    // Stopping the service and the client noticing it are separate events, so the change of status
    // is waited for too.
    ASSERT_TRUE(waitUntil([&] { return client->status() != lan::GarcomClientStatus::connected; }));
    settleEvents();
    // Asked for again instead of reusing the earlier pointer, as the shell may show another ticket
    // screen by now. The line edit below also needs the ticket to have kept its items after the
    // link was lost.
    ticket = shell->ticket();
    ASSERT_NE(ticket, nullptr);
    ASSERT_FALSE(ticket->items().isEmpty());
    QCoro::waitFor(ticket->changeServed(ticket->items().first(), true, std::nullopt));
    settleEvents();
    // Pins the exact message, the reason wrapped in the general error text, both from the chosen
    // catalogue. Without it the look below would also pass if no notice appeared at all.
    EXPECT_EQ(SnackbarHost::find(ticket)->message(), chosen.l10n->uiErro2(chosen.l10n->waiterLinkNotConnected()));
    walk.look(QStringLiteral("host gone"), {&host});

    // A kitchen ticket this desktop sent that its queue gave up on, the printer saying nothing.
    PrintJobFailure failed;
    // Filled in by hand instead of waiting for a real queue to give up. The cause and stillQueued
    // decide the two sentences expected below, and the customer's name in the subject is
    // registered data.
    failed.job.printerId = QStringLiteral("mesavo-dead");
    failed.job.jobId = 7;
    failed.job.type = QStringLiteral("pedido_producao_kitchen");
    failed.job.subject = {PrintJobSubject::Kind::productionTicket, order.id, QStringLiteral("#007"), QStringLiteral("kitchen"),
                          QStringLiteral("Zorvik Ulm")};
    failed.cause = PrintJobFailureCause::printerNotResponding;
    failed.stillQueued = true;
    {
        // The block ends the notices object before the shell is deleted; the look has to happen
        // inside it, while the notice is up.
        DesktopPrintFailures notices(chosen.scope, &host);
        notices.show(failed);
        settleEvents();
        const QString notice = SnackbarHost::find(&host)->message();
        EXPECT_TRUE(notice.contains(chosen.l10n->printFailureReasonNotResponding())) << notice.toStdString();
        // The reason may stand anywhere in the notice, but the sentence about the queue has to
        // close it.
        EXPECT_TRUE(notice.endsWith(chosen.l10n->printFailureNoticeStillQueued())) << notice.toStdString();
        walk.look(QStringLiteral("print failure notice"), {&host});
    }

    // A lower bound, since the order type chips are visited only when shown: 16 looks with both of
    // them, 14 with neither.
    EXPECT_GT(walk.places(), 10);
    EXPECT_TRUE(walk.clean()) << "texts of another language with " << language.toStdString() << " chosen:" << walk.report();
    // Deleted while chosen is still alive, because the shell was built on its scope; the settling
    // then runs what the deletion left behind.
    delete shell;
    settleEvents();
}

// Gives four runs, numbered 0 to 3 in the order of kLanguages.
INSTANTIATE_TEST_SUITE_P(Languages, WaiterWalk, ::testing::ValuesIn(kLanguages));

// --- the update dialog ---

class UpdateDialogWalk : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        // Making the authority can throw; the catch turns that into a fatal failure with its
        // reason, and the test body is then not run.
        try {
            ca = std::make_unique<mesavo::test::ThrowawayCa>();
        } catch (const std::exception& e) {
            FAIL() << "the test authority could not be made: " << e.what();
        }
        server = std::make_unique<mesavo::test::FakeUpdateServer>(ca->serverCertificate(), ca->serverKey());
        server->start();
        store = std::make_unique<PreferenceStore>(dataDir.filePath(QStringLiteral("prefs.sqlite")));
        config::UpdatesConfig config;
        config.downloadHost = server->hostEntry();
        deps.endpoints = updates::UpdateEndpoints::fromConfig(config);
        // The fake server's certificate is signed by the throwaway authority, so the downloads
        // must be told to accept that authority. This has to be set before deps.network is copied
        // into the telemetry options below.
        deps.network.extraCaCertificates = {ca->caCertificate()};
        // Longer than the 3 s stall used in the walk, so the stalled download still counts as
        // running and can be cancelled by hand.
        deps.network.chunkTimeout = 5s;
        updates::DesktopDownloadTelemetry::Options options;
        options.network = deps.network;
        telemetry = std::make_unique<updates::DesktopDownloadTelemetry>(deps.endpoints, *store, options);
        // A plain pointer: the fixture's telemetry member stays the owner.
        deps.telemetry = telemetry.get();
        deps.updatesFolder = dataDir.filePath(QStringLiteral("updates"));
        parentWindow.resize(900, 700);
        parentWindow.show();
    }

    // A stand-in for the update helper: gets ready and waits, or ends at once.
    void helper(bool getsReady)
    {
        // Two file names, so that the failing script does not overwrite the one that gets ready.
        const QString path = dataDir.filePath(getsReady ? QStringLiteral("ready.sh") : QStringLiteral("failing.sh"));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The first script goes through its arguments and, at --ready-file, creates an empty file
        // at the path that follows, then stays alive for 2 s. The second ends at once with code 3
        // and creates no file.
        script.write(getsReady ? "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --ready-file ] && : > \"$2\"; shift; done\nsleep 2\n"
                               : "#!/bin/sh\nexit 3\n");
        script.close();
        // Without the execute permission the script could not be started as a program.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        // Called later, each time an installer is wanted, and reads dataDir through this, so the
        // fixture must still exist then. helper() has to run before a dialog is built with deps.
        deps.makeInstaller = [this, path] {
            updates::DesktopUpdateInstaller::Options o;
            o.helperProgram = path;
            o.installDir = dataDir.filePath(QStringLiteral("install"));
            o.readyTimeout = 3s;
            o.readyStep = 20ms;
            return std::make_unique<updates::DesktopUpdateInstaller>(o);
        };
    }

    // Prepares the server's answer and the matching manifest together. For 4 MiB and 3000 ms the
    // server pauses 3 s after 2 MiB; with 0 ms it sends without a pause.
    updates::DesktopUpdateManifest release(qint64 size, int stallMs)
    {
        mesavo::test::FakeUpdateResponse answer;
        answer.generatedBytes = size;
        if (stallMs > 0) {
            answer.stallAfter = size / 2;
            answer.stallMs = stallMs;
        }
        server->setResponse(QStringLiteral("/r.zip"), answer);
        return updates::DesktopUpdateManifest::fromJson(
            Json{{"version", "1.8.0+5"},
                 {"downloadUrl", QStringLiteral("https://127.0.0.1:%1/r.zip").arg(server->port()).toStdString()},
                 {"sha256", mesavo::test::FakeUpdateServer::patternSha256(size).toStdString()},
                 {"notes", ""}});
    }

    // Members are destroyed in reverse order: the folder has to stay first so that it outlives the
    // store, whose database lies in it, and telemetry has to come after the store it uses.
    mesavo::test::TempDataDir dataDir;
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    std::unique_ptr<mesavo::test::ThrowawayCa> ca;
    std::unique_ptr<mesavo::test::FakeUpdateServer> server;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<updates::DesktopDownloadTelemetry> telemetry;
    DesktopUpdateDialog::Dependencies deps;
    QWidget parentWindow;
};

TEST_P(UpdateDialogWalk, EveryStateShowsOnlyTheChosenLanguage)
{
    const QString language = GetParam();
    Walk walk(language);
    // No LanguageScope is needed, as the dialog takes the catalogue directly. It must outlive both
    // dialogs.
    const auto l10n = lookupAppLocalizations(AppLocale::fromName(language));
    bool holdInstall = true;
    UpdatePort::InstallHooks hooks;
    // Holds the attempt in its last stage until the walk has looked at it.
    hooks.beforeInstall = [&holdInstall]() -> QCoro::Task<> {
        // Polls in short sleeps, so the event loop keeps running and the dialog can be painted and
        // read while the attempt is held.
        while (holdInstall)
            co_await QCoro::sleepFor(10ms);
    };
    hooks.installReady = [] {};

    // Offered, then downloading (the server stalls half-way), then cancelled.
    helper(true);
    auto* dialog = new DesktopUpdateDialog(*l10n, release(4 * 1024 * 1024, 3000), hooks, deps, &parentWindow);
    dialog->open();
    settleEvents();
    walk.look(QStringLiteral("offered"), {dialog});
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("update-dialog-start")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->busy() && dialog->stage() == DesktopUpdateDialog::Stage::downloading; }));
    // Waits for the progress line to stop starting with 0, so that a download under way is read.
    // It is not asserted; after 2 s the look happens anyway.
    waitUntil([&] { return !dialog->findChild<QLabel*>(QStringLiteral("update-dialog-progress-line"))->text().startsWith(u'0'); }, 2000);
    walk.look(QStringLiteral("downloading"), {dialog});
    dialog->findChild<QPushButton*>(QStringLiteral("update-dialog-cancel"))->click();
    // Cancelling is asynchronous: the attempt is over only when busy() turns false.
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, 8000));
    walk.look(QStringLiteral("cancelled"), {dialog});

    // Ready: the file verified and the installation being prepared.
    server->setResponse(QStringLiteral("/r.zip"), [] {
        mesavo::test::FakeUpdateResponse answer;
        // The dialog keeps the manifest it was built with, so the size has to stay at 4 MiB for
        // the hash to match. Only the stall is gone.
        answer.generatedBytes = 4 * 1024 * 1024;
        return answer;
    }());
    dialog->findChild<QPushButton*>(QStringLiteral("update-dialog-start"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->stage() == DesktopUpdateDialog::Stage::preparing; }, 8000));
    walk.look(QStringLiteral("ready to install"), {dialog});
    // From here on the hook lets attempts through. Left at true, the dialog would stay busy and
    // the wait below would run out; the failing attempt further down relies on it as well.
    holdInstall = false;
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, 8000));
    dialog->done(QDialog::Rejected);
    delete dialog;
    settleEvents();

    // Failed: the helper ends before it is ready.
    helper(false);
    // The download itself is not looked at this time, so 64 KiB without a stall is enough.
    dialog = new DesktopUpdateDialog(*l10n, release(64 * 1024, 0), hooks, deps, &parentWindow);
    dialog->open();
    dialog->findChild<QPushButton*>(QStringLiteral("update-dialog-start"))->click();
    // A dialog is also not busy before it starts, so the error text is needed to know that the
    // attempt has ended.
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy() && dialog->errorText().has_value(); }, 8000));
    walk.look(QStringLiteral("failed"), {dialog});
    dialog->done(QDialog::Rejected);
    delete dialog;
    settleEvents();

    // Offered, downloading, cancelled, ready to install and failed.
    EXPECT_EQ(walk.places(), 5);
    EXPECT_TRUE(walk.clean()) << "texts of another language with " << language.toStdString() << " chosen:" << walk.report();
}

INSTANTIATE_TEST_SUITE_P(Languages, UpdateDialogWalk, ::testing::ValuesIn(kLanguages));

// --- the setup wizard and the backup section ---

class SetupAndBackupWalk : public ShellFixture, public ::testing::WithParamInterface<QString> {
protected:
    SetupAndBackupWalk() : log(dataDir.filePath(QStringLiteral("print_log.sqlite")))
    {
        // Applies to the whole process and is turned on again in the destructor. With animations
        // running, a look could catch a page half-way through its change.
        animations::setEnabled(false);
        QCoro::waitFor(state.initialize());
        settle();
        SnackbarHost::install(&root);
        root.resize(1200, 900);
        PageNavigator::markWorkArea(&root);
        root.show();
    }
    ~SetupAndBackupWalk() override
    {
        // Taken down from the top: open dialogs, then the navigator's pages, then whatever is left
        // under root, all while the store and the log still exist.
        closeOpenWindows({&root});
        if (auto* navigator = PageNavigator::find(&root))
            while (navigator->depth() > 0)
                navigator->pop();
        // Direct children only, because deleting one takes its whole subtree along; a list with
        // grandchildren would hold pointers already deleted.
        for (auto* w : root.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete w;
        settle();
        // The documents folder is set for the whole process too, so it is reset for the tests that
        // follow.
        setApplicationDocumentsFolder(QString());
        animations::setEnabled(true);
    }

    // Declared before log and printers and so destroyed after them, which is why the destructor
    // body empties it beforehand.
    QWidget root;
    DatabaseService log;
    std::shared_ptr<PrinterPlatform> printers = std::make_shared<mesavo::test::FakePrinterPlatform>(
        QList<SystemPrinter>{{"qorb", "Qorb", {}, {}, {}, true, true}, {"vexa", "Vexa", {}, {}, {}, false, false}});
};

TEST_P(SetupAndBackupWalk, TheWizardAndTheBackupSectionShowOnlyTheChosenLanguage)
{
    const QString language = GetParam();
    Walk walk(language);
    LanguageScope chosen(state, store, fakes.services(), window, language);
    // The two printers' names and the address of the linked drive account, all of them data.
    walk.addData({QStringLiteral("Qorb"), QStringLiteral("Vexa"), QStringLiteral("zunbak@vorlik.invalid")});

    // The first start's wizard, step by step; every "next" saves what the step holds.
    SetupWizardDeps deps;
    deps.printing = [this] { return PrintDependencies{&store, &log, printers, nullptr, false, nullptr}; };
    // No account is linked and linking one yields nothing, so the wizard is walked without an
    // account.
    deps.linkedEmail = [] { return std::optional<QString>(); };
    deps.linkAccount = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    deps.pinStore = []() -> std::shared_ptr<lan::LocalNetPinStore> { return std::make_shared<mesavo::test::SetupMemoryPinStore>(); };
    // Started detached so that the test can work the wizard while its task is still open; the
    // widget is then found by its object name.
    startDetached(SetupWizardScreen::open(&root, chosen.scope, deps), "walk wizard");
    settle();
    auto* wizard = root.findChild<SetupWizardScreen*>(QStringLiteral("setup-wizard"));
    ASSERT_NE(wizard, nullptr);
    // The printer scan has to be over as well, or the walk could read a step that is about to
    // change.
    ASSERT_TRUE(waitUntil([&] { return !wizard->loading() && !wizard->scanning(); }, 10000));
    for (int step = 0; step < 5; ++step) {
        settle();
        walk.look(QStringLiteral("setup wizard / step ") + QString::number(step + 1), {&root});
        // The fifth step is only looked at, so four steps are saved and the wizard is never
        // finished.
        if (step == 4)
            break;
        // Read before the click: a higher number afterwards proves that this step's save has
        // ended, not an earlier one.
        const int saves = wizard->savesFinished();
        auto* next = wizard->findChild<QPushButton*>(QStringLiteral("setup-wizard-next"));
        ASSERT_NE(next, nullptr);
        next->click();
        ASSERT_TRUE(waitUntil([&] { return wizard->savesFinished() > saves; }, 10000)) << step;
    }
    // Empties the navigator, since the looks below read all of root and would count the wizard's
    // texts again.
    if (auto* navigator = PageNavigator::find(&root))
        while (navigator->depth() > 0)
            navigator->pop();
    settle();

    // The backup section with a backup made and a drive account linked, in both of its layouts.
    setApplicationDocumentsFolder(dataDir.filePath(QStringLiteral("docs")));
    QDir().mkpath(dataDir.filePath(QStringLiteral("docs")));
    // No backup is made: a fixed local time, 6 March 2026 at 21:15, is stored as the last one, and
    // the linked account is a stored setting as well.
    store.setInt(QString::fromLatin1(backup::statuskeys::lastBackup),
                 LocalDateTime::fromParts(2026, 3, 6, 21, 15).toEpochMilliseconds());
    store.setString(QStringLiteral("gdrive_confirmed_email_v1"), QStringLiteral("zunbak@vorlik.invalid"));
    auto dialogs = std::make_shared<mesavo::test::backupfix::ScriptedDialogs>();
    auto share = std::make_shared<mesavo::test::backupfix::CapturingShare>();
    backup::BackupService service(backup::BackupServiceDeps{&store, dialogs, share, {}, dataDir.filePath(QStringLiteral("docs")),
                                                            QString(), {}, {}, {}});
    for (const bool desktop : {true, false}) {
        auto* section = new BackupSection(chosen.scope, desktop, &service, &root);
        section->resize(1100, 900);
        section->show();
        settle();
        // True at once for the desktop layout. The list layout gets up to 2 s for its line about
        // the last drive backup, and is looked at either way.
        waitUntil([&] { return section->findChild<QWidget*>(QStringLiteral("backup-drive-last")) || desktop; }, 2000);
        settle();
        walk.look(desktop ? QStringLiteral("backup section") : QStringLiteral("backup section, list layout"), {&root});
        // Removed before the next layout is built, so each look reads one section, and before the
        // service it points to goes out of scope.
        delete section;
        settle();
    }

    // Five wizard steps and two layouts of the backup section.
    EXPECT_EQ(walk.places(), 7);
    EXPECT_TRUE(walk.clean()) << "texts of another language with " << language.toStdString() << " chosen:" << walk.report();
}

INSTANTIATE_TEST_SUITE_P(Languages, SetupAndBackupWalk, ::testing::ValuesIn(kLanguages));

} // namespace
} // namespace mesavo::ui::test
