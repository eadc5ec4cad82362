/*
 * Shows the desktop support page: a ticket list beside the open conversation, or one of the two
 * when space is narrow, with loading, sign-in and consent states in the same stack. The controller
 * holds tickets, identity and consent; its changed signal leads to rebuild, which picks the state
 * and, for the workspace, has rebuildList filter the tickets into the list model. The page keeps
 * the selection, the conversation widget and the account they belong to. Selecting, refreshing and
 * creating first ask the open conversation whether it may be left, then check that the page and
 * the controller still exist.
 */
#include "support/desktop/desktop_support_page.h"

#include "cloud/cloud_app.h"
#include "cloud/url_launcher.h"
#include "config/remote_services_config.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "support/desktop/desktop_support_controller.h"
#include "support/desktop/desktop_ticket_composer.h"
#include "support/tickets/support_look.h"
#include "support/tickets/support_ticket_detail_screen.h"
#include "support/views/support_ticket_views.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

using support_look::kBrand;
using support_look::kInk;
using support_look::kMuted;

// Holds the already filtered tickets for the list view. The card delegate reads whole tickets
// through tickets() and the highlight through selectedId, so data() has little to answer. The
// localizations are kept by reference and must outlive the model.
class DesktopSupportTicketsModel : public QAbstractListModel {
public:
    DesktopSupportTicketsModel(const AppLocalizations& l10n, QObject* parent) : QAbstractListModel(parent), m_l10n(l10n) {}
    // A valid parent means a question about the children of a row, and in a flat list a row has
    // none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_tickets.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_tickets.size())
            return {};
        const auto& ticket = m_tickets.at(index.row());
        if (role == Qt::DisplayRole)
            return ticket.subject;
        // Without an unread reply the value stays empty, so the card has no tooltip.
        if (role == Qt::ToolTipRole && ticket.hasNewSupportReply())
            return m_l10n.supportUnreadReply();
        return {};
    }
    // Replaces the whole list as a model reset: the view drops its old indexes and draws its rows
    // anew, which also brings a changed selectedId to the screen.
    void replace(QList<SupportTicket> tickets)
    {
        beginResetModel();
        m_tickets = std::move(tickets);
        endResetModel();
    }
    const QList<SupportTicket>& tickets() const { return m_tickets; }
    const AppLocalizations& l10n() const { return m_l10n; }
    // Null means that no ticket is open. Assigning it notifies nobody, so it has to be set before
    // replace.
    QString selectedId;

private:
    const AppLocalizations& m_l10n;
    QList<SupportTicket> m_tickets;
};

