/*
 * Covers the ticket list with its new-ticket sheet, and the settings section that leads to the
 * list. Steps that would leave these widgets are handed in as coroutine callbacks, which here
 * record the call or return a prepared answer, so the tests check lists and counters instead of
 * real windows. The list screen first has to establish who the user is; tests that create tickets
 * wait for identity() before they open the sheet. The settings tests steer consent, the version
 * and the link launcher through fixture fields that the callbacks read when they run.
 */
#include "support_screens_fixture.h"

#include "catalog/menu_share/menu_share_analytics.h"
#include "kit/bottom_sheet.h"
#include "support/settings/support_section.h"
#include "support/tickets/support_ticket_detail_screen.h"
#include "support/tickets/support_tickets_screen.h"
#include "support/views/support_ticket_views.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

class SupportTicketsScreenTest : public SupportScreensFixture {
protected:
    // The callbacks capture the fixture, so the screen must not outlive it; as a child of root, a
    // local of each test, it goes first.
    SupportTicketsScreen* open(QWidget* root)
    {
        SupportTicketsScreen::Options options;
        options.cloud = cloud.get();
        options.store = &store;
        // Finishes without suspending, so the uid is in the list as soon as the screen has called
        // it.
        options.activateReplies = [this](support::SupportIdentity who) -> QCoro::Task<void> {
            activated.append(who.uid);
            co_return;
        };
        options.versionText = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("2.1.0+77"); };
        // Stands in for showing the conversation: it keeps a copy of the ticket and disposes of
        // the widget it was given. The cast is not checked, so the widget must be a
        // SupportTicketDetailScreen.
        options.openConversation = [this](QWidget*, QWidget* conversation) -> QCoro::Task<void> {
            opened.append(qobject_cast<SupportTicketDetailScreen*>(conversation)->ticket());
            // Deletion waits for the event loop, so the widget is still valid while the calling
            // code finishes its current step.
            conversation->deleteLater();
            co_return;
        };
        auto* screen = new SupportTicketsScreen(*l10n, std::move(options), root);
        screen->resize(root->size());
        screen->show();
        return screen;
    }

    // Opens the sheet from the screen's button and returns its content.
    NewTicketSheet* openSheet()
    {
        press(QStringLiteral("support-tickets-new"));
        NewTicketSheet* sheet = nullptr;
        // The predicate stores each lookup in sheet and also wants it visible. The wait's result
        // is dropped, so after a timeout the last lookup is returned, which may be null.
        waitUntil([&] { return (sheet = anywhere<NewTicketSheet>(QStringLiteral("new-ticket-sheet"))) != nullptr && sheet->isVisible(); });
        return sheet;
    }

    // One entry for each activation, so a repeated activation shows up as a longer list.
    QStringList activated;
    QList<SupportTicket> opened;
};

// The first load runs without an account and must end in the error state rather than keep loading.
// The same screen then recovers through its retry button.
TEST_F(SupportTicketsScreenTest, WithoutAnAccountTheRetryComesBackToTheList)
{
    auto root = host(900, 800);
    auto* screen = open(root.get());
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_TRUE(screen->failed());
    EXPECT_TRUE(anywhere(QStringLiteral("support-tickets-bootstrap-error"))->isVisible());
    EXPECT_FALSE(anywhere(QStringLiteral("support-tickets-new"))->isVisible());
    signIn();
    // The blanks around the name check that the screen trims the stored value.
    store.setString(QStringLiteral("loja_nome"), QStringLiteral("  Pizzaria Bella  "));
    press(QStringLiteral("support-tickets-retry"));
    ASSERT_TRUE(waitUntil([&] { return screen->identity().has_value(); }));
    EXPECT_EQ(screen->storeName(), QStringLiteral("Pizzaria Bella"));
    EXPECT_EQ(screen->appVersion(), QStringLiteral("2.1.0+77"));
    // A single entry proves that the failed first load did not activate replies.
    EXPECT_EQ(activated, QStringList{uid});
    EXPECT_TRUE(anywhere(QStringLiteral("support-tickets-new"))->isVisible());
    // Establishing the identity also leaves a user document on the server, under the account's
    // uid.
    EXPECT_TRUE(server.documentFields(QStringLiteral("support_users/") + uid).has_value());
}

