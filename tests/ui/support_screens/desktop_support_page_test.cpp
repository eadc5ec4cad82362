/*
 * Exercises the support page, its ticket composer and the reopen dialog on a controller whose
 * services are lambdas over fixture fields. A test sets the identity, consent, failure flags or
 * gates, runs reload(), and then plays the ticket listener itself: deliver hands tickets to the
 * controller and fail hands it an error. Both callbacks are filled in only when the controller
 * subscribes, so a reload that gets that far has to come first. Gates hold a coroutine at a chosen
 * point so that the state in between can be checked, and calls that stop at a question are started
 * detached so the test can answer it.
 */
#include "support_screens_fixture.h"

#include "support/desktop/desktop_support_controller.h"
#include "support/desktop/desktop_support_page.h"
#include "support/desktop/desktop_support_service.h"
#include "support/desktop/desktop_ticket_composer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// The fields below are the controller's and page's outside world. Lambdas read most of them at
// call time, so a test can change them between two steps without building new objects.
class DesktopSupportPageTest : public SupportScreensFixture {
protected:
    DesktopSupportPageTest()
    {
        launcher = std::make_shared<SupportRecordingLauncher>();
        // The launcher is shared by the whole process, so the destructor clears it again;
        // otherwise later tests would keep sending their links to this recorder.
        cloud::UrlLauncher::setInstance(launcher);
    }
    ~DesktopSupportPageTest() override { cloud::UrlLauncher::setInstance({}); }

    // A controller whose session and profile the test holds or answers, its tickets delivered by hand.
    std::unique_ptr<support::DesktopSupportController> heldController()
    {
        // The lambdas capture the fixture, so the controller must not call its services after the
        // fixture is gone.
        support::DesktopSupportController::Services services;
        services.cloud = cloud.get();
        services.store = &store;
        services.ensureSession = [this]() -> QCoro::Task<support::SupportIdentity> {
            if (sessionGate) {
                // Takes its own reference, so the gate stays alive for the suspended coroutine
                // even if the test resets sessionGate in the meantime.
                auto gate = sessionGate;
                auto wait = gate->wait();
                co_await std::move(wait);
            }
            // Read after the gate, so a test can start a reload, hold it here and only then decide
            // that it ends signed out.
            if (signedOut)
                throw support::SupportAuthException(QStringLiteral("sem conta"));
            support::SupportIdentity copy = identity;
            co_return copy;
        };
        services.loadConsent = [this] { return consent; };
        services.acceptConsent = [this](const QString& email) {
            // Throws before consent is touched, so a failed activation leaves the old consent in
            // place for the next load.
            if (acceptFails)
                throw std::runtime_error("disk full");
            consent = {true, email, std::nullopt};
        };
        services.loadProfile = [this]() -> QCoro::Task<support::CompanyProfile> {
            support::CompanyProfile profile;
            profile.storeName = QStringLiteral("Pizzaria Bella");
            co_return profile;
        };
        services.watchTickets = [this](const QString&, support::DesktopSupportController::TicketsListener onChange,
                                       cloud::ListenerErrorHandler onError) -> std::unique_ptr<cloud::ListenerHandle> {
            // Keeps the callbacks of the latest subscription; a later one overwrites them. Calling
            // either before the controller has subscribed would call an empty function. There is
            // no real listener behind them, hence the null handle.
            deliver = std::move(onChange);
            fail = std::move(onError);
            return nullptr;
        };
        return std::make_unique<support::DesktopSupportController>(std::move(services));
    }

