/*
 * Runs the conversation screen of one support ticket, together with the panel that takes the reply
 * bar's place once the ticket is closed. A test stores ticket and message documents on the test
 * server, shows the screen under a host widget and waits for the polled listeners to carry the
 * documents into the widgets. Results are checked from two sides: widgets found by object name,
 * and fields the screen wrote back to the server. The ticket handed to open() is just the starting
 * state, so a test can make it disagree with the stored document.
 */
#include "support_screens_fixture.h"

#include "support/tickets/closed_ticket_panel.h"
#include "support/tickets/support_ticket_detail_screen.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

class SupportTicketDetailScreenTest : public SupportScreensFixture {
protected:
    // Gives the screens a cloud app of their own, built from a copied config, so the short delays
    // apply to this app alone.
    SupportTicketDetailScreenTest()
    {
        signIn();
        // Listeners poll quickly so the test sees documents change.
        auto config = server.cloudConfig();
        // Short enough for fixed waits to span several polls: the 150 ms pause in the foreground
        // test covers more than three.
        config.conversationPoll = std::chrono::milliseconds(40);
        fastCloud = std::make_unique<cloud::CloudApp>(config, secrets);
        // A failure throws out of the constructor, so no test body runs on an app that isn't
        // initialized.
        mesavo::test::waitOrThrow(fastCloud->ensureInitialized());
        // Retry waits start from 2 ms so that repeated calls don't use up the time limits of the
        // waits.
        fastCloud->firestore().setRetryBaseDelay(std::chrono::milliseconds(2));
    }

    // The screen is a child of root, which owns it, so the returned pointer is good only while
    // root lives. Without onClose the screen gets an empty function.
    SupportTicketDetailScreen* open(QWidget* root, const SupportTicket& ticket, bool desktop, std::function<void()> onClose = {})
    {
        SupportTicketDetailScreen::Options options;
        options.desktopMode = desktop;
        options.onClose = std::move(onClose);
        options.cloud = fastCloud.get();
        options.store = &store;
        // Shared rather than handed over: a test can still switch the foreground after the screen
        // is built.
        options.foreground = foreground;
        options.pressMilliseconds = 5;
        auto* screen = new SupportTicketDetailScreen(*l10n, ticket, uid, QStringLiteral("dona@pizza.com"), std::move(options), root);
        // The screen is a bare child with no layout placing it, so it takes root's size once here.
        screen->resize(root->size());
        screen->show();
        return screen;
    }

    // Builds the local starting state only; putTicket() stores the document separately. The
    // subject is the same for each id, and the fields not set here keep their defaults.
    SupportTicket ticket(const QString& id, const QString& status = QStringLiteral("aberto"))
    {
        SupportTicket t;
        t.id = id;
        t.subject = QStringLiteral("Impressora não conecta");
        t.status = status;
        return t;
    }

    // Tells which page is in front at the bottom, the reply bar or the closed panel. The stack and
    // a current page must exist, since neither pointer is checked.
    static QString bottomName(SupportTicketDetailScreen* screen)
    {
        return screen->findChild<QStackedWidget*>(QStringLiteral("support-detail-bottom"))->currentWidget()->objectName();
    }
    // The same for the message area, where the tests tell the empty page from the list.
    static QString messagesName(SupportTicketDetailScreen* screen)
    {
        return screen->findChild<QStackedWidget*>(QStringLiteral("support-detail-messages"))->currentWidget()->objectName();
    }
    // Tests for the presence of ownerReadAt, not its value, so even a seeded 5 counts as read.
    bool readMark(const QString& ticketId, const QString& messageId) const
    {
        return server.fieldValue(ticketPath(ticketId) + QStringLiteral("/messages/") + messageId, QStringLiteral("ownerReadAt")).has_value();
    }

    // The screen keeps a raw pointer to this app. Each test's root is a local of the test body and
    // goes first, taking the screen with it.
    std::unique_ptr<cloud::CloudApp> fastCloud;
    std::shared_ptr<SupportTestForeground> foreground = std::make_shared<SupportTestForeground>();
};