// Three of the five tickets are in progress ("aberto", "respondido", "aguardando_usuario") and two
// are closed, so the filter buttons must end in 3 and 2.
TEST_F(SupportTicketsScreenTest, TheListCountsBothFiltersAndKeepsOneSubscription)
{
    signIn();
    putTicket(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("aberto"), 1000);
    putTicket(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("respondido"), 2000);
    putTicket(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("aguardando_usuario"), 3000);
    putTicket(QStringLiteral("d"), QStringLiteral("D"), QStringLiteral("fechado"), 4000);
    putTicket(QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("fechado"), 5000);
    auto root = host(900, 800);
    auto* screen = open(root.get());
    // The counts are right only once all five tickets have arrived; checking earlier could meet a
    // partial list.
    ASSERT_TRUE(waitUntil([&] { return screen->delivered().size() == 5; }));
    settle();
    auto* inProgress = anywhere<QPushButton>(QStringLiteral("support-tickets-filter-in-progress"));
    auto* closed = anywhere<QPushButton>(QStringLiteral("support-tickets-filter-closed"));
    // Both counts are read under each filter, because they come from all delivered tickets and not
    // from the ones shown.
    for (const char* filter : {"in_progress", "closed"}) {
        screen->setFilter(QString::fromLatin1(filter));
        EXPECT_TRUE(inProgress->text().endsWith(QStringLiteral("3"))) << inProgress->text().toStdString();
        EXPECT_TRUE(closed->text().endsWith(QStringLiteral("2"))) << closed->text().toStdString();
    }
    // The loop ends on "closed", so the tickets shown are d and e.
    EXPECT_EQ(screen->shownTickets().size(), 2);
    press(QStringLiteral("support-tickets-filter-in-progress"));
    // Of the three in progress, c was stored with the highest number, 3000 against 1000 and 2000,
    // and comes first.
    EXPECT_EQ(screen->shownTickets().first().id, QStringLiteral("c"));
    EXPECT_EQ(screen->subscriptions(), 1);
    // Neither changing the filter nor a new size may subscribe again, so the count has to stay at
    // 1.
    screen->resize(1000, 800);
    settle();
    EXPECT_EQ(screen->subscriptions(), 1);
}

// Checks confirm() first by itself, then the whole way through the create button with the same
// input.
TEST_F(SupportTicketsScreenTest, TheSheetChecksAndTrimsWhatItHandsBack)
{
    signIn();
    auto root = host(900, 800);
    auto* screen = open(root.get());
    ASSERT_TRUE(waitUntil([&] { return screen->identity().has_value(); }));
    auto* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // With both fields empty the press shows the message on the sheet itself and leaves it open.
    press(QStringLiteral("new-ticket-create"));
    EXPECT_EQ(snackbarText(sheet), l10n->uiPreenchaAssuntoMensagem());
    EXPECT_TRUE(sheet->isVisible());
    sheet->findChild<QLineEdit*>(QStringLiteral("new-ticket-subject"))->setText(QStringLiteral("   "));
    sheet->findChild<QPlainTextEdit*>(QStringLiteral("new-ticket-message"))->setPlainText(QStringLiteral("Algo"));
    // A subject of blanks counts as missing even though the message is filled in, so there is no
    // payload.
    EXPECT_FALSE(sheet->confirm());
    // Blanks and line breaks go from both ends only; the spaces between the words must survive.
    sheet->findChild<QLineEdit*>(QStringLiteral("new-ticket-subject"))->setText(QStringLiteral("  Caixa não fecha \n"));
    sheet->findChild<QPlainTextEdit*>(QStringLiteral("new-ticket-message"))->setPlainText(QStringLiteral("\n  Diferença de R$ 2  \n"));
    auto* category = sheet->findChild<QComboBox*>(QStringLiteral("new-ticket-category"));
    auto* priority = sheet->findChild<QComboBox*>(QStringLiteral("new-ticket-priority"));
    // The presets are compared by item data, the value that goes into the payload, and not by the
    // label on display.
    EXPECT_EQ(category->currentData().toString(), QStringLiteral("geral"));
    EXPECT_EQ(priority->currentData().toString(), QStringLiteral("normal"));
    category->setCurrentIndex(category->findData(QStringLiteral("caixa")));
    priority->setCurrentIndex(priority->findData(QStringLiteral("alta")));
    const auto payload = sheet->confirm();
    // confirm() only hands back the checked values; the sheet stays usable, and the press below
    // does the creating.
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->subject, QStringLiteral("Caixa não fecha"));
    EXPECT_EQ(payload->message, QStringLiteral("Diferença de R$ 2"));
    EXPECT_EQ(payload->category, QStringLiteral("caixa"));
    EXPECT_EQ(payload->priority, QStringLiteral("alta"));

    // Creating: the ticket opens at once as an open ticket with the typed message, without menu insights.
    press(QStringLiteral("new-ticket-create"));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.first().status, QStringLiteral("aberto"));
    EXPECT_EQ(opened.first().subject, QStringLiteral("Caixa não fecha"));
    // The preview comes from the trimmed message, so the opened conversation can show it before
    // anything is read back.
    EXPECT_EQ(opened.first().lastMessagePreview, QStringLiteral("Diferença de R$ 2"));
    EXPECT_FALSE(opened.first().id.isEmpty());
    const QByteArray body = server.requests().back().path.contains(QStringLiteral("create-support-ticket"))
                                ? server.requests().back().body
                                : QByteArray();
    EXPECT_FALSE(body.contains("featureInsights")) << body.toStdString();
}