namespace desktop_page_detail {

const QColor kAccent{0xB9, 0x4C, 0x2D};
const QColor kBand{0x2B, 0x23, 0x20};
const QColor kBorder{0xE6, 0xDC, 0xD4};

// Paints the list's ticket cards; only those in view are painted.
class DesktopTicketCardDelegate : public QStyledItemDelegate {
public:
    DesktopTicketCardDelegate(DesktopSupportTicketsModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    // The gap is part of the row's height and stays unpainted below the card; that is what
    // separates the cards.
    static constexpr int kGap = 8;
    static constexpr int kPad = 12;

    // sizeHint measures with these fonts and paint draws with them. A size or weight changed in
    // one place must change in the other, or the text no longer fits the row.
    static QFont cardFont(int size, int weight)
    {
        QFont font = QApplication::font();
        font.setPixelSize(size);
        font.setWeight(QFont::Weight(weight));
        return font;
    }

    // The height depends on the fonts and not on the ticket, which the list's uniform item sizes
    // rely on. With a title line of 17 pixels and small lines of 15 it is 24 + 17 + 4 + 45 + 8 =
    // 98.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const int title = QFontMetrics(cardFont(14, 700)).height();
        const int line = QFontMetrics(cardFont(12, 400)).height();
        return {option.rect.width(), kPad * 2 + title + 4 + 3 * line + kGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& ticket = m_model.tickets().at(index.row());
        // A null QString compares equal to an empty one, so without the null test a ticket with an
        // empty id would look selected while nothing is open.
        const bool selected = !m_model.selectedId.isNull() && ticket.id == m_model.selectedId;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing does
        // not smear it over two rows.
        const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -kGap)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(selected ? kAccent : kBorder, selected ? 1.5 : 1));
        painter->setBrush(selected ? QColor(0xFB, 0xEE, 0xE9) : QColor(Qt::white));
        painter->drawRoundedRect(card, 12, 12);
        const bool unread = ticket.hasNewSupportReply();
        // With an unread reply the text ends 26 pixels earlier: 22 for the icon's box drawn below
        // and 4 of space before it.
        const int right = option.rect.right() - kPad - (unread ? 26 : 0);
        int y = option.rect.top() + kPad;
        const QFont title = cardFont(14, 700);
        painter->setFont(title);
        painter->setPen(kInk);
        const QFontMetrics titleMetrics(title);
        const int textLeft = option.rect.left() + kPad;
        const int textWidth = right - textLeft;
        // The text is shortened to the same width it is drawn in, so a long subject ends in an
        // ellipsis and does not run under the icon.
        painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignVCenter,
                          titleMetrics.elidedText(ticket.subject, Qt::ElideRight, textWidth));
        y += titleMetrics.height() + 4;
        const QFont small = cardFont(12, 400);
        painter->setFont(small);
        painter->setPen(kMuted);
        const QFontMetrics smallMetrics(small);
        // These are the three small lines counted in sizeHint; a fourth would need its height
        // added there.
        for (const QString& line : QStringList{QStringLiteral("#") + ticket.id, ticket.storeName, support::desktopSupportTicketStatusLine(m_model.l10n(), ticket)}) {
            painter->drawText(QRect(textLeft, y, textWidth, smallMetrics.height()), Qt::AlignVCenter,
                              smallMetrics.elidedText(line, Qt::ElideRight, textWidth));
            y += smallMetrics.height();
        }
        if (unread) {
            // The icon is a character of the icon font, drawn as text, so the font and the pen are
            // switched first.
            painter->setFont(DesktopFonts::icon(20));
            painter->setPen(kAccent);
            painter->drawText(QRect(option.rect.right() - kPad - 22, option.rect.top() + kPad, 22, 22), Qt::AlignCenter,
                              glyph(MaterialIcon::markEmailUnread));
        }
        // The view paints its other rows with the same painter, so the pen, brush and font set
        // here must not carry over.
        painter->restore();
    }

private:
    DesktopSupportTicketsModel& m_model;
};

// The style names the panel itself, which keeps its border and corners off the widgets placed
// inside.
QFrame* desktopPanel(const QString& name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E6DCD4; border-radius: 14px; }").arg(name));
    return panel;
}

QPushButton* desktopChip(const QString& text, const QString& name, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setProperty(variant::property, variant::chip);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

} // namespace desktop_page_detail

using namespace desktop_page_detail;