// Follows one ticket from an empty conversation through a reply, closing and reopening, all on the
// same screen, so each stage starts from what the last one left.
TEST_F(SupportTicketDetailScreenTest, AReplyIsSentOnceAndTheClosedPanelSwapsIn)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora não conecta"), QStringLiteral("respondido"));
    auto root = host();
    auto* screen = open(root.get(), ticket(QStringLiteral("t1"), QStringLiteral("respondido")), false);
    ASSERT_TRUE(waitUntil([&] { return messagesName(screen) == QStringLiteral("support-detail-empty"); }));
    // Status "respondido" is grouped under "Em andamento"; the same label turns to "Finalizados"
    // for "fechado" further down.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("support-detail-subtitle"))->text(), QStringLiteral("Ticket · Em andamento"));
    EXPECT_EQ(bottomName(screen), QStringLiteral("support-reply-bar"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("support-detail-category"))->text(), QStringLiteral("GERAL"));
    // The subject is typed text. A QLabel left to detect the format could render markup in it, so
    // plain text is required.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("support-detail-title"))->textFormat(), Qt::PlainText);

    auto* input = screen->findChild<QPlainTextEdit*>(QStringLiteral("support-reply-input"));
    input->setPlainText(QStringLiteral("  \n "));
    // Lets requests from the opening finish before the log is cleared, otherwise they could be
    // counted against the blank reply.
    QTest::qWait(100);
    server.clearLog();
    mesavo::test::waitOrThrow(screen->sendReply());
    EXPECT_FALSE(screen->sending());
    // Neither count can be negative, so a sum of 0 proves that a reply of blanks started no
    // transaction and committed nothing.
    EXPECT_EQ(server.countRequests(QStringLiteral(":beginTransaction")) + server.countRequests(QStringLiteral(":commit")), 0);

    input->setPlainText(QStringLiteral("  Obrigado, funcionou!  "));
    press(QStringLiteral("support-reply-send"));
    // The second press arrives while the first reply is still on its way; the count of stored
    // messages below shows whether it was ignored.
    press(QStringLiteral("support-reply-send"));
    EXPECT_TRUE(screen->sending());
    // During a send, leaving is refused outright: the answer is false although nobody answered a
    // question.
    EXPECT_FALSE(mesavo::test::waitOrThrow(screen->confirmLeave()));
    ASSERT_TRUE(waitUntil([&] { return !screen->sending(); }));
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // The ticket started without messages, so the documents under its messages path are exactly
    // those the two presses made.
    int messages = 0;
    for (const auto& path : server.documentPaths())
        if (path.startsWith(ticketPath(QStringLiteral("t1")) + QStringLiteral("/messages/")))
            ++messages;
    EXPECT_EQ(messages, 1);
    // The list appears once the listener has delivered the stored reply, which can be later than
    // the end of the send.
    ASSERT_TRUE(waitUntil([&] { return messagesName(screen) == QStringLiteral("support-detail-list"); }));

    // The support team closes it: the panel takes the bar's place, and goes when it is reopened.
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora não conecta"), QStringLiteral("fechado"));
    ASSERT_TRUE(waitUntil([&] { return bottomName(screen) == QStringLiteral("closed-ticket-panel"); }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("support-detail-subtitle"))->text(), QStringLiteral("Ticket · Finalizados"));
    // No closure cycle was passed for this ticket, and the panel watches cycle 1.
    EXPECT_EQ(screen->closedPanel()->watchedCycle(), 1);
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora não conecta"), QStringLiteral("aberto"));
    ASSERT_TRUE(waitUntil([&] { return bottomName(screen) == QStringLiteral("support-reply-bar"); }));
}

// The stored status wins over the one the screen started with. The reply is refused, the reason
// follows the general error text, and the draft stays in the field.
TEST_F(SupportTicketDetailScreenTest, AFailedReplyKeepsTheTextAndSaysWhy)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora não conecta"), QStringLiteral("fechado"));
    auto root = host();
    // Opened as still open; the ticket was closed meanwhile.
    auto* screen = open(root.get(), ticket(QStringLiteral("t1")), false);
    auto* input = screen->findChild<QPlainTextEdit*>(QStringLiteral("support-reply-input"));
    input->setPlainText(QStringLiteral("Oi"));
    mesavo::test::waitOrThrow(screen->sendReply());
    EXPECT_EQ(snackbarText(screen), QStringLiteral("Não foi possível enviar a resposta: Este atendimento foi finalizado."));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("Oi"));
}