// A failed creation used to close the sheet and lose the draft, and a second press while one was on its way
// could make a second ticket.
TEST_F(SupportTicketsScreenTest, AFailedCreationKeepsTheDraftAndOnePressMakesOneTicket)
{
    signIn();
    // The stored count gives the menu-sharing summary something to report. The test before this
    // one stores none and expects no featureInsights in its request.
    store.setInt(catalog::MenuShareAnalytics::kOpenedCount, 3);
    auto root = host(900, 800);
    auto* screen = open(root.get());
    ASSERT_TRUE(waitUntil([&] { return screen->identity().has_value(); }));
    auto* sheet = openSheet();
    auto* subject = sheet->findChild<QLineEdit*>(QStringLiteral("new-ticket-subject"));
    auto* message = sheet->findChild<QPlainTextEdit*>(QStringLiteral("new-ticket-message"));
    subject->setText(QStringLiteral("Backup"));
    message->setPlainText(QStringLiteral("Não salva"));
    server.failNext(QStringLiteral("create-support-ticket"), 500);
    press(QStringLiteral("new-ticket-create"));
    // Only the start of the text is compared, since the reason for the failure follows it.
    ASSERT_TRUE(waitUntil([&] { return snackbarText(sheet).startsWith(QStringLiteral("Não foi possível criar o ticket: ")); }));
    EXPECT_TRUE(opened.isEmpty());
    // The sheet stays with what was typed.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(subject->text(), QStringLiteral("Backup"));
    EXPECT_EQ(message->toPlainText(), QStringLiteral("Não salva"));
    // The menu-sharing summary went along under "menuShare".
    bool sawInsights = false;
    // Just one creation has been sent so far, so the flag reflects that request. The search string
    // has no spaces because the body is compact JSON.
    for (const auto& request : server.requests())
        if (request.path.contains(QStringLiteral("create-support-ticket")))
            sawInsights = request.body.contains("\"featureInsights\":{\"menuShare\"");
    EXPECT_TRUE(sawInsights);

    // Pressed twice in a row, the second press finds the first on its way: one request, one ticket.
    server.clearLog();
    auto* create = sheet->findChild<QPushButton*>(QStringLiteral("new-ticket-create"));
    // click() runs its handlers before it returns, so the next lines see the sheet exactly as the
    // press left it, with the request still open.
    create->click();
    EXPECT_FALSE(create->isEnabled());
    EXPECT_FALSE(subject->isEnabled());
    // Qt ignores click() on a disabled button, so disabling it during the request is enough to
    // stop a second ticket.
    create->click();
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    // Gives a second request, if there were one, time to reach the server before the count.
    settle();
    EXPECT_EQ(server.countRequests(QStringLiteral("create-support-ticket")), 1);
    EXPECT_EQ(opened.first().subject, QStringLiteral("Backup"));
    EXPECT_EQ(anywhere<NewTicketSheet>(QStringLiteral("new-ticket-sheet")), nullptr) << "the sheet closed with its ticket";
    // The success message is on the list screen because the sheet is already gone.
    EXPECT_EQ(snackbarText(screen), l10n->uiTicketCriadoSucesso());
}