// Creates every state's widgets once; later updates change their texts, visibility and the current
// page of the stack. Only conversations are created and removed afterwards. The localizations are
// kept by reference and must outlive the page.
DesktopSupportPage::DesktopSupportPage(const AppLocalizations& l10n, support::DesktopSupportController& controller, Options options,
                                       QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_controller(&controller), m_options(std::move(options))
{
    setObjectName(QStringLiteral("desktop-support-page"));
    // Noting the account now keeps the first changed signal for the same account from being taken
    // for a switch of accounts.
    if (controller.identity())
        m_identityUid = controller.identity()->uid;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);

    // The header band.
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("support-header-band"));
    band->setStyleSheet(QStringLiteral("#support-header-band { background: %1; border-radius: 16px; }").arg(kBand.name()));
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(20, 14, 14, 14);
    bandRow->setSpacing(10);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(support_look::label(m_l10n.settingsSupportTitle(), 22, 800, Qt::white, band, false));
    auto* line = support_look::label(m_l10n.supportPageSubtitle(), 13, 500,
                                     QColor(0xE8, 0xDD, 0xD6), band);
    titles->addWidget(line);
    bandRow->addLayout(titles, 1);
    m_refresh = new QToolButton(band);
    m_refresh->setObjectName(QStringLiteral("support-refresh"));
    m_refresh->setToolTip(m_l10n.supportPageRefresh());
    m_refresh->setIcon(makeIcon(MaterialIcon::refresh, Qt::white, 22));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setFixedSize(40, 40);
    m_refresh->setAutoRaise(true);
    m_refresh->setStyleSheet(QStringLiteral("QToolButton { border-radius: 20px; } QToolButton:hover { background: rgba(255,255,255,30); }"));
    // A click handler cannot await, so the coroutine is started detached, as with the other
    // buttons that run one.
    connect(m_refresh, &QToolButton::clicked, this, [this] { startDetached(refresh(), "[SUPORTE] Atualizar:"); });
    bandRow->addWidget(m_refresh);
    m_newTicket = new QPushButton(m_l10n.uiNovoTicket(), band);
    m_newTicket->setObjectName(QStringLiteral("support-new-ticket"));
    m_newTicket->setProperty(variant::property, variant::filled);
    m_newTicket->setIcon(makeIcon(MaterialIcon::add, Qt::white, 18));
    connect(m_newTicket, &QPushButton::clicked, this, [this] { startDetached(create(), "[SUPORTE] Novo ticket:"); });
    bandRow->addWidget(m_newTicket);
    column->addWidget(band);

    // Offered only with a support address configured: without one there is nobody to write to.
    if (!supportEmail().trimmed().isEmpty()) {
        // Decided once, while the page is built. contact() reads the address again when clicked,
        // so it still handles one that has become empty.
        auto* mail = new QPushButton(m_l10n.supportPageContactEmail(), this);
        mail->setObjectName(QStringLiteral("support-contact"));
        mail->setProperty(variant::property, variant::text);
        mail->setIcon(makeIcon(MaterialIcon::mail, kBrand, 18));
        connect(mail, &QPushButton::clicked, this, [this] { startDetached(contact(), "[SUPORTE] Contato:"); });
        column->addWidget(mail, 0, Qt::AlignLeft);
    }

    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("support-error-banner"));
    m_banner->setStyleSheet(QStringLiteral("#support-error-banner { background: #FDECEA; border: 1px solid #F5C6C0; border-radius: 12px; }"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(14, 8, 8, 8);
    bannerRow->addWidget(new IconLabel(MaterialIcon::errorOutline, 20, support_look::kError, m_banner));
    m_bannerText = support_look::label(QString(), 13, 600, QColor(0x8C, 0x1D, 0x18), m_banner);
    m_bannerText->setObjectName(QStringLiteral("support-error-text"));
    bannerRow->addWidget(m_bannerText, 1);
    m_bannerRetry = new QPushButton(m_l10n.uiTentarNovamente(), m_banner);
    m_bannerRetry->setObjectName(QStringLiteral("support-error-retry"));
    m_bannerRetry->setProperty(variant::property, variant::text);
    // The open conversation is asked first, as the refresh does, so an unsent reply is never dropped silently.
    connect(m_bannerRetry, &QPushButton::clicked, this, [this] { startDetached(refresh(), "[SUPORTE] Tentar novamente:"); });
    bannerRow->addWidget(m_bannerRetry);
    column->addWidget(m_banner);

    // Holds three pages, loading, empty and workspace, of which rebuild shows one. The empty page
    // serves both the sign-in and the consent state with different texts.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("support-body"));
    m_loading = new QWidget(m_body);
    m_loading->setObjectName(QStringLiteral("support-loading"));
    auto* loadingColumn = new QVBoxLayout(m_loading);
    auto* loadingText = support_look::label(m_l10n.loading(), 14, 600, kMuted, m_loading);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    m_body->addWidget(m_loading);

    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("support-empty"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(60, 0, 60, 0);
    emptyColumn->addStretch(1);
    auto* circle = new QFrame(m_empty);
    circle->setFixedSize(76, 76);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 38px;").arg(support_look::rgba(kAccent, 30)));
    auto* circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(0, 0, 0, 0);
    circleRow->addWidget(new IconLabel(MaterialIcon::supportAgent, 38, kAccent, circle), 0, Qt::AlignCenter);
    emptyColumn->addWidget(circle, 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(8);
    auto* heading = support_look::label(m_l10n.supportPageEmptyTitle(), 18, 800, kInk, m_empty);
    heading->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(heading);
    m_emptyMessage = support_look::label(QString(), 14, 500, kMuted, m_empty);
    m_emptyMessage->setObjectName(QStringLiteral("support-empty-message"));
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    // Full width, so the wrapped lines get their height; the column's margins keep it readable.
    emptyColumn->addWidget(m_emptyMessage);
    emptyColumn->addSpacing(6);
    m_emptyAction = new QPushButton(m_empty);
    m_emptyAction->setObjectName(QStringLiteral("support-empty-action"));
    m_emptyAction->setProperty(variant::property, variant::filled);
    // The handler is looked up at the moment of the click, so showEmpty can give the button
    // another purpose without reconnecting it.
    connect(m_emptyAction, &QPushButton::clicked, this, [this] {
        if (m_emptyHandler)
            m_emptyHandler();
    });
    emptyColumn->addWidget(m_emptyAction, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(2);
    m_body->addWidget(m_empty);

    m_workspace = new QWidget(m_body);
    m_workspace->setObjectName(QStringLiteral("support-workspace"));
    // The width of the workspace, and not that of the page, decides between one and two panels, so
    // its own resize events are watched.
    m_workspace->installEventFilter(this);
    auto* workspaceRow = new QHBoxLayout(m_workspace);
    workspaceRow->setContentsMargins(0, 0, 0, 0);
    workspaceRow->setSpacing(16);
    m_listPanel = desktopPanel(QStringLiteral("support-list-panel"), m_workspace);
    auto* listColumn = new QVBoxLayout(m_listPanel);
    listColumn->setContentsMargins(14, 14, 14, 10);
    listColumn->setSpacing(8);
    listColumn->addWidget(support_look::label(m_l10n.supportPageMyTickets(), 17, 800, kInk, m_listPanel, false));
    m_count = support_look::label(QString(), 12, 500, kMuted, m_listPanel, false);
    m_count->setObjectName(QStringLiteral("support-list-count"));
    listColumn->addWidget(m_count);
    m_search = new QLineEdit(m_listPanel);
    m_search->setObjectName(QStringLiteral("support-search"));
    m_search->setPlaceholderText(m_l10n.supportPageSearchHint());
    m_search->addAction(makeIcon(MaterialIcon::search, kMuted, 18), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(38);
    // Filters the tickets the controller already holds, so each keystroke updates the list without
    // a request.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuildList(); });
    listColumn->addWidget(m_search);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    m_inProgressChip = desktopChip(m_l10n.supportInProgress(), QStringLiteral("support-filter-in-progress"), m_listPanel);
    m_finishedChip = desktopChip(m_l10n.supportFinished(), QStringLiteral("support-filter-finished"), m_listPanel);
    connect(m_inProgressChip, &QPushButton::clicked, this, [this] { setShowFinished(false); });
    connect(m_finishedChip, &QPushButton::clicked, this, [this] { setShowFinished(true); });
    chips->addWidget(m_inProgressChip);
    chips->addWidget(m_finishedChip);
    chips->addStretch(1);
    listColumn->addLayout(chips);
    m_list = new QListView(m_listPanel);
    m_list->setObjectName(QStringLiteral("support-ticket-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not select on a click. The highlight follows selectedId, which changes only
    // after the open conversation has agreed to be left; a refused change leaves the old card
    // marked.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    // Lets the view measure one row and reuse the size for the others, which is valid because
    // sizeHint does not look at the ticket.
    m_list->setUniformItemSizes(true);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Neither setModel nor setItemDelegate takes ownership, so the list is given as the parent of
    // both objects and destroys them with itself.
    m_model = new DesktopSupportTicketsModel(m_l10n, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DesktopTicketCardDelegate(*m_model, m_list));
    // The ticket goes to select by value, so the coroutine keeps its own copy even if the model's
    // list is replaced while it waits.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_model->tickets().size())
            startDetached(select(m_model->tickets().at(index.row())), "[SUPORTE] Selecionar:");
    });
    listColumn->addWidget(m_list, 1);
    // Takes the place of the list when the filter leaves nothing; rebuildList shows exactly one of
    // the two.
    m_listEmpty = support_look::label(m_l10n.supportPageNoTickets(), 13, 500, kMuted,
                                      m_listPanel);
    m_listEmpty->setObjectName(QStringLiteral("support-list-empty"));
    m_listEmpty->setAlignment(Qt::AlignCenter);
    listColumn->addWidget(m_listEmpty, 1);
    workspaceRow->addWidget(m_listPanel);

    m_conversationPanel = desktopPanel(QStringLiteral("support-conversation-panel"), m_workspace);
    auto* conversationColumn = new QVBoxLayout(m_conversationPanel);
    // One pixel on each side keeps the conversation from covering the panel's border.
    conversationColumn->setContentsMargins(1, 1, 1, 1);
    m_noSelection = new QWidget(m_conversationPanel);
    m_noSelection->setObjectName(QStringLiteral("support-no-selection"));
    auto* noSelection = new QVBoxLayout(m_noSelection);
    noSelection->addStretch(1);
    auto* noCircle = new QFrame(m_noSelection);
    noCircle->setFixedSize(68, 68);
    noCircle->setStyleSheet(QStringLiteral("background: %1; border-radius: 34px;").arg(support_look::rgba(kAccent, 30)));
    auto* noCircleRow = new QHBoxLayout(noCircle);
    noCircleRow->setContentsMargins(0, 0, 0, 0);
    noCircleRow->addWidget(new IconLabel(MaterialIcon::supportAgent, 34, kAccent, noCircle), 0, Qt::AlignCenter);
    noSelection->addWidget(noCircle, 0, Qt::AlignHCenter);
    auto* noHeading = support_look::label(m_l10n.supportPageEmptyTitle(), 17, 800, kInk, m_noSelection);
    noHeading->setAlignment(Qt::AlignCenter);
    noSelection->addWidget(noHeading);
    auto* noMessage = support_look::label(m_l10n.supportPageSelectTicket(), 14, 500, kMuted, m_noSelection);
    noMessage->setAlignment(Qt::AlignCenter);
    noSelection->addWidget(noMessage);
    auto* open = new QPushButton(m_l10n.supportPageOpenTicket(), m_noSelection);
    open->setObjectName(QStringLiteral("support-open-ticket"));
    open->setProperty(variant::property, variant::filled);
    connect(open, &QPushButton::clicked, this, [this] { startDetached(create(), "[SUPORTE] Abrir atendimento:"); });
    noSelection->addWidget(open, 0, Qt::AlignHCenter);
    noSelection->addStretch(2);
    conversationColumn->addWidget(m_noSelection);
    workspaceRow->addWidget(m_conversationPanel, 1);
    m_body->addWidget(m_workspace);
    column->addWidget(m_body, 1);

    // Connected after all widgets exist, because rebuild touches nearly all of them. The call
    // below draws the state the controller already has, for which no signal will come.
    connect(&controller, &support::DesktopSupportController::changed, this, &DesktopSupportPage::changed);
    rebuild();
}

DesktopSupportPage::~DesktopSupportPage() = default;

SupportTicketDetailScreen* DesktopSupportPage::conversation() const
{
    return m_conversation;
}

// An address in the options wins over the configured one even when it is empty, so an empty option
// switches the contact button off.
QString DesktopSupportPage::supportEmail() const
{
    if (m_options.supportEmail)
        return *m_options.supportEmail;
    return config::RemoteServicesConfig::instance().support.email;
}

// The account is compared as an optional, so signing out counts as a change just as a switch to
// another account does. A signal under the same account leaves the conversation open and only
// redraws the page around it.
void DesktopSupportPage::changed()
{
    if (!m_controller)
        return;
    std::optional<QString> uid;
    if (m_controller->identity())
        uid = m_controller->identity()->uid;
    if (uid != m_identityUid) {
        // The conversation belonged to the account that left (every reload clears the identity first).
        m_selected.reset();
        if (m_conversation)
            m_conversation->deleteLater();
        m_conversation = nullptr;
        m_identityUid = uid;
    }
    rebuild();
}

// The states are tested in order: loading, no account, no matching consent, then the workspace.
// The buttons and the banner are set before the first return, so they are right in each state, and
// an error can be seen above any of them.
void DesktopSupportPage::rebuild()
{
    if (!m_controller)
        return;
    auto& controller = *m_controller;
    m_refresh->setEnabled(!controller.loading());
    // Only consent is tested here; create() also checks for the identity and the profile before it
    // opens the composer.
    m_newTicket->setEnabled(controller.consentMatches());
    m_banner->setVisible(controller.error().has_value());
    m_bannerText->setText(controller.error() ? support::DesktopSupportController::errorText(m_l10n, *controller.error()) : QString());
    m_bannerRetry->setEnabled(!controller.loading());
    if (controller.loading()) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    if (!controller.identity()) {
        showEmpty(m_l10n.supportPageSignInMessage(), m_l10n.desktopNavCompanyAccount(), [this] {
            if (m_options.onOpenCompanyAccount)
                m_options.onOpenCompanyAccount();
        });
        return;
    }
    if (!controller.consentMatches()) {
        // While the activation runs, the page keeps the same message and shows the progress
        // caption on the button.
        showEmpty(m_l10n.supportPageConsentMessage(), m_accepting ? m_l10n.supportPageActivating() : m_l10n.supportPageActivate(),
                  [this] { startDetached(accept(), "[SUPORTE] Ativar:"); });
        // Must follow showEmpty, which enables the button each time it is called.
        m_emptyAction->setEnabled(!m_accepting);
        return;
    }
    m_body->setCurrentWidget(m_workspace);
    // Fills the list before the panels are arranged; both steps read the current selection.
    rebuildList();
    layoutWorkspace();
}

// An empty label hides the button. It is enabled again here because the previous state may have
// left it disabled.
void DesktopSupportPage::showEmpty(const QString& message, const QString& label, std::function<void()> action)
{
    m_emptyMessage->setText(message);
    m_emptyAction->setText(label);
    m_emptyAction->setVisible(!label.isEmpty());
    m_emptyAction->setEnabled(true);
    m_emptyHandler = std::move(action);
    m_body->setCurrentWidget(m_empty);
}

// Combines the chip filter with the search text over the controller's tickets. The result is a
// list of its own, so the controller's order and contents stay untouched.
QList<SupportTicket> DesktopSupportPage::visibleTickets() const
{
    if (!m_controller)
        return {};
    return support::filterDesktopSupportTickets(m_controller->tickets(), m_showFinished, m_search->text());
}

void DesktopSupportPage::rebuildList()
{
    const auto tickets = visibleTickets();
    m_count->setText(m_l10n.supportPageListCount(int(tickets.size())));
    // The chips are checkable, so a click on the active one unchecks it. Setting both from the
    // filter puts that right.
    m_inProgressChip->setChecked(!m_showFinished);
    m_finishedChip->setChecked(m_showFinished);
    // Set before replace, whose reset makes the view draw the cards with the new highlight.
    m_model->selectedId = m_selected ? m_selected->id : QString();
    m_model->replace(tickets);
    m_list->setVisible(!tickets.isEmpty());
    m_listEmpty->setVisible(tickets.isEmpty());
}

// Changes the list alone: an open conversation stays open even when its ticket's card is filtered
// out.
void DesktopSupportPage::setShowFinished(bool finished)
{
    m_showFinished = finished;
    rebuildList();
}

// In a wide workspace the list has a fixed width and the conversation panel takes the rest. In a
// narrow one the selection decides: without a ticket only the list is shown, with one only the
// conversation.
void DesktopSupportPage::layoutWorkspace()
{
    m_wide = m_workspace->width() >= kWideWidth;
    if (m_wide) {
        m_listPanel->setFixedWidth(kListWidth);
        m_listPanel->show();
        m_conversationPanel->show();
    } else {
        // A fixed width is a minimum and a maximum at once, so both are released to let the list
        // fill the narrow workspace.
        m_listPanel->setMinimumWidth(0);
        m_listPanel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_listPanel->setVisible(!m_selected);
        m_conversationPanel->setVisible(m_selected.has_value());
    }
    m_noSelection->setVisible(!m_selected);
}

bool DesktopSupportPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_workspace && event->type() == QEvent::Resize) {
        // Rearranges only when the width crosses the limit, so dragging the window's edge does not
        // repeat the work at each step.
        if ((m_workspace->width() >= kWideWidth) != m_wide)
            layoutWorkspace();
    }
    return QWidget::eventFilter(watched, event);
}

// Answers true at once when no conversation is open. After the wait only a local value is read, so
// the page may be gone by then, and each caller has to test for that itself.
QCoro::Task<bool> DesktopSupportPage::confirmLeave()
{
    if (!m_conversation)
        co_return true;
    QPointer<SupportTicketDetailScreen> conversation = m_conversation;
    auto ask = conversation->confirmLeave();
    const bool answer = co_await std::move(ask);
    co_return answer;
}

// Opens the given ticket, or closes the conversation when given none. Nothing on the page changes
// until the open conversation has agreed, so a refusal leaves the selection and the highlight as
// they were.
QCoro::Task<> DesktopSupportPage::select(std::optional<SupportTicket> ticket)
{
    const QString wanted = ticket ? ticket->id : QString();
    const QString shown = m_selected ? m_selected->id : QString();
    // The ids alone are not enough: no ticket gives a null id, which equals an empty one.
    // Comparing the presence as well tells the two cases apart.
    if (ticket.has_value() == m_selected.has_value() && wanted == shown)
        co_return;
    QPointer<DesktopSupportPage> self(this);
    auto leave = confirmLeave();
    const bool ok = co_await std::move(leave);
    // The page may have been destroyed during the wait, so self is tested before the controller,
    // which is read through the page.
    if (!self || !ok || !m_controller)
        co_return;
    // Deletion is deferred because this may run on a call from the conversation itself, through
    // the onClose set below.
    if (m_conversation)
        m_conversation->deleteLater();
    m_conversation = nullptr;
    m_selected = ticket;
    if (ticket && m_controller->identity()) {
        SupportTicketDetailScreen::Options options;
        options.desktopMode = true;
        options.cloud = &m_controller->cloud();
        options.store = &m_controller->store();
        options.foreground = m_options.foreground;
        // Closing from inside the conversation takes the same path as choosing another ticket,
        // including the question about leaving it.
        options.onClose = [this] { startDetached(select(std::nullopt), "[SUPORTE] Fechar a conversa:"); };
        m_conversation = new SupportTicketDetailScreen(m_l10n, *ticket, m_controller->identity()->uid, m_controller->identity()->email,
                                                       std::move(options), m_conversationPanel);
        m_conversationPanel->layout()->addWidget(m_conversation);
    }
    // Moves the highlight to the new ticket; the next call hides the placeholder and, in a narrow
    // workspace, swaps the list for the conversation.
    rebuildList();
    layoutWorkspace();
}

// Does nothing while a load is already running. Serves both the refresh button and the retry in
// the error banner.
QCoro::Task<> DesktopSupportPage::refresh()
{
    if (!m_controller || m_controller->loading())
        co_return;
    QPointer<DesktopSupportPage> self(this);
    auto leave = confirmLeave();
    const bool ok = co_await std::move(leave);
    if (!self || !ok || !m_controller)
        co_return;
    // The reload clears the identity, upon which changed() drops the conversation. That is why the
    // conversation had to agree first.
    auto reload = m_controller->reload();
    co_await std::move(reload);
}

QCoro::Task<> DesktopSupportPage::create()
{
    QPointer<DesktopSupportPage> self(this);
    auto leave = confirmLeave();
    const bool ok = co_await std::move(leave);
    // Identity and profile are checked after the wait and not before, since the controller may
    // have reloaded or signed out while the question was open.
    if (!self || !ok || !m_controller || !m_controller->identity() || !m_controller->profile())
        co_return;
    auto compose = openDesktopTicketComposer(this, m_l10n, *m_controller, m_options.versionLoader);
    co_await std::move(compose);
}

QCoro::Task<> DesktopSupportPage::contact()
{
    // The trimmed address is kept in a local, so the link and the failure message use the same
    // value whatever happens during the wait.
    const QString email = supportEmail().trimmed();
    QPointer<DesktopSupportPage> self(this);
    if (email.isEmpty()) {
        showSnackbar(this, SnackbarRequest(m_l10n.supportPageEmailNotConfigured(),
                                           std::nullopt, {}, 4000));
        co_return;
    }
    bool opened = false;
    if (!email.isEmpty()) {
        // An exception ends like a launch that reports false: opened stays false and the message
        // below names the address, so the user can still write by hand.
        try {
            auto launch = cloud::UrlLauncher::instance()->launch(support::desktopSupportContactLink(email));
            opened = co_await std::move(launch);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[SUPORTE] E-mail não aberto:" << error.what();
        }
    }
    if (!self || opened)
        co_return;
    showSnackbar(this, SnackbarRequest(m_l10n.supportPageContactFailed(email), std::nullopt, {}, 4000));
}

// Runs once at a time: a second click returns at the flag. The flag also survives changed signals
// during the wait, since each rebuild reads it and keeps the button disabled.
QCoro::Task<> DesktopSupportPage::accept()
{
    if (m_accepting || !m_controller)
        co_return;
    m_accepting = true;
    rebuild();
    QPointer<DesktopSupportPage> self(this);
    bool failed = false;
    try {
        auto accepting = m_controller->accept();
        co_await std::move(accepting);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SUPORTE] Atendimento não ativado:" << error.what();
        // Only remembered here, so that the test for a destroyed page comes before the page is
        // used again on both paths.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        showSnackbar(this, SnackbarRequest(m_l10n.supportPageActivateFailed(), std::nullopt, {}, 4000));
    // Cleared after success and failure alike, and before the rebuild that reads it; otherwise the
    // button would stay disabled after a failed attempt.
    m_accepting = false;
    rebuild();
}

} // namespace mesavo::ui