    // The page belongs to root and goes with it unless deleted earlier. The address is taken over
    // now, so changing supportEmail affects only pages made later, while versionGate is looked at
    // each time the version is loaded.
    DesktopSupportPage* makePage(QWidget* root, support::DesktopSupportController& controller)
    {
        DesktopSupportPage::Options options;
        options.onOpenCompanyAccount = [this] { ++companyOpened; };
        options.supportEmail = supportEmail;
        options.foreground = foreground;
        options.versionLoader = [this]() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
            if (versionGate) {
                auto gate = versionGate;
                auto wait = gate->wait();
                co_await std::move(wait);
            }
            co_return settings::AppVersionInfo{QStringLiteral("2.1.0"), QStringLiteral("77")};
        };
        auto* page = new DesktopSupportPage(*l10n, controller, std::move(options), root);
        page->resize(root->size());
        page->show();
        return page;
    }

    // Builds a ticket for the list only. Tests that also open its conversation register the same
    // id with putTicket() first.
    static SupportTicket pageTicket(const QString& id, const QString& subject, bool closed = false)
    {
        SupportTicket ticket;
        ticket.id = id;
        ticket.subject = subject;
        ticket.storeName = QStringLiteral("Pizzaria Bella");
        ticket.status = closed ? QStringLiteral("fechado") : QStringLiteral("aberto");
        return ticket;
    }

    // The body is a stack, and the object name of its current widget tells which state is shown:
    // loading, empty or workspace.
    QString bodyName(DesktopSupportPage* page) const
    {
        return page->findChild<QStackedWidget*>(QStringLiteral("support-body"))->currentWidget()->objectName();
    }

    // Types into the open conversation's reply field.
    static void typeReply(DesktopSupportPage* page, const QString& text)
    {
        // The assertion leaves only this helper, not the test that called it. The text it sets is
        // an unsent draft, which is what makes leaving the conversation ask a question.
        ASSERT_NE(page->conversation(), nullptr);
        page->conversation()->findChild<QPlainTextEdit*>(QStringLiteral("support-reply-input"))->setPlainText(text);
    }

    std::shared_ptr<SupportRecordingLauncher> launcher;
    std::shared_ptr<SupportTestForeground> foreground = std::make_shared<SupportTestForeground>();
    // The tests that open conversations or send tickets replace the uid with the one from
    // signIn(), so that the controller works for the signed-in account.
    support::SupportIdentity identity{QStringLiteral("u1"), QStringLiteral("dona@pizza.com"), std::nullopt};
    // Starts out accepted, so a plain reload goes straight to the workspace; tests of the
    // activation step clear it first.
    support::SupportConsentState consent{true, QStringLiteral("dona@pizza.com"), std::nullopt};
    // A null gate holds nothing. The gates have to be set before the call they should hold,
    // because the lambdas look at them once, on entry.
    std::shared_ptr<SupportHeldAnswer> sessionGate;
    std::shared_ptr<SupportHeldAnswer> versionGate;
    support::DesktopSupportController::TicketsListener deliver;
    cloud::ListenerErrorHandler fail;
    std::optional<QString> supportEmail = QStringLiteral("ajuda@mesavo.app");
    bool signedOut = false;
    bool acceptFails = false;
    int companyOpened = 0;
};

// Walks one page through its states in order: loading, signed out, consent missing, and workspace
// with tickets. The same empty-state button changes its job on the way, from opening the company
// account to activating support.
TEST_F(DesktopSupportPageTest, TheBodyFollowsTheControllersState)
{
    auto root = host();
    auto controller = heldController();
    auto* page = makePage(root.get(), *controller);

    sessionGate = std::make_shared<SupportHeldAnswer>();
    startDetached(controller->reload(), "test");
    // One waiter means that the reload has reached the session call and is suspended there, so the
    // loading state can be checked without racing against it.
    ASSERT_TRUE(waitUntil([&] { return sessionGate->waiting == 1; }));
    EXPECT_EQ(bodyName(page), QStringLiteral("support-loading"));
    EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("support-refresh"))->isEnabled());
    // Set while the reload is held; it takes effect once the gate is released and the coroutine
    // goes on to the check behind it.
    signedOut = true;
    sessionGate->released = true;
    ASSERT_TRUE(waitUntil([&] { return !controller->loading(); }));
    sessionGate.reset();
    EXPECT_EQ(bodyName(page), QStringLiteral("support-empty"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("support-empty-message"))->text(),
              QStringLiteral("Entre com a Conta da empresa para acessar o atendimento."));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("support-error-banner"))->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("support-error-text"))->text(), l10n->supportSignedOutError());
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("support-new-ticket"))->isEnabled());
    press(QStringLiteral("support-empty-action"));
    EXPECT_EQ(companyOpened, 1);

    signedOut = false;
    // An empty consent state counts as not accepted, so the signed-in page now offers activation
    // instead of the sign-in prompt.
    consent = {};
    mesavo::test::waitOrThrow(controller->reload());
    EXPECT_EQ(bodyName(page), QStringLiteral("support-empty"));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("support-error-banner"))->isVisible());
    auto* activate = page->findChild<QPushButton*>(QStringLiteral("support-empty-action"));
    EXPECT_EQ(activate->text(), QStringLiteral("Ativar atendimento"));
    activate->click();
    ASSERT_TRUE(waitUntil([&] { return bodyName(page) == QStringLiteral("support-workspace"); }));
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("support-new-ticket"))->isEnabled());

    // One open and one closed ticket: the count is 1 because the list's initial filter leaves the
    // closed one out.
    deliver({pageTicket("a", "Impressora"), pageTicket("b", "Backup", true)});
    settle();
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("support-list-count"))->text(), QStringLiteral("1 atendimento nesta lista"));
}