// Three messages cover the cases: m1 from support and unread, m2 from the owner, m3 from support
// and already read. Only m1 may gain a mark, and only after the screen comes to the foreground.
TEST_F(SupportTicketDetailScreenTest, DesktopReadMarksOnlyInTheForeground)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora"), QStringLiteral("respondido"), 1000,
              Json{{"unreadByOwner", {{"booleanValue", true}}}, {"lastMessageSenderType", {{"stringValue", "support"}}}});
    putMessage(QStringLiteral("t1"), QStringLiteral("m1"), QStringLiteral("support"), QStringLiteral("Já verificou o cabo?"), 1);
    putMessage(QStringLiteral("t1"), QStringLiteral("m2"), QStringLiteral("user"), QStringLiteral("Sim"), 2);
    // Firestore's JSON names the type of each value and carries integers as strings, hence "5" in
    // quotes.
    putMessage(QStringLiteral("t1"), QStringLiteral("m3"), QStringLiteral("support"), QStringLiteral("Lida"), 3,
               Json{{"ownerReadAt", {{"integerValue", "5"}}}});
    // Set before open() so the screen is in the background from its first snapshot on.
    foreground->isActive = false;
    auto root = host();
    auto* screen = open(root.get(), ticket(QStringLiteral("t1"), QStringLiteral("respondido")), true, [] {});
    ASSERT_TRUE(waitUntil([&] { return messagesName(screen) == QStringLiteral("support-detail-list"); }));
    // That nothing happens can't be waited for, so the test pauses for more than three polls to
    // give a wrong mark time to appear.
    QTest::qWait(150);
    EXPECT_FALSE(readMark(QStringLiteral("t1"), QStringLiteral("m1")));
    EXPECT_EQ(server.fieldValue(ticketPath(QStringLiteral("t1")), QStringLiteral("unreadByOwner")), (Json{{"booleanValue", true}}));
    // In the background the message isn't even queued as seen, so there is nothing left over to
    // send later.
    EXPECT_TRUE(screen->pendingSeenIds().isEmpty());

    // No document changes here; the switch to the foreground alone has to make the open screen
    // mark what it already shows.
    foreground->set(true);
    ASSERT_TRUE(waitUntil([&] { return readMark(QStringLiteral("t1"), QStringLiteral("m1")); }));
    // The ticket's own unread flag is waited for separately, because it need not change at the
    // same moment as the message's mark.
    ASSERT_TRUE(waitUntil([&] { return server.fieldValue(ticketPath(QStringLiteral("t1")), QStringLiteral("unreadByOwner")) == Json{{"booleanValue", false}}; }));
    // Read marks belong to support's messages; the owner's own message stays without one.
    EXPECT_FALSE(readMark(QStringLiteral("t1"), QStringLiteral("m2")));
    // The mark arrives on the stream and the pending id is released.
    ASSERT_TRUE(waitUntil([&] { return screen->pendingSeenIds().isEmpty(); }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("support-detail-subtitle"))->text(), QStringLiteral("Ticket · Em andamento"));
    // The back button is there on this desktop screen, which was given a close handler; the
    // page-mode test below expects none.
    EXPECT_NE(screen->findChild<QToolButton*>(QStringLiteral("support-detail-back")), nullptr);
}

// The foreground is off as in the desktop test, yet here the mark must come without switching it
// on.
TEST_F(SupportTicketDetailScreenTest, PageModeMarksAtOnceWhateverTheForeground)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora"), QStringLiteral("respondido"));
    putMessage(QStringLiteral("t1"), QStringLiteral("m1"), QStringLiteral("support"), QStringLiteral("Olá"), 1);
    foreground->isActive = false;
    auto root = host();
    auto* screen = open(root.get(), ticket(QStringLiteral("t1")), false);
    ASSERT_TRUE(waitUntil([&] { return readMark(QStringLiteral("t1"), QStringLiteral("m1")); }));
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("support-detail-back")), nullptr);
}

// Blanks don't count as a draft, so the first call answers true with no dialog. With real text the
// dialog's outcome decides both the answer and what is left in the field.
TEST_F(SupportTicketDetailScreenTest, LeavingAsksOnlyForUnsentText)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora"));
    auto root = host();
    auto* screen = open(root.get(), ticket(QStringLiteral("t1")), true, [] {});
    auto* input = screen->findChild<QPlainTextEdit*>(QStringLiteral("support-reply-input"));
    input->setPlainText(QStringLiteral("   "));
    EXPECT_TRUE(mesavo::test::waitOrThrow(screen->confirmLeave()));
    EXPECT_EQ(question(), nullptr);
    input->setPlainText(QStringLiteral("rascunho"));
    // The rejected case has to come first: it keeps "rascunho" in the field for the second round,
    // while accepting empties it.
    const struct {
        bool discard;
        bool answer;
        QString left;
    } cases[] = {{false, false, QStringLiteral("rascunho")}, {true, true, QString()}};
    for (const auto& c : cases) {
        // The answer starts as the opposite of the expected one, so the check can pass only if the
        // coroutine wrote it. For the accepted case it starts as false.
        bool done = false, answer = !c.answer;
        // The question must be answered while confirmLeave() is pending, so the call runs in its
        // own coroutine. The lambda captures nothing: its parameters live in the coroutine frame,
        // whereas captures would go with the temporary lambda. The two references stay valid
        // because the round waits for done.
        [](SupportTicketDetailScreen* s, bool& finished, bool& value) -> QCoro::Task<> {
            auto ask = s->confirmLeave();
            value = co_await std::move(ask);
            finished = true;
        }(screen, done, answer);
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        if (c.discard)
            question()->accept();
        else
            question()->reject();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(input->toPlainText(), c.left);
    }
}