// Each picker's drop-down shows a grey arrow in its middle and nothing dark around it (the style sheet's
// fallback drew a bevelled button there).
TEST_F(SupportTicketsScreenTest, ThePickersShowTheirArrowWithoutADarkButton)
{
    signIn();
    auto root = host(900, 800);
    auto* screen = open(root.get());
    ASSERT_TRUE(waitUntil([&] { return screen->identity().has_value(); }));
    auto* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    for (const char* name : {"new-ticket-category", "new-ticket-priority"}) {
        SCOPED_TRACE(name);
        auto* combo = sheet->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(combo, nullptr);
        // Removes the focus so that no focus drawing gets into the image.
        combo->clearFocus();
        settle();
        const QImage image = combo->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // Widget coordinates are logical while the image holds device pixels. With a ratio of 2, x
        // = 100 is read from image column 200.
        const qreal ratio = image.devicePixelRatio();
        // The last 24 px inside the border hold the drop-down; its middle 14 px square the arrow.
        const QRect dropDown = QRect(combo->width() - 26, 2, 24, combo->height() - 4);
        // For a picker of 200 by 40, the drop-down spans x 174 to 197 and y 2 to 37. Its centre is
        // (185, 19), so the arrow's square runs from (178, 12) to (191, 25).
        const QRect arrow(dropDown.center() - QPoint(7, 7), QSize(14, 14));
        int inArrow = 0;
        int outside = 0;
        // Reads one image pixel for each logical pixel. A grey value below 150, on a scale from 0
        // for black to 255 for white, counts as dark, inside or outside the arrow's square.
        for (int y = dropDown.top(); y <= dropDown.bottom(); ++y)
            for (int x = dropDown.left(); x <= dropDown.right(); ++x)
                if (qGray(image.pixel(int(x * ratio), int(y * ratio))) < 150)
                    ++(arrow.contains(x, y) ? inArrow : outside);
        // A minimum rather than an exact number, since smoothing of the arrow's edges changes how
        // many pixels fall under the limit.
        EXPECT_GT(inArrow, 10);
        EXPECT_EQ(outside, 0);
    }
    sheet->window()->close();
}

// Builds the settings section with every outside step replaced: the version can be held back,
// consent is answered from a field, and opened lists are only counted.
class SupportSectionTest : public SupportScreensFixture {
protected:
    SupportSection* make(QWidget* root, bool desktop)
    {
        SupportSection::Options options;
        options.cloud = cloud.get();
        options.store = &store;
        options.launcher = launcher;
        options.supportEmail = QStringLiteral("ajuda@mesavo.app");
        // With a gate set, the version arrives only after the gate is released; otherwise it is
        // returned at once. The two parts are shown joined as "2.1.0+77".
        options.versionLoader = [this]() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
            if (versionGate) {
                // The coroutine keeps its own reference, so the gate lives on through the
                // suspension even if the fixture's pointer changes.
                auto gate = versionGate;
                auto wait = gate->wait();
                co_await std::move(wait);
            }
            co_return settings::AppVersionInfo{QStringLiteral("2.1.0"), QStringLiteral("77")};
        };
        // Keeps the question's text, so a test can check both the wording and how often it was
        // asked. The answer is read at the time of the call.
        options.askConsent = [this](QWidget*, QString, QString body) -> QCoro::Task<bool> {
            consentQuestions.append(body);
            co_return consentAnswer;
        };
        options.openTicketList = [this](QWidget*) -> QCoro::Task<void> {
            ++listsOpened;
            co_return;
        };
        auto* section = new SupportSection(*l10n, desktop, std::move(options), root);
        section->resize(root->size());
        section->show();
        return section;
    }
    // Searches by object name beyond any one section and does not check the result, so the label
    // must exist.
    QString text(const QString& name) const { return anywhere<QLabel>(name)->text(); }

    // Shared with the section, so a test can read the links it was given and make the next opening
    // fail.
    std::shared_ptr<SupportRecordingLauncher> launcher = std::make_shared<SupportRecordingLauncher>();
    // Null means the version comes at once. A test that wants to hold it sets this before make().
    std::shared_ptr<SupportHeldAnswer> versionGate;
    QStringList consentQuestions;
    bool consentAnswer = true;
    int listsOpened = 0;
};