// None of the session, consent or profile functions is set here, so the reload has to finish
// without them. Unlike a failed sign-in, this is no error: the prompt is the same but the banner
// stays hidden.
TEST_F(DesktopSupportPageTest, WithNoCloudConfiguredOnlyTheSignInPromptShows)
{
    auto root = host();
    cloud::CloudApp unconfigured(config::CloudServicesConfig{}, secrets);
    support::DesktopSupportController::Services services;
    services.cloud = &unconfigured;
    services.store = &store;
    support::DesktopSupportController controller(std::move(services));
    auto* page = makePage(root.get(), controller);
    mesavo::test::waitOrThrow(controller.reload());
    settle();
    EXPECT_EQ(bodyName(page), QStringLiteral("support-empty"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("support-empty-message"))->text(),
              QStringLiteral("Entre com a Conta da empresa para acessar o atendimento."));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("support-error-banner"))->isVisible());
    press(QStringLiteral("support-empty-action"));
    EXPECT_EQ(companyOpened, 1);
}

// The button has to be enabled again after the failure, otherwise the user could not try a second
// time.
TEST_F(DesktopSupportPageTest, AFailedActivationSaysSoAndKeepsTheConsentBody)
{
    auto root = host();
    auto controller = heldController();
    consent = {};
    acceptFails = true;
    auto* page = makePage(root.get(), *controller);
    mesavo::test::waitOrThrow(controller->reload());
    press(QStringLiteral("support-empty-action"));
    ASSERT_TRUE(waitUntil([&] { return !snackbarText(page).isEmpty(); }));
    EXPECT_EQ(snackbarText(page), QStringLiteral("Não foi possível ativar o atendimento. Tente novamente."));
    EXPECT_EQ(bodyName(page), QStringLiteral("support-empty"));
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("support-empty-action"))->isEnabled());
}

