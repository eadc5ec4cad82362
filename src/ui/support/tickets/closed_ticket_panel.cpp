/*
 * Lays out the closing summary, the rating card and the reopen area once, then only refills, shows
 * or hides them. setTicket updates the summary and, when the closure cycle changes, watchCycle
 * subscribes to that cycle's evaluation and reopen request. Their callbacks store what arrives and
 * call rebuildEvaluation or rebuildReopen, which derive the visible widgets from it. submitRating
 * and requestReopen write through the screen's repository without touching the stored documents;
 * the watches bring the result back. Callbacks and coroutines hold a QPointer, as the panel can
 * disappear while they wait.
 */
#include "support/tickets/closed_ticket_panel.h"

#include "cloud/cloud_app.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "support/desktop/desktop_ticket_composer.h"
#include "support/tickets/support_look.h"
#include "support/tickets/support_ticket_detail_screen.h"
#include "support/views/support_ticket_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

using support_look::kBrand;
using support_look::kInk;
using support_look::kMuted;

namespace closed_panel_detail {

const QColor kAmber{0xE3, 0x9B, 0x16};
const QColor kPending{0x7B, 0x4A, 0xB5};
const QColor kRejected{0x77, 0x5C, 0x52};

// The name serves twice: it identifies the notice and is the style sheet's id selector, which
// confines the background to this frame and off its children. It must therefore be valid as a
// style-sheet id. The tint is the text's own colour at alpha 20 of 255, about 8 %.
QWidget* closedNotice(MaterialIcon icon, const QString& text, const QColor& color, const QString& name, QWidget* parent)
{
    auto* notice = new QFrame(parent);
    notice->setObjectName(name);
    notice->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 13px; }").arg(name, support_look::rgba(color, 20)));
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, 18, color, notice), 0, Qt::AlignTop);
    row->addWidget(support_look::label(text, 13, 700, color, notice), 1);
    return notice;
}

} // namespace closed_panel_detail

using namespace closed_panel_detail;

// The scroll area keeps the first size hint of its content; the content's own hint is the one that grows.
QSize ClosedTicketPanel::sizeHint() const
{
    // The frame's own hint supplies the width, and is the whole answer while there is no scroll
    // area or content yet.
    const QSize frame = QFrame::sizeHint();
    if (!m_scroll || !m_scroll->widget())
        return frame;
    const QWidget* body = m_scroll->widget();
    // The height is the larger of the content's hint and what its wrapped labels need at the
    // viewport's present width. A content of 300 px under a 1 px top line gives 301.
    int content = body->sizeHint().height();
    // Wrapped texts take the height they need at the width they are given.
    if (const int width = m_scroll->viewport()->width(); width > 0 && body->hasHeightForWidth())
        content = std::max(content, body->heightForWidth(width));
    // The panel's top line is drawn inside it, above the content.
    return {frame.width(), content + height() - contentsRect().height()};
}

// Watches the scroll area's content. A layout request there follows a child being shown, hidden or
// given another text, and updateGeometry makes the surrounding layout ask for sizeHint again. The
// event is passed on, so the content still lays itself out.
bool ClosedTicketPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && m_scroll && watched == m_scroll->widget())
        updateGeometry();
    return QFrame::eventFilter(watched, event);
}