// Goes through consent without an account, then an account with consent refused, given and finally
// remembered.
TEST_F(SupportSectionTest, CompactActivationAsksForConsentOnce)
{
    auto root = host(900, 700);
    {
        // Consent stored, no account: no question, the missing-account snack bar.
        support::SupportConsentService(store).accept(QStringLiteral("antiga@pizza.com"));
        auto* section = make(root.get(), false);
        ASSERT_TRUE(waitUntil([&] { return !section->loading(); }));
        EXPECT_EQ(text(QStringLiteral("support-section-status-title")), QStringLiteral("Suporte por ticket disponível"));
        EXPECT_EQ(text(QStringLiteral("support-section-status-line")), QStringLiteral("Vincule a Conta da empresa para abrir tickets de suporte."));
        // The stored consent means no question is asked, and the call then stops at the missing
        // account.
        mesavo::test::waitOrThrow(section->activateOrOpenTicketCenter());
        EXPECT_TRUE(consentQuestions.isEmpty());
        EXPECT_EQ(snackbarText(section), support::SupportAuthService::missingAccountMessage());
        // The section must be released after the early stop, or its button could not be used
        // again.
        EXPECT_FALSE(section->busy());
        // Names are looked up across widgets, so the first section has to go before a second one
        // with the same names is built.
        delete section;
    }
    // Removed before the new section is made, so it starts as if consent had never been given.
    store.remove(QString::fromLatin1(support::kSupportConsentKey));
    signIn();
    auto* section = make(root.get(), false);
    ASSERT_TRUE(waitUntil([&] { return !section->loading(); }));
    EXPECT_EQ(text(QStringLiteral("support-section-status-title")), QStringLiteral("Suporte por ticket ativo"));
    EXPECT_EQ(anywhere<QPushButton>(QStringLiteral("support-section-activate"))->text(), QStringLiteral("Abrir tickets"));
    consentAnswer = false;
    mesavo::test::waitOrThrow(section->activateOrOpenTicketCenter());
    ASSERT_EQ(consentQuestions.size(), 1);
    EXPECT_EQ(consentQuestions.first(),
              QStringLiteral("Ao continuar, vamos usar a Conta da empresa (dona@pizza.com) para identificar e proteger seus tickets de suporte."));
    EXPECT_EQ(listsOpened, 0);
    // A refusal must leave no trace. A missing key is read as false, so both an absent and a false
    // value pass.
    EXPECT_FALSE(store.getBool(QString::fromLatin1(support::kSupportConsentKey)).value_or(false));
    consentAnswer = true;
    mesavo::test::waitOrThrow(section->activateOrOpenTicketCenter());
    EXPECT_EQ(listsOpened, 1);
    // Consent is tied to the account that gave it: the address stored earlier for another account
    // is replaced.
    EXPECT_EQ(store.getString(QString::fromLatin1(support::kSupportConsentEmailKey)), QStringLiteral("dona@pizza.com"));
    // With consent given, no second question; the activation still runs.
    mesavo::test::waitOrThrow(section->activateOrOpenTicketCenter());
    // Three activations with an account led to two questions, one refused and one accepted; the
    // third relied on the stored consent.
    EXPECT_EQ(consentQuestions.size(), 2);
    EXPECT_EQ(listsOpened, 2);
}