// Takes one closed ticket through choosing stars, a failed and a repeated submission, then a
// reopen request. The steps build on each other: the last star and the comment from the loop are
// what gets submitted.
TEST_F(SupportTicketDetailScreenTest, TheClosedPanelRatesOnceAndAsksToReopen)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora"), QStringLiteral("fechado"), 1000,
              Json{{"resolutionSummary", {{"stringValue", "   "}}}, {"closedReason", {{"stringValue", "duplicado"}}},
                   {"closedAt", {{"integerValue", "1000"}}}});
    auto root = host();
    SupportTicket closed = ticket(QStringLiteral("t1"), QStringLiteral("fechado"));
    // Blank on purpose, as in the stored document, so the panel must treat blanks as no summary
    // and show the legacy text both before and after the first snapshot.
    closed.resolutionSummary = QStringLiteral("   ");
    closed.closedReason = QStringLiteral("duplicado");
    auto* screen = open(root.get(), closed, false);
    auto* panel = screen->closedPanel();
    EXPECT_EQ(bottomName(screen), QStringLiteral("closed-ticket-panel"));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("closed-ticket-resolution"))->text(), l10n->supportLegacyResolution());
    auto* comment = panel->findChild<QPlainTextEdit*>(QStringLiteral("closed-ticket-comment"));
    EXPECT_TRUE(comment->isHidden());
    // One star count for each question: 2 gives the low one, 3 the medium one and 5 the high one.
    // Ending on 5 fixes the rating expected on the server.
    const struct {
        int star;
        QString hint;
    } stars[] = {{2, l10n->supportRatingLowQuestion()}, {3, l10n->supportRatingMediumQuestion()}, {5, l10n->supportRatingHighQuestion()}};
    for (const auto& s : stars) {
        press(QStringLiteral("closed-ticket-star-%1").arg(s.star));
        EXPECT_EQ(panel->selectedRating(), s.star);
        EXPECT_EQ(comment->placeholderText(), s.hint);
        EXPECT_FALSE(comment->isHidden());
        comment->setPlainText(QStringLiteral("Rápido"));
    }
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("Rápido"));
    // A typed comment is unsent text too.
    startDetached(
        [](SupportTicketDetailScreen* s) -> QCoro::Task<> {
            auto ask = s->confirmLeave();
            co_await std::move(ask);
        }(screen),
        "test");
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    question()->reject();
    // Lets the rejected question's coroutine finish before the rating starts.
    settle();

    // A failed rating keeps the stars and the comment.
    server.failNext(QStringLiteral(":beginTransaction"), 503);
    // The forced 503 hits the start of the transaction, so nothing is written and the same rating
    // can be sent again.
    mesavo::test::waitOrThrow(panel->submitRating());
    EXPECT_EQ(snackbarText(screen), l10n->supportRatingError());
    EXPECT_EQ(panel->selectedRating(), 5);
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("Rápido"));
    EXPECT_TRUE(panel->findChild<QPushButton*>(QStringLiteral("closed-ticket-send-rating"))->isEnabled());
    // Only the next matching request was set to fail, so this second try goes through.
    mesavo::test::waitOrThrow(panel->submitRating());
    EXPECT_TRUE(comment->toPlainText().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !panel->findChild<QWidget*>(QStringLiteral("closed-ticket-rated"))->isHidden(); }, 8000));
    // The document is named after the closure cycle, so the rating belongs to this closing of the
    // ticket and not to the ticket as a whole.
    EXPECT_EQ(server.fieldValue(ticketPath(QStringLiteral("t1")) + QStringLiteral("/evaluations/cycle_1"), QStringLiteral("rating")), (Json{{"integerValue", "5"}}));

    // The reopen request through the page-mode sheet: a blank reason keeps the sheet open.
    auto* reopen = panel->findChild<QPushButton*>(QStringLiteral("closed-ticket-reopen"));
    EXPECT_FALSE(reopen->isHidden());
    reopen->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QPlainTextEdit>(QStringLiteral("reopen-sheet-reason")) != nullptr; }));
    anywhere<QPlainTextEdit>(QStringLiteral("reopen-sheet-reason"))->setPlainText(QStringLiteral("  "));
    press(QStringLiteral("reopen-sheet-submit"));
    // Gives the sheet time to close, so finding it afterwards shows that it really stayed.
    settle();
    ASSERT_NE(anywhere<QPlainTextEdit>(QStringLiteral("reopen-sheet-reason")), nullptr);
    anywhere<QPlainTextEdit>(QStringLiteral("reopen-sheet-reason"))->setPlainText(QStringLiteral(" Ainda falha "));
    press(QStringLiteral("reopen-sheet-submit"));
    // The notice and the button exclude each other: once the request is pending, reopening is no
    // longer offered.
    ASSERT_TRUE(waitUntil([&] { return !panel->findChild<QWidget*>(QStringLiteral("closed-ticket-reopen-pending"))->isHidden(); }, 8000));
    EXPECT_TRUE(reopen->isHidden());
    EXPECT_EQ(server.fieldValue(ticketPath(QStringLiteral("t1")) + QStringLiteral("/reopen_requests/cycle_1"), QStringLiteral("status")),
              (Json{{"stringValue", "pending"}}));
    EXPECT_FALSE(panel->busy());
}