// Checks both sides of the limit. At 999 the list and the conversation take turns, and at 1000
// both stay visible, with the list at its fixed width.
TEST_F(DesktopSupportPageTest, ListAndConversationShareTheRowOnlyFrom1000)
{
    signIn();
    identity.uid = uid;
    putTicket(QStringLiteral("a"), QStringLiteral("Impressora"));
    const struct {
        int width;
        bool together;
    } cases[] = {{999, false}, {1000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto root = host(c.width + 40, 800);
        auto controller = heldController();
        auto* page = makePage(root.get(), *controller);
        mesavo::test::waitOrThrow(controller->reload());
        deliver({pageTicket("a", "Impressora"), pageTicket("b", "Caixa")});
        auto* workspace = page->findChild<QWidget*>(QStringLiteral("support-workspace"));
        // The limit applies to the workspace, not to the page, which is 40 wider: a page of 1040
        // gives a workspace of 1000. The wait below confirms this before anything is checked.
        page->resize(c.width + 40, 800);
        ASSERT_TRUE(waitUntil([&] { return workspace->width() == c.width; })) << workspace->width();
        settle();
        auto* list = page->findChild<QWidget*>(QStringLiteral("support-list-panel"));
        auto* conversation = page->findChild<QWidget*>(QStringLiteral("support-conversation-panel"));
        EXPECT_EQ(page->wide(), c.together);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(conversation->isVisible(), c.together);
        if (c.together)
            EXPECT_EQ(list->width(), DesktopSupportPage::kListWidth);
        mesavo::test::waitOrThrow(page->select(controller->tickets().at(0)));
        settle();
        EXPECT_EQ(list->isVisible(), c.together);
        EXPECT_TRUE(conversation->isVisible());
        // The conversation's own back button brings the list back.
        press(QStringLiteral("support-detail-back"));
        // Going back may finish later than the click, so the test waits for the selection to clear
        // before it looks at the panels.
        ASSERT_TRUE(waitUntil([&] { return !page->selectedTicket(); }));
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(conversation->isVisible(), c.together);
    }
}

// The draft typed here stays unsent throughout, so each attempt to leave has a reason to ask, and
// only a real change of ticket may do so.
TEST_F(DesktopSupportPageTest, SelectionAsksTheOpenConversationFirst)
{
    signIn();
    identity.uid = uid;
    putTicket(QStringLiteral("a"), QStringLiteral("Impressora"));
    putTicket(QStringLiteral("b"), QStringLiteral("Caixa"));
    auto root = host();
    auto controller = heldController();
    auto* page = makePage(root.get(), *controller);
    mesavo::test::waitOrThrow(controller->reload());
    deliver({pageTicket("a", "Impressora"), pageTicket("b", "Caixa")});
    mesavo::test::waitOrThrow(page->select(controller->tickets().at(0)));
    auto* first = page->conversation();
    ASSERT_NE(first, nullptr);
    typeReply(page, QStringLiteral("Ainda não imprime"));

    // The ticket already shown: nothing asked, nothing changes.
    mesavo::test::waitOrThrow(page->select(controller->tickets().at(0)));
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(page->conversation(), first);

    // Another ticket: the question; "Continuar editando" keeps the selection.
    startDetached(page->select(controller->tickets().at(1)), "test");
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    question()->reject();
    settle();
    EXPECT_EQ(page->selectedTicket()->id, QStringLiteral("a"));
    // "Descartar" lets it go.
    startDetached(page->select(controller->tickets().at(1)), "test");
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    question()->accept();
    ASSERT_TRUE(waitUntil([&] { return page->selectedTicket() && page->selectedTicket()->id == QStringLiteral("b"); }));
    EXPECT_NE(page->conversation(), first);

    // Filters and search keep the open conversation even when its ticket leaves the list.
    press(QStringLiteral("support-filter-finished"));
    page->findChild<QLineEdit*>(QStringLiteral("support-search"))->setText(QStringLiteral("zzz"));
    settle();
    EXPECT_EQ(page->selectedTicket()->id, QStringLiteral("b"));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("support-list-empty"))->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("support-list-count"))->text(), QStringLiteral("0 atendimentos nesta lista"));
}

TEST_F(DesktopSupportPageTest, RefreshAndRetryAskFirstWhileAnAccountChangeDoesNot)
{
    signIn();
    identity.uid = uid;
    putTicket(QStringLiteral("a"), QStringLiteral("Impressora"));
    auto root = host();
    auto controller = heldController();
    auto* page = makePage(root.get(), *controller);
    mesavo::test::waitOrThrow(controller->reload());
    deliver({pageTicket("a", "Impressora")});
    // Both buttons start a reload, so both must ask about the draft first. Each round rejects once
    // and then accepts.
    for (const char* button : {"support-refresh", "support-error-retry"}) {
        SCOPED_TRACE(button);
        mesavo::test::waitOrThrow(page->select(controller->tickets().at(0)));
        if (QString::fromLatin1(button) == QStringLiteral("support-error-retry")) {
            // The retry button sits in the error banner, which appears only after an error, so the
            // listener has to fail first.
            fail(cloud::CloudError(QStringLiteral("offline")));
            settle();
            ASSERT_TRUE(page->findChild<QWidget*>(QStringLiteral("support-error-banner"))->isVisible());
        }
        typeReply(page, QStringLiteral("rascunho"));
        // The generation goes up by one with a reload. An unchanged number after the rejected
        // question shows that no reload was started, and generation + 1 after the accepted one
        // shows exactly one.
        const int generation = controller->generation();
        press(QString::fromLatin1(button));
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        question()->reject();
        settle();
        EXPECT_EQ(controller->generation(), generation);
        EXPECT_TRUE(page->selectedTicket());
        press(QString::fromLatin1(button));
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        question()->accept();
        ASSERT_TRUE(waitUntil([&] { return !controller->loading() && controller->generation() == generation + 1; }));
        // Every reload clears the identity first, so the conversation closed.
        EXPECT_FALSE(page->selectedTicket());
        // The next select() takes the first ticket of the list, so the list is filled again
        // through the callback the new subscription left behind.
        deliver({pageTicket("a", "Impressora")});
    }
    // A reload started elsewhere (a change of signed-in user) closes it without asking.
    mesavo::test::waitOrThrow(page->select(controller->tickets().at(0)));
    typeReply(page, QStringLiteral("rascunho"));
    // Called on the controller directly, past the page's buttons, so the page has no chance to ask
    // and just drops the draft with the old identity.
    mesavo::test::waitOrThrow(controller->reload());
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(page->selectedTicket());
}