// The screen creates this panel from inside its own constructor, so only its font() is used here,
// which depends on nothing but the options. The repository, the owner and the ticket are asked for
// later. The stored reference stays valid because the panel is a descendant of that screen.
ClosedTicketPanel::ClosedTicketPanel(SupportTicketDetailScreen& screen, const AppLocalizations& l10n, QWidget* parent)
    : QFrame(parent), m_screen(screen), m_l10n(l10n)
{
    setObjectName(QStringLiteral("closed-ticket-panel"));
    setStyleSheet(QStringLiteral("#closed-ticket-panel { background: white; border-top-left-radius: 24px; border-top-right-radius: 24px;"
                                 " border-top: 1px solid #EEE4DC; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content takes the viewport's width, so its texts wrap; with the horizontal bar switched
    // off, anything wider would be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("closed-ticket-body"));
    body->setStyleSheet(QStringLiteral("#closed-ticket-body { background: transparent; }"));
    scroll->setWidget(body);
    outer->addWidget(scroll);
    m_scroll = scroll;
    // The scroll area does not pass its content's growth on: the rating form would scroll out of sight
    // while the conversation above still had room to give.
    body->installEventFilter(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    auto* circle = new QFrame(body);
    circle->setFixedSize(36, 36);
    circle->setStyleSheet(QStringLiteral("background: #E6F4EA; border-radius: 18px;"));
    auto* circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(0, 0, 0, 0);
    circleRow->addWidget(new IconLabel(MaterialIcon::checkCircle, 22, QColor(0x2E, 0x7D, 0x32), circle), 0, Qt::AlignCenter);
    header->addWidget(circle);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* title = support_look::label(l10n.supportServiceFinished(), 15, 700, kInk, body);
    // Replaces the font set by the label helper, because the screen's font differs between desktop
    // and page mode.
    title->setFont(screen.font(15, 700, true));
    titles->addWidget(title);
    // Starts empty, like the resolution below; setTicket fills both.
    m_closedAt = support_look::label(QString(), 12, 500, kMuted, body);
    m_closedAt->setObjectName(QStringLiteral("closed-ticket-at"));
    m_closedAt->setFont(screen.font(12, 500, false));
    titles->addWidget(m_closedAt);
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_resolution = support_look::label(QString(), 13, 500, kInk, body);
    m_resolution->setObjectName(QStringLiteral("closed-ticket-resolution"));
    m_resolution->setFont(screen.font(13, 500, false));
    column->addWidget(m_resolution);

    // The rating card: the form until this closing is rated, then the thanks.
    m_evaluationCard = new QFrame(body);
    // rebuildEvaluation selects the card by this name in its style sheets, so the two have to
    // change together.
    m_evaluationCard->setObjectName(QStringLiteral("closed-ticket-evaluation"));
    m_evaluationColumn = new QVBoxLayout(m_evaluationCard);
    m_evaluationColumn->setContentsMargins(14, 12, 14, 12);
    m_evaluationColumn->setSpacing(8);
    m_ratingForm = new QWidget(m_evaluationCard);
    auto* form = new QVBoxLayout(m_ratingForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    auto* question = support_look::label(l10n.supportRateService(), 14, 700, kInk, m_ratingForm);
    question->setFont(screen.font(14, 700, false));
    form->addWidget(question);
    auto* starsRow = new QHBoxLayout();
    starsRow->setSpacing(2);
    // Star k is stored at index k - 1. setRating walks the same range of 1 to 5 and relies on all
    // five being there.
    for (int k = 1; k <= 5; ++k) {
        auto* star = new QToolButton(m_ratingForm);
        star->setObjectName(QStringLiteral("closed-ticket-star-%1").arg(k));
        star->setFixedSize(36, 36);
        star->setIconSize(QSize(28, 28));
        star->setAutoRaise(true);
        star->setCursor(Qt::PointingHandCursor);
        connect(star, &QToolButton::clicked, this, [this, k] {
            // A press is ignored while a rating is being sent, so the stars on screen stay the
            // ones that were submitted.
            if (!m_submittingRating)
                setRating(k);
        });
        starsRow->addWidget(star);
        m_stars.append(star);
    }
    starsRow->addStretch(1);
    form->addLayout(starsRow);
    m_comment = new QPlainTextEdit(m_ratingForm);
    m_comment->setObjectName(QStringLiteral("closed-ticket-comment"));
    // The field may be one to three lines high, plus 18 px for its surroundings. A line spacing of
    // 17 gives a range of 35 to 69 px.
    const int line = QFontMetrics(m_comment->font()).lineSpacing();
    m_comment->setMinimumHeight(line + 18);
    m_comment->setMaximumHeight(3 * line + 18);
    m_comment->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid #E2D2C6; border-radius: 10px; padding: 4px 8px; }"));
    form->addWidget(m_comment);
    m_sendRating = new QPushButton(l10n.supportSendRating(), m_ratingForm);
    m_sendRating->setObjectName(QStringLiteral("closed-ticket-send-rating"));
    m_sendRating->setProperty(variant::property, variant::filled);
    connect(m_sendRating, &QPushButton::clicked, this, [this] { startDetached(submitRating(), "[SUPORTE] Avaliação:"); });
    form->addWidget(m_sendRating, 0, Qt::AlignRight);
    m_evaluationColumn->addWidget(m_ratingForm);
    m_ratedView = new QWidget(m_evaluationCard);
    m_ratedView->setObjectName(QStringLiteral("closed-ticket-rated"));
    auto* rated = new QHBoxLayout(m_ratedView);
    rated->setContentsMargins(0, 0, 0, 0);
    rated->setSpacing(2);
    for (int k = 1; k <= 5; ++k) {
        auto* star = new QLabel(m_ratedView);
        // The stars here are characters of the icon font; rebuildEvaluation sets the filled or
        // outlined glyph.
        star->setFont(DesktopFonts::icon(20));
        m_ratedStars.append(star);
        rated->addWidget(star);
    }
    rated->addSpacing(8);
    auto* thanks = support_look::label(l10n.supportThanksForRating(), 13, 700, kInk, m_ratedView);
    thanks->setFont(screen.font(13, 700, false));
    rated->addWidget(thanks, 1);
    m_evaluationColumn->addWidget(m_ratedView);
    column->addWidget(m_evaluationCard);

    // The button and the two notices share this area, and rebuildReopen leaves exactly one of them
    // visible.
    m_reopenArea = new QWidget(body);
    auto* reopen = new QVBoxLayout(m_reopenArea);
    reopen->setContentsMargins(0, 0, 0, 0);
    m_reopenButton = new QPushButton(l10n.supportProblemNotResolved(), m_reopenArea);
    m_reopenButton->setObjectName(QStringLiteral("closed-ticket-reopen"));
    m_reopenButton->setProperty(variant::property, variant::outlined);
    m_reopenButton->setIcon(makeIcon(MaterialIcon::replay, kBrand, 18));
    m_reopenButton->setMinimumHeight(42);
    connect(m_reopenButton, &QPushButton::clicked, this, [this] { startDetached(requestReopen(), "[SUPORTE] Reabertura:"); });
    reopen->addWidget(m_reopenButton);
    m_pendingNotice = closedNotice(MaterialIcon::hourglassEmpty, l10n.supportReopenUnderReview(), kPending,
                                   QStringLiteral("closed-ticket-reopen-pending"), m_reopenArea);
    reopen->addWidget(m_pendingNotice);
    m_rejectedNotice = closedNotice(MaterialIcon::lock, l10n.supportReopenRejectedCreateNew(), kRejected,
                                    QStringLiteral("closed-ticket-reopen-rejected"), m_reopenArea);
    reopen->addWidget(m_rejectedNotice);
    column->addWidget(m_reopenArea);
    // Takes up spare height, so the content stays at the top when the panel is taller than it
    // needs.
    column->addStretch(1);

    // The starting state: no star chosen and no document known. These calls reach the comment
    // field, both rating views and both notices, so they have to come after all of them exist.
    setRating(0);
    rebuildEvaluation();
    rebuildReopen();
}

ClosedTicketPanel::~ClosedTicketPanel() = default;

// Meant to be called again for each update of a closed ticket. The texts are refreshed every time,
// but the watches restart only for another closure cycle: going from cycle 1 to 2 subscribes anew,
// a further update within cycle 2 does not.
void ClosedTicketPanel::setTicket(const SupportTicket& ticket)
{
    // Stored first, since watchCycle takes the ticket's id from it.
    m_ticket = ticket;
    m_closedAt->setText(ticket.closedAt ? support::supportTimeText(*ticket.closedAt) : QString());
    // A ticket without a closing time gets no line at all rather than a blank one.
    m_closedAt->setVisible(ticket.closedAt.has_value());
    m_resolution->setText(support::supportResolutionText(m_l10n, ticket));
    if (ticket.effectiveClosureCycle() != m_cycle)
        watchCycle(ticket.effectiveClosureCycle());
}

// Going back to -1 has two effects. An answer that still arrives fails the cycle comparison in its
// callback, and the next setTicket subscribes again even if the ticket returns in the same cycle.
// This relies on -1 not being a real cycle.
void ClosedTicketPanel::stop()
{
    m_evaluationSubscription.reset();
    m_reopenSubscription.reset();
    m_cycle = -1;
}

// The cycle is stored before subscribing because each callback compares its captured cycle with
// it: a late answer for cycle 1 is dropped once cycle 2 is followed. Both documents are cleared
// first, so the previous closing's rating and request do not stay on screen until the first
// answers arrive.
void ClosedTicketPanel::watchCycle(qint64 cycle)
{
    m_cycle = cycle;
    m_evaluation.reset();
    m_reopenRequest.reset();
    rebuildEvaluation();
    rebuildReopen();
    // The repository lives only for this call; the two listeners kept as members are what remains
    // of it.
    const auto repo = m_screen.repository();
    const QString uid = m_screen.ownerUid();
    const auto interval = m_screen.pollInterval();
    QPointer<ClosedTicketPanel> self(this);
    m_evaluationSubscription = repo.watchEvaluation(
        cycle, m_ticket.id, uid, interval,
        [self, cycle](std::optional<SupportTicketEvaluation> evaluation) {
            if (!self || self->m_cycle != cycle)
                return;
            self->m_evaluation = evaluation;
            self->rebuildEvaluation();
        },
        [self, cycle](const cloud::CloudError&) {
            // A failed stream counts as no document.
            if (!self || self->m_cycle != cycle)
                return;
            self->m_evaluation.reset();
            self->rebuildEvaluation();
        });
    m_reopenSubscription = repo.watchReopenRequest(
        cycle, m_ticket.id, uid, interval,
        [self, cycle](std::optional<SupportTicketReopenRequest> request) {
            if (!self || self->m_cycle != cycle)
                return;
            self->m_reopenRequest = request;
            self->rebuildReopen();
        },
        [self, cycle](const cloud::CloudError&) {
            // The same comparison as for a delivered document: a failure of an earlier cycle must
            // not clear the present request.
            if (!self || self->m_cycle != cycle)
                return;
            self->m_reopenRequest.reset();
            self->rebuildReopen();
        });
}

// Values outside 0 to 5 are clamped, so 7 becomes 5, and 0 stands for no choice. Star k is filled
// while k is not above the rating: 3 fills the first three and leaves two outlined. The comment
// field and the send button appear from one star on, matching the check in submitRating, and the
// field's prompt follows the rating.
void ClosedTicketPanel::setRating(int stars)
{
    m_selectedRating = std::clamp(stars, 0, 5);
    for (int k = 1; k <= 5; ++k) {
        auto* star = m_stars.at(k - 1);
        star->setIcon(makeIcon(k <= m_selectedRating ? MaterialIcon::starRate : MaterialIcon::starBorder, kAmber, 28));
        // Keeps the filled state readable on the button, which its icon alone would not tell.
        star->setProperty("filled", k <= m_selectedRating);
    }
    m_comment->setVisible(m_selectedRating > 0);
    m_sendRating->setVisible(m_selectedRating > 0);
    m_comment->setPlaceholderText(support::supportRatingQuestion(m_l10n, m_selectedRating));
}

QString ClosedTicketPanel::comment() const
{
    return m_comment->toPlainText();
}

void ClosedTicketPanel::clearComment()
{
    m_comment->clear();
}

// The thanks appear when an evaluation document is stored, not when a submit succeeds, so a rating
// delivered by the watch alone shows as well. A rating of 4 gives four filled stars and one
// outlined.
void ClosedTicketPanel::rebuildEvaluation()
{
    const bool rated = m_evaluation.has_value();
    m_ratingForm->setVisible(!rated);
    m_ratedView->setVisible(rated);
    m_evaluationCard->setStyleSheet(rated ? QStringLiteral("#closed-ticket-evaluation { background: #FFF4DD; border-radius: 14px; }")
                                          : QStringLiteral("#closed-ticket-evaluation { background: #FFFBF2; border: 1px solid #F3DDA8;"
                                                           " border-radius: 14px; }"));
    if (rated) {
        for (int k = 1; k <= 5; ++k) {
            auto* star = m_ratedStars.at(k - 1);
            star->setText(glyph(k <= m_evaluation->rating ? MaterialIcon::starRate : MaterialIcon::starBorder));
            star->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kAmber.name()));
        }
    }
}

// Without a request, or with a status other than these two, the button is offered. It is greyed
// while this panel's own request is on its way, a time when the document may not have arrived yet.
void ClosedTicketPanel::rebuildReopen()
{
    const QString status = m_reopenRequest ? m_reopenRequest->status : QString();
    const bool pending = status == QLatin1String("pending");
    const bool rejected = status == QLatin1String("rejected");
    m_pendingNotice->setVisible(pending);
    m_rejectedNotice->setVisible(rejected);
    m_reopenButton->setVisible(!pending && !rejected);
    m_reopenButton->setEnabled(!m_requestingReopen);
}

// Does nothing without a star or while an earlier submit is running. The flag is raised before the
// first wait, so a second click cannot get past the check. After a failure the stars and the
// comment stay for another try; after a success only the comment is cleared, and the watch turns
// the card into the thanks.
QCoro::Task<> ClosedTicketPanel::submitRating()
{
    if (m_selectedRating == 0 || m_submittingRating)
        co_return;
    m_submittingRating = true;
    m_sendRating->setEnabled(false);
    QPointer<ClosedTicketPanel> self(this);
    bool failed = false;
    try {
        const auto repo = m_screen.repository();
        // Cycle, comment, stars and id are read before the wait, so an update of the ticket
        // meanwhile does not change what is sent.
        auto submit = repo.submitEvaluation(m_screen.ticket().effectiveClosureCycle(), m_comment->toPlainText(), m_selectedRating,
                                            m_screen.ticket().id, m_screen.ownerUid());
        co_await std::move(submit);
    } catch (const std::exception& error) {
        // Only logged at this point: the panel may have been destroyed during the wait, so its
        // members are left alone until self has been checked.
        qDebug().noquote() << "[SUPORTE] Avaliação não enviada:" << error.what();
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        showSnackbar(this, SnackbarRequest(m_l10n.supportRatingError()));
    else
        m_comment->clear();
    m_submittingRating = false;
    m_sendRating->setEnabled(true);
}

// On the desktop the dialog both asks for the reason and sends it through the callback given to
// it. In page mode a bottom sheet returns the reason, and the request is then sent from here, with
// m_requestingReopen raised once there is a reason to send.
QCoro::Task<> ClosedTicketPanel::requestReopen()
{
    if (m_requestingReopen)
        co_return;
    QPointer<ClosedTicketPanel> self(this);
    const QString uid = m_screen.ownerUid();
    const QString email = m_screen.ownerEmail();
    if (m_screen.desktopMode()) {
        QPointer<SupportTicketDetailScreen> screen(&m_screen);
        // The callback reports failure by throwing, both for a screen that has gone and for a
        // request that was refused.
        auto dialog = openDesktopReopenDialog(&m_screen, m_l10n, [screen, uid, email](QString reason) -> QCoro::Task<void> {
            if (!screen)
                throw std::runtime_error("the conversation is gone");
            // Read when the reason is submitted rather than when the dialog opened, so the request
            // names the closure cycle in force at that moment.
            const SupportTicket ticket = screen->ticket();
            const auto repo = screen->repository();
            auto request = repo.requestReopen(ticket.effectiveClosureCycle(), reason, email, ticket.id, uid);
            co_await std::move(request);
        });
        co_await std::move(dialog);
        co_return;
    }
    auto ask = askReopenReason(&m_screen, m_l10n);
    const std::optional<QString> reason = co_await std::move(ask);
    // A dismissed sheet gives no reason. The flag has not been raised yet, so there is nothing to
    // undo.
    if (!self || !reason)
        co_return;
    m_requestingReopen = true;
    rebuildReopen();
    bool failed = false;
    try {
        // An own copy, unaffected by ticket updates that reach the screen during the wait.
        const SupportTicket ticket = m_screen.ticket();
        const auto repo = m_screen.repository();
        auto request = repo.requestReopen(ticket.effectiveClosureCycle(), *reason, email, ticket.id, uid);
        co_await std::move(request);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SUPORTE] Reabertura não pedida:" << error.what();
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        showSnackbar(this, SnackbarRequest(m_l10n.supportReopenError()));
    m_requestingReopen = false;
    // Makes the button usable again. If the watch has already delivered a pending or rejected
    // request, the button stays hidden behind that notice.
    rebuildReopen();
}

// The reason travels through a shared optional because the sheet deletes itself on closing, and
// its text field may be gone by the time the coroutine continues. Dismissing the sheet leaves the
// optional empty, which is the caller's sign to do nothing.
QCoro::Task<std::optional<QString>> ClosedTicketPanel::askReopenReason(QWidget* parent, const AppLocalizations& l10n)
{
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("reopen-sheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(10);
    column->addWidget(support_look::label(l10n.supportProblemNotResolved(), 18, 800, kInk, content));
    column->addWidget(support_look::label(l10n.supportReopenExplanation(), 13, 500, kMuted, content));
    auto* reason = new QPlainTextEdit(content);
    reason->setObjectName(QStringLiteral("reopen-sheet-reason"));
    reason->setPlaceholderText(l10n.supportReopenReasonHint());
    const int line = QFontMetrics(reason->font()).lineSpacing();
    // Three to six lines: 69 to 120 px at a line spacing of 17.
    reason->setMinimumHeight(3 * line + 18);
    reason->setMaximumHeight(6 * line + 18);
    column->addWidget(reason);
    auto* submit = new QPushButton(l10n.supportRequestReview(), content);
    submit->setObjectName(QStringLiteral("reopen-sheet-submit"));
    submit->setProperty(variant::property, variant::filled);
    submit->setMinimumHeight(48);
    column->addWidget(submit);
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent, false);
    sheet->setObjectName(QStringLiteral("reopen-sheet-dialog"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(submit, &QPushButton::clicked, sheet, [sheet, reason, chosen] {
        // A reason made of blanks trims to nothing, so the press is ignored and the sheet stays
        // open.
        const QString text = reason->toPlainText().trimmed();
        if (text.isEmpty())
            return;
        *chosen = text;
        sheet->accept();
    });
    sheet->open();
    reason->setFocus();
    DialogFinished finished{sheet.data()};
    co_await finished;
    std::optional<QString> result = *chosen;
    co_return result;
}

} // namespace mesavo::ui