// Compares the panel's height before and after a star brings up the comment field and its button,
// in a host tall enough for both.
TEST_F(SupportTicketDetailScreenTest, TheClosedPanelGrowsWithTheRatingFormWhileThereIsRoom)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora"), QStringLiteral("fechado"), 1000,
              Json{{"resolutionSummary", {{"stringValue", "Trocamos o cabo."}}}, {"closedAt", {{"integerValue", "1000"}}}});
    auto root = host(1180, 900);
    SupportTicket closed = ticket(QStringLiteral("t1"), QStringLiteral("fechado"));
    closed.resolutionSummary = QStringLiteral("Trocamos o cabo.");
    auto* screen = open(root.get(), closed, true);
    auto* panel = screen->closedPanel();
    auto* body = panel->findChild<QWidget*>(QStringLiteral("closed-ticket-body"));
    // Layout changes are applied through the event loop, so the height is only meaningful after
    // settling, here and again after the press.
    settle();
    const int before = panel->height();
    press(QStringLiteral("closed-ticket-star-4"));
    settle();
    // The comment and its button show: the panel takes their room (up to its cap) instead of scrolling them away.
    ASSERT_LT(body->sizeHint().height(), 390);
    // These comparisons rely on the content being under 390. Taller content could reach the cap,
    // and the panel could then be shorter than its body.
    EXPECT_GT(panel->height(), before);
    EXPECT_GE(panel->height(), body->sizeHint().height());
    // With room to spare nothing in the panel scrolls, its top line included.
    EXPECT_FALSE(panel->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
}

// Uses cycle 2 throughout, so the test also shows that the request is looked up under the ticket's
// current cycle.
TEST_F(SupportTicketDetailScreenTest, ARejectedRequestTellsToOpenANewOne)
{
    putTicket(QStringLiteral("t1"), QStringLiteral("Impressora"), QStringLiteral("fechado"), 1000,
              Json{{"closureCycle", {{"integerValue", "2"}}}});
    // The name must match closureCycle: with 2 on the ticket, a request stored as cycle_1 would
    // belong to an earlier closing.
    server.putDocument(ticketPath(QStringLiteral("t1")) + QStringLiteral("/reopen_requests/cycle_2"),
                       Json{{"status", {{"stringValue", "rejected"}}}, {"createdAt", {{"timestampValue", "2026-01-01T00:00:00Z"}}}});
    auto root = host();
    SupportTicket closed = ticket(QStringLiteral("t1"), QStringLiteral("fechado"));
    // Set on the local ticket as well, because the watched cycle is checked at once, without
    // waiting for the stored document.
    closed.closureCycle = 2;
    auto* screen = open(root.get(), closed, false);
    auto* panel = screen->closedPanel();
    EXPECT_EQ(panel->watchedCycle(), 2);
    ASSERT_TRUE(waitUntil([&] { return !panel->findChild<QWidget*>(QStringLiteral("closed-ticket-reopen-rejected"))->isHidden(); }));
    // A rejection leaves the button hidden, so the same closing can't be asked about twice.
    EXPECT_TRUE(panel->findChild<QPushButton*>(QStringLiteral("closed-ticket-reopen"))->isHidden());
}

} // namespace
} // namespace mesavo::ui::test