TEST_F(DesktopSupportPageTest, TheContactLinkAndItsFailure)
{
    auto root = host();
    auto controller = heldController();
    auto* page = makePage(root.get(), *controller);
    mesavo::test::waitOrThrow(page->contact());
    EXPECT_EQ(launcher->links, QStringList{QStringLiteral("mailto:ajuda@mesavo.app?subject=Suporte%20Mesavo%20Desktop")});
    EXPECT_TRUE(snackbarText(page).isEmpty());
    // From here on the launcher reports that the link could not be opened, and the page has to
    // show the address so the user can write by hand.
    launcher->answer = false;
    mesavo::test::waitOrThrow(page->contact());
    EXPECT_EQ(snackbarText(page), QStringLiteral("Não foi possível concluir. Contate ajuda@mesavo.app."));
}

// As shipped no support address is configured: the e-mail contact used to be offered and to end in
// "Não foi possível concluir. Contate ." It is not offered, and asked anyway it says why.
TEST_F(DesktopSupportPageTest, WithoutAnAddressTheContactIsNotOfferedAndSaysSo)
{
    // An optional that holds an empty string, which is not the same as no value. It has to be set
    // before makePage(), which takes the address over.
    supportEmail = QString();
    auto root = host();
    auto controller = heldController();
    auto* page = makePage(root.get(), *controller);
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("support-contact")), nullptr);
    // The button does not exist, but contact() can still be called; it has to explain itself and
    // must not launch a link without an address.
    mesavo::test::waitOrThrow(page->contact());
    EXPECT_TRUE(launcher->links.isEmpty());
    EXPECT_EQ(snackbarText(page), QStringLiteral("O contato por e-mail do suporte não está configurado nesta instalação."));
    supportEmail = QStringLiteral("ajuda@mesavo.app");
    auto* configured = makePage(root.get(), *controller);
    EXPECT_NE(configured->findChild<QPushButton*>(QStringLiteral("support-contact")), nullptr);
}

// The service decides about leaving by asking the page it was given. With no page, before
// setShownPage() and after the page is deleted, there is nothing to lose and the answer is yes.
TEST_F(DesktopSupportPageTest, TheServiceAsksTheShownPage)
{
    signIn();
    identity.uid = uid;
    putTicket(QStringLiteral("a"), QStringLiteral("Impressora"));
    auto root = host();
    auto service = std::make_shared<DesktopSupportService>(heldController());
    int changes = 0;
    QObject::connect(service.get(), &SupportPort::changed, [&] { ++changes; });
    EXPECT_TRUE(mesavo::test::waitOrThrow(service->confirmLeave()));
    auto* page = makePage(root.get(), service->controller());
    service->setShownPage(page);
    mesavo::test::waitOrThrow(service->controller().reload());
    // A lower bound, since a reload may signal more often as it passes through its states.
    EXPECT_GE(changes, 2);
    deliver({pageTicket("a", "Impressora")});
    mesavo::test::waitOrThrow(page->select(service->controller().tickets().at(0)));
    typeReply(page, QStringLiteral("rascunho"));
    // The answer starts as true, so the false expected below can come only from the rejected
    // question.
    bool answered = false, answer = true;
    // State is passed as parameters because the closure itself is gone after this statement; the
    // shared pointer held by value keeps the service alive while the question is open.
    [](std::shared_ptr<DesktopSupportService> s, bool& done, bool& value) -> QCoro::Task<> {
        auto ask = s->confirmLeave();
        value = co_await std::move(ask);
        done = true;
    }(service, answered, answer);
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    question()->reject();
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(answer);
    // The service must notice the deletion: with a stale pointer the next confirmLeave() would ask
    // a page that no longer exists.
    delete page;
    EXPECT_TRUE(mesavo::test::waitOrThrow(service->confirmLeave()));
}

class DesktopTicketComposerTest : public DesktopSupportPageTest {
protected:
    // A composer a test left open ends in a later test of the same process: it must not write into this one.
    ~DesktopTicketComposerTest() override { *alive = false; }