// As shipped (no support address, no store links) the e-mail and the rating were offered and could only fail.
TEST_F(SupportSectionTest, AnActionWithoutItsConfigurationIsNotOffered)
{
    // Each row names a button that must exist and, unless the last field is empty, one that must
    // not.
    struct Case {
        const char* name;
        bool desktop;
        QString email;
        QString webListing;
        QString shown;  // object name offered
        QString hidden; // object name not offered
    };
    // The rows vary one setting per layout: in compact the store page decides whether the review
    // button exists, on desktop the address decides about the e-mail button.
    const std::vector<Case> cases = {
        {"compact, no store page", false, QStringLiteral("ajuda@mesavo.app"), QString(), QStringLiteral("support-section-activate"),
         QStringLiteral("support-section-review")},
        {"compact, a store page", false, QStringLiteral("ajuda@mesavo.app"), QStringLiteral("https://example.com/app"),
         QStringLiteral("support-section-review"), QString()},
        {"desktop, no address", true, QString(), QString(), QStringLiteral("support-section-copy"), QStringLiteral("support-section-email")},
        {"desktop, an address", true, QStringLiteral("ajuda@mesavo.app"), QString(), QStringLiteral("support-section-email"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each row, so no section from the row before is left in the window.
        auto root = host(1180, 700);
        SupportSection::Options options;
        options.cloud = cloud.get();
        options.store = &store;
        options.launcher = launcher;
        options.supportEmail = c.email;
        options.storeListing = support::StoreListingLinks{c.webListing, QString()};
        // Having no version at all must not keep the section loading, which the wait below relies
        // on.
        options.versionLoader = []() -> QCoro::Task<std::optional<settings::AppVersionInfo>> { co_return std::nullopt; };
        auto* section = new SupportSection(*l10n, c.desktop, std::move(options), root.get());
        section->resize(root->size());
        section->show();
        ASSERT_TRUE(waitUntil([&] { return !section->loading(); }));
        EXPECT_NE(section->findChild<QPushButton*>(c.shown), nullptr);
        // An empty name would match any button in findChild, so rows without a hidden button skip
        // the check.
        if (!c.hidden.isEmpty())
            EXPECT_EQ(section->findChild<QPushButton*>(c.hidden), nullptr);
        if (c.desktop)
            EXPECT_EQ(section->findChild<QWidget*>(QStringLiteral("support-section-mail"))->isVisible(), !c.email.isEmpty());
    }
}

TEST_F(SupportSectionTest, ConsentTexts)
{
    EXPECT_EQ(SupportSection::consentText(*l10n, std::nullopt),
              QStringLiteral("Vincule primeiro a Conta da empresa para identificar e proteger seus tickets de suporte."));
    // A state without a company e-mail must read like no state at all: both ask to link the
    // account first, and the address only appears once it is known.
    support::SupportAuthState state;
    EXPECT_EQ(SupportSection::consentText(*l10n, state), SupportSection::consentText(*l10n, std::nullopt));
    state.companyEmail = QStringLiteral("a@b.c");
    EXPECT_EQ(SupportSection::consentText(*l10n, state),
              QStringLiteral("Ao continuar, vamos usar a Conta da empresa (a@b.c) para identificar e proteger seus tickets de suporte."));
}

// Runs the same actions before and after the version is known, to show that they use the fallback
// text first and pick up the real version later.
TEST_F(SupportSectionTest, DesktopMailAndDiagnosisCarryTheVersionOnceKnown)
{
    auto root = host(1180, 700);
    // Has to exist before make(), because the loader looks at it when it runs.
    versionGate = std::make_shared<SupportHeldAnswer>();
    auto* section = make(root.get(), true);
    // The desktop layout is usable while the version is still held back; it doesn't wait for the
    // loader.
    EXPECT_FALSE(section->loading());
    EXPECT_EQ(text(QStringLiteral("support-section-address")), QStringLiteral("ajuda@mesavo.app"));
    section->copyDiagnosis();
    // The last line names the system, so this expected text holds on Linux only.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Mesavo Desktop\nVersao: indisponivel\nSistema: Linux"));
    EXPECT_EQ(snackbarText(section), l10n->desktopSupportDiagnosisCopied());
    mesavo::test::waitOrThrow(section->openEmailSupport());
    ASSERT_EQ(launcher->links.size(), 1);
    // The mail link carries the same "indisponivel" as the copied diagnosis while the version is
    // missing.
    EXPECT_EQ(launcher->links.first(), support::supportSettingsMailLink(QStringLiteral("ajuda@mesavo.app"), QStringLiteral("indisponivel")));
    versionGate->released = true;
    // Releasing the gate only lets the coroutine go on; the version reaches the section later,
    // through the event loop.
    ASSERT_TRUE(waitUntil([&] { return section->versionText() == QStringLiteral("2.1.0+77"); }));
    section->copyDiagnosis();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Mesavo Desktop\nVersao: 2.1.0+77\nSistema: Linux"));
    // Makes the launcher report a failure, which the section has to turn into a message instead of
    // ignoring it.
    launcher->answer = false;
    mesavo::test::waitOrThrow(section->openEmailSupport());
    EXPECT_EQ(snackbarText(section), l10n->uiNaoFoiPossivelAbrirMailDispositivo());
}

} // namespace
} // namespace mesavo::ui::test