    // Runs the opening coroutine detached, lets it build the dialog and then looks the dialog up
    // by name, giving null if none appeared. The coroutine goes on until the dialog closes and
    // only then fills result and closed.
    DesktopTicketComposer* openComposer(support::DesktopSupportController& controller, QWidget* parent)
    {
        startDetached(
            [](DesktopTicketComposerTest* test, std::shared_ptr<bool> alive, support::DesktopSupportController& c,
               QWidget* p) -> QCoro::Task<> {
                auto open = openDesktopTicketComposer(p, *test->l10n, c, [test, alive]() -> QCoro::Task<std::optional<settings::AppVersionInfo>> {
                    // The flag is tested first, because test may point to a destroyed fixture and
                    // must not be followed once it is false.
                    if (*alive && test->versionGate) {
                        auto gate = test->versionGate;
                        auto wait = gate->wait();
                        co_await std::move(wait);
                    }
                    co_return settings::AppVersionInfo{QStringLiteral("2.1.0"), QStringLiteral("77")};
                });
                auto result = co_await std::move(open);
                if (!*alive)
                    co_return;
                test->result = std::move(result);
                test->closed = true;
            }(this, alive, controller, parent),
            "test");
        settle();
        return anywhere<DesktopTicketComposer>(QStringLiteral("desktop-ticket-composer"));
    }

    // Shared with the coroutine, so the flag itself is still readable after the fixture that set
    // it to false is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Stays empty when the dialog is closed without sending.
    std::optional<QString> result;
    bool closed = false;
};

// Goes through the refusals first and then one successful send, so that the single request counted
// at the end must be the valid one.
TEST_F(DesktopTicketComposerTest, ValidatesLimitsAndSendsTheTicket)
{
    signIn();
    identity.uid = uid;
    auto root = host();
    auto controller = heldController();
    mesavo::test::waitOrThrow(controller->reload());
    auto* composer = openComposer(*controller, root.get());
    ASSERT_NE(composer, nullptr);
    auto* subject = composer->findChild<QLineEdit*>(QStringLiteral("composer-subject"));
    auto* message = composer->findChild<QPlainTextEdit*>(QStringLiteral("composer-message"));
    auto* subjectError = composer->findChild<QLabel*>(QStringLiteral("composer-subject-error"));
    auto* messageError = composer->findChild<QLabel*>(QStringLiteral("composer-message-error"));

    // Blanks and line breaks alone count as empty: both fields report an error at once and no
    // request goes out.
    subject->setText(QStringLiteral("   "));
    message->setPlainText(QStringLiteral(" \n "));
    mesavo::test::waitOrThrow(composer->send());
    EXPECT_EQ(subjectError->text(), QStringLiteral("Informe o assunto."));
    EXPECT_EQ(messageError->text(), QStringLiteral("Descreva sua dúvida ou problema."));
    EXPECT_FALSE(subjectError->isHidden());
    EXPECT_EQ(functions.storeOf(uid).id, QStringLiteral("company_store_abcdefghij_0001"));
    EXPECT_EQ(server.countRequests(QStringLiteral("create-support-ticket")), 0);

    // The limits cut typed and pasted text.
    subject->setText(QString(200, QLatin1Char('a')));
    EXPECT_EQ(subject->text().size(), DesktopTicketComposer::kSubjectLimit);
    message->setPlainText(QString(4100, QLatin1Char('b')));
    EXPECT_EQ(message->toPlainText().size(), DesktopTicketComposer::kMessageLimit);
    EXPECT_EQ(composer->findChild<QLabel*>(QStringLiteral("composer-message-counter"))->text(), QStringLiteral("4000/4000"));

    subject->setText(QStringLiteral("  Impressora  "));
    message->setPlainText(QStringLiteral("Não imprime"));
    auto* category = composer->findChild<QComboBox*>(QStringLiteral("composer-category"));
    EXPECT_EQ(category->currentData().toString(), QStringLiteral("duvida"));
    // The entry is looked up by its stored value, so neither its position nor its translated label
    // matters.
    category->setCurrentIndex(category->findData(QStringLiteral("tecnico")));
    press(QStringLiteral("composer-submit"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(server.countRequests(QStringLiteral("create-support-ticket")), 1);
    const QByteArray body = server.requests().back().body;
    // The line joins the version and build from the version loader, 2.1.0 and 77, with the
    // platform name, so this expectation holds on Linux only.
    EXPECT_TRUE(body.contains("2.1.0+77 Linux")) << body.toStdString();
    EXPECT_TRUE(body.contains("\"tecnico\""));
    EXPECT_TRUE(body.contains("Pizzaria Bella"));
    EXPECT_FALSE(body.contains("featureInsights"));
}

TEST_F(DesktopTicketComposerTest, FailuresKeepTheEntriesAndAnAccountChangeSendsNothing)
{
    signIn();
    identity.uid = uid;
    auto root = host();
    auto controller = heldController();
    mesavo::test::waitOrThrow(controller->reload());
    auto* composer = openComposer(*controller, root.get());
    composer->findChild<QLineEdit*>(QStringLiteral("composer-subject"))->setText(QStringLiteral("Caixa"));
    composer->findChild<QPlainTextEdit*>(QStringLiteral("composer-message"))->setPlainText(QStringLiteral("Fecha errado"));
    auto* priority = composer->findChild<QComboBox*>(QStringLiteral("composer-priority"));
    priority->setCurrentIndex(priority->findData(QStringLiteral("alta")));

    // Only the next request fails. The dialog must stay open with its entries, so that nothing has
    // to be typed again.
    server.failNext(QStringLiteral("create-support-ticket"), 500);
    mesavo::test::waitOrThrow(composer->send());
    auto* error = composer->findChild<QLabel*>(QStringLiteral("composer-error"));
    EXPECT_EQ(error->text(), DesktopTicketComposer::failureLine(*l10n));
    EXPECT_FALSE(error->isHidden());
    EXPECT_FALSE(closed);
    EXPECT_EQ(composer->findChild<QLineEdit*>(QStringLiteral("composer-subject"))->text(), QStringLiteral("Caixa"));
    EXPECT_EQ(priority->currentData().toString(), QStringLiteral("alta"));

    // While the version is read the account changes: nothing is sent; meanwhile nothing closes the dialog.
    versionGate = std::make_shared<SupportHeldAnswer>();
    // Clears the earlier failed request, so the count of 0 below speaks only for this attempt.
    server.clearLog();
    startDetached(composer->send(), "test");
    ASSERT_TRUE(waitUntil([&] { return versionGate->waiting == 1; }));
    EXPECT_TRUE(composer->sending());
    EXPECT_FALSE(composer->findChild<QPushButton*>(QStringLiteral("composer-cancel"))->isEnabled());
    EXPECT_EQ(composer->findChild<QPushButton*>(QStringLiteral("composer-submit"))->text(), QStringLiteral("Enviando…"));
    // Both ways of closing have to be ignored while sending, without even a question, because the
    // outcome is not known yet.
    composer->reject();
    composer->close();
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(composer->isVisible());
    // The reload gives the controller another account while the send is still held. After the
    // release the composer has to notice this and stop, or the ticket would be filed under the
    // wrong account.
    identity.uid = QStringLiteral("someone-else");
    startDetached(controller->reload(), "test");
    ASSERT_TRUE(waitUntil([&] { return !controller->loading(); }));
    versionGate->released = true;
    ASSERT_TRUE(waitUntil([&] { return !composer->sending(); }));
    EXPECT_EQ(server.countRequests(QStringLiteral("create-support-ticket")), 0);
    EXPECT_EQ(error->text(), DesktopTicketComposer::failureLine(*l10n));
}

TEST_F(DesktopTicketComposerTest, ClosingAsksOnlyWhenSomethingIsTyped)
{
    auto root = host();
    auto controller = heldController();
    mesavo::test::waitOrThrow(controller->reload());
    auto* composer = openComposer(*controller, root.get());
    press(QStringLiteral("composer-cancel"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(result);

    // The coroutine only ever sets this to true, so it must be cleared before the next composer or
    // the later wait would pass at once.
    closed = false;
    composer = openComposer(*controller, root.get());
    // Two blanks could not be sent as a subject, but they still count as typed text when the
    // dialog is closed.
    composer->findChild<QLineEdit*>(QStringLiteral("composer-subject"))->setText(QStringLiteral("  "));
    // Escape asks as "Cancelar" does.
    composer->reject();
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->findChild<QLabel*>(QStringLiteral("confirm-dialog-title"))->text(), QStringLiteral("Descartar ticket não enviado?"));
    question()->reject();
    settle();
    EXPECT_FALSE(closed);
    // Closing the window has to take the same path as Escape and the cancel button, question
    // included.
    composer->close();
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    question()->accept();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_FALSE(result);
}

TEST_F(DesktopTicketComposerTest, TheReopenDialogKeepsTheReasonOnFailure)
{
    auto root = host();
    int calls = 0;
    bool failing = true;
    QStringList reasons;
    bool dialogClosed = false;
    // The coroutine works on references to this test's locals, so the test waits for dialogClosed
    // before it returns.
    startDetached(
        [](QWidget* parent, const AppLocalizations& l10n, int& count, bool& failingNow, QStringList& seen, bool& done) -> QCoro::Task<> {
            auto open = openDesktopReopenDialog(parent, l10n, [&count, &failingNow, &seen](QString reason) -> QCoro::Task<void> {
                ++count;
                seen.append(reason);
                // The call is counted and its text recorded before the throw, so the checks can
                // see what a failed attempt tried to send.
                if (failingNow)
                    throw std::runtime_error("offline");
                co_return;
            });
            co_await std::move(open);
            done = true;
        }(root.get(), *l10n, calls, failing, reasons, dialogClosed),
        "test");
    settle();
    auto* dialog = anywhere<DesktopReopenDialog>(QStringLiteral("desktop-reopen-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* reason = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reopen-reason"));
    reason->setPlainText(QStringLiteral("   "));
    mesavo::test::waitOrThrow(dialog->send());
    EXPECT_EQ(calls, 0);
    reason->setPlainText(QString(4500, QLatin1Char('x')));
    EXPECT_EQ(reason->toPlainText().size(), DesktopReopenDialog::kReasonLimit);
    reason->setPlainText(QStringLiteral("  Continua sem imprimir  "));
    mesavo::test::waitOrThrow(dialog->send());
    EXPECT_EQ(calls, 1);
    // The callback gets the trimmed text, while the field checked below keeps the blanks the user
    // typed; a failure must leave the entry as it was.
    EXPECT_EQ(reasons.last(), QStringLiteral("Continua sem imprimir"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("reopen-error"))->text(), DesktopReopenDialog::failureLine(*l10n));
    EXPECT_EQ(reason->toPlainText(), QStringLiteral("  Continua sem imprimir  "));
    EXPECT_FALSE(dialogClosed);
    failing = false;
    press(QStringLiteral("reopen-submit"));
    ASSERT_TRUE(waitUntil([&] { return dialogClosed; }));
    EXPECT_EQ(calls, 2);
}

// Closing has two rules, checked in turn: with an unsent reason it asks, and while a send is
// running it does nothing at all.
TEST_F(DesktopTicketComposerTest, TheReopenDialogAsksBeforeDroppingTheReasonAndNeverWhileSending)
{
    auto root = host();
    auto gate = std::make_shared<SupportHeldAnswer>();
    bool dialogClosed = false;
    startDetached(
        [](QWidget* parent, const AppLocalizations& l10n, std::shared_ptr<SupportHeldAnswer> held, bool& done) -> QCoro::Task<> {
            // The callback holds the gate by value, and its wait keeps the dialog in the sending
            // state until the test releases it.
            auto open = openDesktopReopenDialog(parent, l10n, [held](QString) -> QCoro::Task<void> {
                auto wait = held->wait();
                co_await std::move(wait);
            });
            co_await std::move(open);
            done = true;
        }(root.get(), *l10n, gate, dialogClosed),
        "test");
    settle();
    auto* dialog = anywhere<DesktopReopenDialog>(QStringLiteral("desktop-reopen-dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("reopen-reason"))->setPlainText(QStringLiteral("Voltou a falhar"));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->findChild<QLabel*>(QStringLiteral("confirm-dialog-title"))->text(),
              QStringLiteral("Descartar solicitação não enviada?"));
    question()->reject();
    settle();
    EXPECT_FALSE(dialogClosed);

    press(QStringLiteral("reopen-submit"));
    // Waits until the send has really reached the callback; closing before that would test the
    // idle dialog again.
    ASSERT_TRUE(waitUntil([&] { return gate->waiting == 1; }));
    EXPECT_TRUE(dialog->sending());
    dialog->reject();
    dialog->close();
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Letting the callback finish without an error counts as success, and the dialog then closes
    // by itself.
    gate->released = true;
    ASSERT_TRUE(waitUntil([&] { return dialogClosed; }));
}

} // namespace
} // namespace mesavo::ui::test
