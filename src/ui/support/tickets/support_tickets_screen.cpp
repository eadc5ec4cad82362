/*
 * Shows the user's support tickets as painted cards split into in-progress and closed, takes new
 * ones through a bottom sheet, and opens the conversation of a chosen ticket. bootstrap() runs
 * first and publishes the identity once each of its steps has succeeded; subscribe(), openTicket()
 * and openComposer() do nothing without it. The subscription then stores each delivered list, and
 * rebuildContent() filters that list into the model the card delegate paints from. A ticket made
 * in the sheet is handed back through a shared slot and opened after the sheet has closed. The
 * coroutines hold a QPointer across their awaits, because the widget may be gone when they resume.
 */
#include "support/tickets/support_tickets_screen.h"

#include "catalog/menu_share/menu_share_analytics.h"
#include "cloud/cloud_app.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "settings/app_version_info.h"
#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"
#include "support/tickets/support_look.h"
#include "support/tickets/support_reply_attention.h"
#include "support/tickets/support_ticket_detail_screen.h"
#include "support/views/support_ticket_views.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mesavo::ui {

using support_look::kBrand;
using support_look::kInk;
using support_look::kMuted;

// Flat list over the tickets that pass the current filter. Its rows follow the order of the list
// given to replace(), and the delegate reads whole tickets by row number, so a row and its
// position in m_tickets must stay the same thing.
class SupportTicketListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_tickets.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is checked against the current list because an index taken before a replace()
        // may lie past the end of a shorter one.
        if (!index.isValid() || index.row() >= m_tickets.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_tickets.at(index.row()).subject;
        // Roles other than the subject get an empty value, since the cards are drawn from
        // tickets() and not from item data.
        return {};
    }
    void replace(QList<SupportTicket> tickets)
    {
        // The swap sits between the begin and end of a reset because subjects, counts and order
        // can all change at once. Views drop their old indexes and measure the rows again, which
        // is needed as card heights depend on the ticket.
        beginResetModel();
        m_tickets = std::move(tickets);
        endResetModel();
    }
    // Elements reached through this reference must not be held across a replace() or an await;
    // copy the ticket, as the click handler of the list does.
    const QList<SupportTicket>& tickets() const { return m_tickets; }

private:
    QList<SupportTicket> m_tickets;
};

namespace tickets_screen_detail {

// One painted card of the compact list: subject and status, the badges, the preview and the update time.
class SupportTicketCardDelegate : public QStyledItemDelegate {
public:
    // Both references are kept and not copied, so the strings and the model must outlive the
    // delegate. The view it is set on must show this same model, as paint() and sizeHint() use
    // index.row() directly on its tickets.
    SupportTicketCardDelegate(const AppLocalizations& l10n, SupportTicketListModel& model, QObject* parent)
        : QStyledItemDelegate(parent), m_l10n(l10n), m_model(model)
    {
    }

    // The space between cards is part of each row's height: sizeHint() adds it and cardRect()
    // takes it off again, so the two uses must stay in step.
    static constexpr int kGap = 10;
    static constexpr int kPad = 16;

    // What one pill needs to be measured and painted. A missing border means no outline; a missing
    // icon means no glyph and 17 px less width.
    struct Badge {
        QString text;
        QColor color;
        QColor ground;
        std::optional<QColor> border;
        std::optional<MaterialIcon> icon;
    };

    // Measuring and painting both take their fonts from here, so a text is drawn with the metrics
    // its space was computed from. The size is set in pixels to match the fixed pixel boxes around
    // the text.
    static QFont cardFont(int size, int weight, bool heading = false)
    {
        QFont font = heading ? DesktopFonts::title(size) : DesktopFonts::body(size);
        font.setPixelSize(size);
        font.setWeight(QFont::Weight(weight));
        return font;
    }

    // Keeps the colour and replaces its opacity; an alpha of 26 out of 255 gives a ground of about
    // 10 percent.
    static QColor tint(const QColor& color, int alpha) { return QColor(color.red(), color.green(), color.blue(), alpha); }

    // Category and priority come first and are present on each card; the other three depend on the
    // ticket's state. sizeHint() counts rows from this list and paint() draws it in the same
    // order, so a badge added here takes part in both.
    QList<Badge> badges(const SupportTicket& ticket) const
    {
        QList<Badge> list;
        list.append({support::supportListCategoryLabel(m_l10n, ticket.category), QColor(0x7A, 0x5C, 0x50), QColor(0xED, 0xE7, 0xE1), {}, {}});
        const QColor priority(support::supportPriorityColor(ticket.priority));
        list.append({support::supportPriorityLabel(m_l10n, ticket.priority), priority, tint(priority, 26), {}, {}});
        const auto context = support::supportTicketBadges(ticket);
        if (context.newReply)
            list.append({m_l10n.uiNovaResposta(), QColor(0x2E, 0x7B, 0xEF), QColor(0xE8, 0xF3, 0xFF), QColor(0xB8, 0xD7, 0xFF),
                         MaterialIcon::markChatUnread});
        if (context.waitingOwner)
            list.append({m_l10n.supportWaitingYourReply(), QColor(0xB2, 0x6A, 0x00), tint(QColor(0xB2, 0x6A, 0x00), 26), {}, MaterialIcon::reply});
        if (context.reopenPending)
            list.append({m_l10n.supportReopenUnderReview(), QColor(0x7B, 0x4A, 0xB5), tint(QColor(0x7B, 0x4A, 0xB5), 26), {}, MaterialIcon::replay});
        return list;
    }

    static int badgeWidth(const Badge& badge)
    {
        // The 18 is 9 px of padding on either side, and the 17 is a 14 px glyph box plus a 3 px
        // gap, matching the steps in paintBadge(). A text 60 px wide with an icon gives 60 + 18 +
        // 17 = 95.
        return QFontMetrics(cardFont(11, 800)).horizontalAdvance(badge.text) + 18 + (badge.icon ? 17 : 0);
    }

    // Rows of badges wrapped in the width; returns the height they take.
    int badgeRows(const QList<Badge>& list, int width) const
    {
        // Counts rows, which sizeHint() turns into pixels at 26 each. With a width of 300 and
        // badges of 120, 120 and 100, x goes to 126 and 252, then 252 + 100 passes 300 and the
        // third badge starts row 2. An empty list still counts as one row, as it does in paint().
        int rows = 1, x = 0;
        for (const auto& badge : list) {
            const int w = badgeWidth(badge);
            // The test on x keeps a badge wider than the whole row where it is, instead of leaving
            // an empty row before it. The wrapping in paint() uses the same rule and must change
            // together with this one.
            if (x > 0 && x + w > width) {
                ++rows;
                x = 0;
            }
            x += w + 6;
        }
        return rows;
    }

    // Places the card inside its row: 640 px wide and centred in a wide window, 16 px from the
    // edges otherwise. A row 1000 px wide gets margins of 180, while one of 600 gets a card of
    // 568. Both measuring and painting go through here, so the text wraps at the same width in
    // each.
    QRect cardRect(const QRect& row) const
    {
        const int width = row.width();
        const int margin = width > 680 ? (width - 640) / 2 : 16;
        return QRect(row.left() + margin, row.top(), width - 2 * margin, row.height() - kGap);
    }

    // Adds up the same blocks that paint() steps through with y; a change to one needs the same
    // change in the other, or cards get cut off or leave a gap. With a 20 px subject line, one
    // badge row, a preview at 17 px a line and a time, it is 16 + 20 + 8 + 26 + 6 + 34 + 8 + 18 +
    // 16 + 10 = 162.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& ticket = m_model.tickets().at(index.row());
        // A view may ask before it has a width, so 400 stands in to keep the text measurement
        // meaningful. The height of 100 plays no part, as only the card's width is used below.
        const QRect card = cardRect(QRect(0, 0, option.rect.width() > 0 ? option.rect.width() : 400, 100));
        const int inner = card.width() - 2 * kPad;
        const auto status = statusBadge(ticket);
        const QFontMetrics title(cardFont(15, 700, true));
        int height = kPad;
        const QRect subject = title.boundingRect(QRect(0, 0, inner - badgeWidth(status) - 8, 2 * title.lineSpacing()), Qt::TextWordWrap,
                                                 ticket.subject);
        // A long subject is capped at two lines, the most paint() draws, so further wrapping does
        // not make the card taller.
        height += std::min(subject.height(), 2 * title.lineSpacing()) + 8;
        // Each row is 26 px: a pill of 20 and 6 px below it.
        height += badgeRows(badges(ticket), inner) * 26;
        if (ticket.lastMessagePreview && !ticket.lastMessagePreview->isEmpty())
            height += 6 + 2 * QFontMetrics(cardFont(13, 400)).lineSpacing();
        if (ticket.updatedAt)
            height += 8 + 18;
        height += kPad + kGap;
        return {option.rect.width(), height};
    }

    // Kept apart from badges() because the status sits at the right of the subject line. Its width
    // is therefore taken from the subject's and not from the badge rows.
    Badge statusBadge(const SupportTicket& ticket) const
    {
        const QColor color(support::supportStatusColor(ticket.status));
        return {support::supportStatusLabel(m_l10n, ticket.status), color, tint(color, 31), {}, {}};
    }

    static void paintBadge(QPainter* painter, const QRect& box, const Badge& badge)
    {
        painter->setPen(badge.border ? QPen(*badge.border, 1) : Qt::NoPen);
        painter->setBrush(badge.ground);
        // The half pixel inset puts the 1 px outline on pixel centres, so it stays sharp and
        // inside the box under antialiasing.
        painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        int x = box.left() + 9;
        painter->setPen(badge.color);
        if (badge.icon) {
            painter->setFont(DesktopFonts::icon(13));
            painter->drawText(QRect(x, box.top(), 14, box.height()), Qt::AlignCenter, glyph(*badge.icon));
            x += 17;
        }
        painter->setFont(cardFont(11, 800));
        painter->drawText(QRect(x, box.top(), box.right() - x, box.height()), Qt::AlignVCenter, badge.text);
    }

    // Draws from top to bottom with y as the running position: shadow, ground, status and subject,
    // badges, preview, time. The painter is shared by the rows of the view, hence the save and
    // restore around the changes of pen, brush and font.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& ticket = m_model.tickets().at(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect card = cardRect(option.rect);
        painter->setPen(Qt::NoPen);
        // A faint copy of the card, drawn first and 2 px lower, shows as a shadow once the card
        // covers the rest of it.
        painter->setBrush(QColor(0x5A, 0x2A, 0x1A, 14));
        painter->drawRoundedRect(QRectF(card).translated(0, 2), 16, 16);
        painter->setBrush(option.state & QStyle::State_MouseOver ? QColor(0xFF, 0xFC, 0xFA) : QColor(Qt::white));
        painter->drawRoundedRect(QRectF(card), 16, 16);
        const int inner = card.width() - 2 * kPad;
        int y = card.top() + kPad;
        const auto status = statusBadge(ticket);
        const int statusWidth = badgeWidth(status);
        paintBadge(painter, QRect(card.right() - kPad - statusWidth, y, statusWidth, 20), status);
        const QFont titleFont = cardFont(15, 700, true);
        const QFontMetrics title(titleFont);
        const int subjectWidth = inner - statusWidth - 8;
        // Two lines at most, the second elided.
        QString first = ticket.subject, second;
        // The very tall rectangle leaves the height open, so the result tells whether the subject
        // needs more than one line at this width.
        const QRect whole = title.boundingRect(QRect(0, 0, subjectWidth, 1 << 20), Qt::TextWordWrap, ticket.subject);
        int lines = 1;
        if (whole.height() > title.lineSpacing()) {
            lines = 2;
            QString line;
            // The lines are split by hand because elidedText() works on a single line and could
            // not shorten just the second one. Words are added to the first line until the next
            // would pass the width, and the remaining ones form the second.
            const QStringList words = ticket.subject.split(QLatin1Char(' '));
            int used = 0;
            for (; used < words.size(); ++used) {
                const QString next = line.isEmpty() ? words.at(used) : line + QLatin1Char(' ') + words.at(used);
                // The first word is taken even when it is wider than the line, so the first line
                // is not left blank; elidedText() then shortens it.
                if (title.horizontalAdvance(next) > subjectWidth && !line.isEmpty())
                    break;
                line = next;
            }
            first = title.elidedText(line, Qt::ElideRight, subjectWidth);
            second = title.elidedText(words.mid(used).join(QLatin1Char(' ')), Qt::ElideRight, subjectWidth);
        }
        painter->setFont(titleFont);
        painter->setPen(kInk);
        painter->drawText(QRect(card.left() + kPad, y, subjectWidth, title.lineSpacing()), Qt::AlignVCenter, first);
        if (lines == 2)
            painter->drawText(QRect(card.left() + kPad, y + title.lineSpacing(), subjectWidth, title.lineSpacing()), Qt::AlignVCenter, second);
        y += lines * title.lineSpacing() + 8;
        int x = card.left() + kPad;
        for (const auto& badge : badges(ticket)) {
            const int w = badgeWidth(badge);
            // Same wrapping as in badgeRows(), with x counted from the card's inner left edge
            // instead of from 0.
            if (x > card.left() + kPad && x + w > card.left() + kPad + inner) {
                x = card.left() + kPad;
                y += 26;
            }
            paintBadge(painter, QRect(x, y, w, 20), badge);
            x += w + 6;
        }
        // Steps past the last badge row, since the loop moves y only when a new row begins.
        y += 26;
        if (ticket.lastMessagePreview && !ticket.lastMessagePreview->isEmpty()) {
            y += 6;
            const QFont previewFont = cardFont(13, 400);
            const QFontMetrics preview(previewFont);
            painter->setFont(previewFont);
            painter->setPen(QColor(0x5E, 0x50, 0x4A));
            // The text is cut to roughly two lines before it is wrapped, with 20 px held back for
            // the space lost where a line breaks early at a word. A card 640 px wide has an inner
            // width of 608, so the budget is 1196. Line breaks in the message are collapsed first
            // so that they do not use up the two lines.
            const QString text = preview.elidedText(ticket.lastMessagePreview->simplified(), Qt::ElideRight, inner * 2 - 20);
            painter->drawText(QRect(card.left() + kPad, y, inner, 2 * preview.lineSpacing()), Qt::TextWordWrap, text);
            // Two lines are stepped over even for a short preview, as sizeHint() reserves two
            // whenever there is one.
            y += 2 * preview.lineSpacing();
        }
        if (ticket.updatedAt) {
            y += 8;
            painter->setPen(kMuted);
            painter->setFont(DesktopFonts::icon(13));
            painter->drawText(QRect(card.left() + kPad, y, 14, 18), Qt::AlignCenter, glyph(MaterialIcon::schedule));
            painter->setFont(cardFont(12, 500));
            painter->drawText(QRect(card.left() + kPad + 18, y, inner - 18, 18), Qt::AlignVCenter,
                              m_l10n.uiAtualizado(support::supportTimeText(*ticket.updatedAt)));
        }
        painter->restore();
    }

private:
    const AppLocalizations& m_l10n;
    SupportTicketListModel& m_model;
};

// Builds the page used for the empty and error states: an icon in a circle, a heading and an
// optional line of text. The name becomes the object name, and callers may insert a button into
// the returned widget's vertical layout.
QWidget* ticketsCentredView(MaterialIcon icon, const QString& title, const QString& text, const QString& name, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 24, 32, 24);
    column->addStretch(1);
    auto* circle = new QFrame(view);
    circle->setFixedSize(76, 76);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 38px;").arg(support_look::rgba(kBrand, 26)));
    auto* circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(0, 0, 0, 0);
    circleRow->addWidget(new IconLabel(icon, 36, kBrand, circle), 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* heading = support_look::label(title, 16, 700, kInk, view);
    heading->setFont(DesktopFonts::title(16, QFont::Bold));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        auto* line = support_look::label(text, 13, 400, kMuted, view);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    // One part of the free height goes above and two below, which puts the group a third of the
    // way down instead of in the exact middle.
    column->addStretch(2);
    return view;
}

QLabel* sheetFieldLabel(const QString& text, QWidget* parent)
{
    auto* label = support_look::label(text, 13, 700, kInk, parent);
    label->setFont(DesktopFonts::title(13, QFont::Bold));
    return label;
}

// Set on the sheet itself, so it reaches each field inside it. The focused border is thicker as
// well as darker.
const char* kSheetInputStyle = "QLineEdit, QPlainTextEdit, QComboBox { background: white; border: 1px solid #E6D9CF; border-radius: 12px;"
                               " padding: 6px 10px; } QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 1.5px solid #B94C2D; }";

} // namespace tickets_screen_detail

using namespace tickets_screen_detail;

// Lays out the form in a scroll area, so it stays usable when the sheet is lower than its content.
// The fields are kept as members because confirm() reads them and setSending() locks them.
NewTicketSheet::NewTicketSheet(const AppLocalizations& l10n, QWidget* parent) : QWidget(parent), m_l10n(l10n)
{
    setObjectName(QStringLiteral("new-ticket-sheet"));
    setAttribute(Qt::WA_StyledBackground);
    // The ground is bound to the object name so that child widgets do not take it on. The combo
    // box rules come last, so they win over the shared input style where both are equally
    // specific.
    setStyleSheet(QStringLiteral("#new-ticket-sheet { background: %1; }").arg(support_look::kPage.name()) + QString::fromLatin1(kSheetInputStyle)
                  + boxedComboBoxRules());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("new-ticket-body"));
    body->setStyleSheet(QStringLiteral("#new-ticket-body { background: transparent; }"));
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* tile = new QFrame(body);
    tile->setFixedSize(44, 44);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(support_look::rgba(kBrand, 30)));
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new IconLabel(MaterialIcon::confirmationNumber, 24, kBrand, tile), 0, Qt::AlignCenter);
    header->addWidget(tile);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* title = support_look::label(l10n.uiNovoTicket(), 18, 800, kInk, body);
    title->setFont(DesktopFonts::title(18, QFont::Bold));
    titles->addWidget(title);
    titles->addWidget(support_look::label(l10n.uiDescrevaProblemaNossaEquipe(), 12, 500, kMuted, body));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(8);

    column->addWidget(sheetFieldLabel(l10n.supportSubjectLabel(), body));
    m_subject = new QLineEdit(body);
    m_subject->setObjectName(QStringLiteral("new-ticket-subject"));
    m_subject->setPlaceholderText(l10n.supportSubjectHint());
    m_subject->setMinimumHeight(44);
    column->addWidget(m_subject);
    column->addSpacing(4);

    auto* choices = new QHBoxLayout();
    choices->setSpacing(12);
    // Builds one labelled combo box whose visible text is the translated label and whose item data
    // is the key that confirm() sends.
    const auto addChoice = [&](const QString& label, const QString& name, const QList<support::SupportOption>& options, const QString& initial) {
        auto* box = new QVBoxLayout();
        box->setSpacing(6);
        box->addWidget(sheetFieldLabel(label, body));
        auto* combo = new QComboBox(body);
        combo->setObjectName(name);
        combo->setMinimumHeight(44);
        for (const auto& option : options)
            combo->addItem(option.second, option.first);
        // The initial key must be among the options. Otherwise findData() gives -1, the box starts
        // with nothing chosen and confirm() would read an empty key from it.
        combo->setCurrentIndex(combo->findData(initial));
        box->addWidget(combo);
        choices->addLayout(box, 1);
        return combo;
    };
    m_category = addChoice(l10n.supportCategoryLabel(), QStringLiteral("new-ticket-category"), support::newTicketCategoryOptions(l10n),
                           QStringLiteral("geral"));
    m_priority = addChoice(l10n.supportPriorityLabel(), QStringLiteral("new-ticket-priority"), support::newTicketPriorityOptions(l10n),
                           QStringLiteral("normal"));
    column->addLayout(choices);
    column->addSpacing(4);

    column->addWidget(sheetFieldLabel(l10n.supportMessageLabel(), body));
    m_message = new QPlainTextEdit(body);
    m_message->setObjectName(QStringLiteral("new-ticket-message"));
    m_message->setPlaceholderText(l10n.supportMessageHint());
    // The line height is taken once from the field's font and captured by the handler below, so a
    // later change of font would not be followed. The 20 px are room around the text.
    const int line = QFontMetrics(m_message->font()).lineSpacing();
    m_message->setFixedHeight(5 * line + 20);
    connect(m_message, &QPlainTextEdit::textChanged, this, [this, line] {
        // The layout of a plain text document reports its height in lines, not pixels, so it can
        // be clamped directly. At 16 px a line, 6 lines give 116 px; 12 lines are held at 8 and
        // give 148, after which the field scrolls.
        const int lines = std::clamp(int(m_message->document()->size().height()), 5, 8);
        m_message->setFixedHeight(lines * line + 20);
    });
    column->addWidget(m_message);
    column->addSpacing(8);

    auto* create = new QPushButton(l10n.uiCriarTicket(), body);
    create->setObjectName(QStringLiteral("new-ticket-create"));
    create->setProperty(variant::property, variant::filled);
    create->setIcon(makeIcon(MaterialIcon::send, Qt::white, 18));
    create->setFixedHeight(52);
    // With a submit function the sheet sends the ticket itself and stays open while doing so.
    // Without one it just checks the form and emits confirmed(), which carries no payload.
    connect(create, &QPushButton::clicked, this, [this] {
        if (m_submit) {
            startDetached(send(), "[SUPORTE] Criar ticket:");
            return;
        }
        if (confirm())
            Q_EMIT confirmed();
    });
    m_create = create;
    column->addWidget(create);
    column->addStretch(1);
}

// Locks the fields together with the button, so the draft cannot change during the request and a
// failed try finds it as it was sent. send() also reads the flag to refuse a second run.
void NewTicketSheet::setSending(bool sending)
{
    m_sending = sending;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_subject, m_category, m_priority, m_message, m_create})
        widget->setEnabled(!sending);
}

// Validates, locks the form, awaits the submit function and unlocks the form again. The submit
// function answers with nullopt for success or with the text to show; an exception from it is
// turned into such a text.
QCoro::Task<> NewTicketSheet::send()
{
    if (m_sending || !m_submit)
        co_return;
    // confirm() has already told the user what is missing when it returns nothing, so there is no
    // message here.
    const std::optional<NewTicketPayload> payload = confirm();
    if (!payload)
        co_return;
    QPointer<NewTicketSheet> self(this);
    setSending(true);
    // The copy lives in this frame for as long as the request runs.
    const NewTicketSubmit submit = m_submit;
    std::optional<QString> failure;
    try {
        auto sending = submit(*payload);
        failure = co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = support::supportFailureText(m_l10n, error);
    }
    // The sheet may have been closed and deleted during the request, so no member may be touched
    // before this test.
    if (!self)
        co_return;
    setSending(false);
    if (failure) {
        // The draft stays for another try.
        showSnackbar(this, SnackbarRequest(*failure));
        co_return;
    }
    // Emitted last, after the form is unlocked, because the listener in openNewTicketSheet()
    // reacts by closing the sheet.
    Q_EMIT created();
}

// Reads and checks the form without changing it. Subject and message must hold more than white
// space; if either is blank, a snackbar is shown and nullopt returned.
std::optional<NewTicketPayload> NewTicketSheet::confirm()
{
    const QString subject = m_subject->text().trimmed();
    const QString message = m_message->toPlainText().trimmed();
    if (subject.isEmpty() || message.isEmpty()) {
        showSnackbar(this, SnackbarRequest(m_l10n.uiPreenchaAssuntoMensagem()));
        return std::nullopt;
    }
    // Category and priority are taken from the item data, so the payload holds keys that do not
    // depend on the display language.
    return NewTicketPayload{subject, m_category->currentData().toString(), m_priority->currentData().toString(), message};
}

// Opens the sheet and suspends until it has finished. The result is true when created() was
// emitted and false when the sheet was dismissed, whatever had been typed.
QCoro::Task<bool> openNewTicketSheet(QWidget* parent, const AppLocalizations& l10n, NewTicketSubmit submit)
{
    auto* content = new NewTicketSheet(l10n);
    content->setSubmit(std::move(submit));
    // The sheet deletes itself on closing, so it is held through a QPointer and not used after the
    // await.
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent, true);
    sheet->setObjectName(QStringLiteral("new-ticket-sheet-dialog"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SnackbarHost::install(sheet.data())->passOnWhenRootHides();
    // Shared between the handler and this coroutine, so the result can still be read once the
    // sheet and its connections are gone.
    auto made = std::make_shared<bool>(false);
    QObject::connect(content, &NewTicketSheet::created, sheet, [sheet, made] {
        *made = true;
        if (sheet)
            sheet->accept();
    });
    sheet->open();
    DialogFinished finished{sheet.data()};
    co_await finished;
    co_return *made;
}

// Builds all the pages up front and then starts bootstrap(); later changes just switch pages.
// Cloud and store fall back to the shared instances when the options leave them null. They are
// read from m_options, so that member has to be declared before them in the class.
SupportTicketsScreen::SupportTicketsScreen(const AppLocalizations& l10n, Options options, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_options(std::move(options)), m_cloud(m_options.cloud ? m_options.cloud : &cloud::CloudApp::instance()),
      m_store(m_options.store ? m_options.store : &PreferenceStore::instance())
{
    setObjectName(QStringLiteral("support-tickets-screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#support-tickets-screen { background: %1; }").arg(support_look::kPage.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("support-tickets-hero"));
    hero->setStyleSheet(QStringLiteral("#support-tickets-hero { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #C84E2C, stop:1 #A93B24);"
                                       " border-bottom-left-radius: 26px; border-bottom-right-radius: 26px; }"));
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(24, 18, 24, 22);
    heroColumn->setSpacing(2);
    auto* heroTitle = support_look::label(l10n.uiSuporteTicket(), 24, 800, Qt::white, hero, false);
    heroTitle->setFont(DesktopFonts::title(24, QFont::Bold));
    heroColumn->addWidget(heroTitle);
    auto* heroLine = support_look::label(l10n.supportFollowYourRequests(), 14, 500, QColor(255, 255, 255, 209), hero);
    heroLine->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 209); background: transparent;"));
    heroColumn->addWidget(heroLine);
    column->addWidget(hero);

    // Outer stack: skeleton, bootstrap error, content and a blank page, chosen by rebuild(). The
    // content page holds a second stack, m_listArea, for the list, its two empty states and the
    // stream error, chosen by rebuildContent().
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("support-tickets-body"));
    m_skeleton = new QWidget(m_body);
    m_skeleton->setObjectName(QStringLiteral("support-tickets-skeleton"));
    auto* skeleton = new QVBoxLayout(m_skeleton);
    skeleton->setContentsMargins(16, 16, 16, 16);
    skeleton->setSpacing(12);
    for (int height : {66, 126, 126, 126}) {
        auto* block = new QFrame(m_skeleton);
        block->setFixedHeight(height);
        block->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 150); border-radius: 18px;"));
        skeleton->addWidget(block);
    }
    skeleton->addStretch(1);
    m_body->addWidget(m_skeleton);

    m_bootstrapError = ticketsCentredView(MaterialIcon::cloudOff, l10n.supportFriendlyLoadError(), QString(),
                                          QStringLiteral("support-tickets-bootstrap-error"), m_body);
    auto* retry = new QPushButton(l10n.uiTentarNovamente(), m_bootstrapError);
    retry->setObjectName(QStringLiteral("support-tickets-retry"));
    retry->setProperty(variant::property, variant::filled);
    connect(retry, &QPushButton::clicked, this, [this] { startDetached(bootstrap(), "[SUPORTE] Tickets:"); });
    qobject_cast<QVBoxLayout*>(m_bootstrapError->layout())->insertWidget(5, retry, 0, Qt::AlignHCenter);
    m_body->addWidget(m_bootstrapError);

    m_content = new QWidget(m_body);
    m_content->setObjectName(QStringLiteral("support-tickets-content"));
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 14, 0, 0);
    content->setSpacing(10);
    auto* top = new QWidget(m_content);
    // 672 less the two 16 px margins of its layout leaves 640, the width of a card in a wide
    // window.
    top->setMaximumWidth(672);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 0, 16, 0);
    topColumn->setSpacing(10);
    auto* account = new QFrame(top);
    account->setObjectName(QStringLiteral("support-tickets-account"));
    account->setStyleSheet(QStringLiteral("#support-tickets-account { background: white; border-radius: 16px; }"));
    auto* accountRow = new QHBoxLayout(account);
    accountRow->setContentsMargins(14, 10, 14, 10);
    accountRow->setSpacing(10);
    auto* circle = new QFrame(account);
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(support_look::rgba(kBrand, 26)));
    auto* circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(0, 0, 0, 0);
    circleRow->addWidget(new IconLabel(MaterialIcon::supportAgent, 22, kBrand, circle), 0, Qt::AlignCenter);
    accountRow->addWidget(circle);
    auto* accountTexts = new QVBoxLayout();
    accountTexts->setSpacing(0);
    accountTexts->addWidget(support_look::label(l10n.uiContaAtivaSuporte(), 12, 500, kMuted, account, false));
    m_accountEmail = support_look::label(QString(), 14, 700, kInk, account, false);
    m_accountEmail->setObjectName(QStringLiteral("support-tickets-email"));
    // With its width ignored by the layout, a long address does not force the row wider;
    // rebuildContent() elides it to the width the label gets.
    m_accountEmail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    accountTexts->addWidget(m_accountEmail);
    accountRow->addLayout(accountTexts, 1);
    auto* online = new QFrame(account);
    online->setStyleSheet(QStringLiteral("background: #E6F4EA; border-radius: 10px;"));
    auto* onlineRow = new QHBoxLayout(online);
    onlineRow->setContentsMargins(8, 3, 10, 3);
    onlineRow->setSpacing(5);
    auto* dot = new QFrame(online);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: #2E7D32; border-radius: 4px;"));
    onlineRow->addWidget(dot);
    onlineRow->addWidget(support_look::label(l10n.supportOnline(), 11, 800, QColor(0x2E, 0x7D, 0x32), online, false));
    accountRow->addWidget(online);
    topColumn->addWidget(account);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    const auto makeChip = [&](const QString& name) {
        auto* chip = new QPushButton(top);
        chip->setObjectName(name);
        chip->setCheckable(true);
        chip->setMinimumHeight(40);
        chip->setCursor(Qt::PointingHandCursor);
        chips->addWidget(chip, 1);
        return chip;
    };
    m_inProgressChip = makeChip(QStringLiteral("support-tickets-filter-in-progress"));
    m_closedChip = makeChip(QStringLiteral("support-tickets-filter-closed"));
    connect(m_inProgressChip, &QPushButton::clicked, this, [this] { setFilter(QStringLiteral("in_progress")); });
    connect(m_closedChip, &QPushButton::clicked, this, [this] { setFilter(QStringLiteral("closed")); });
    topColumn->addLayout(chips);
    // As wide as the cards below: 640 px and centred, the window's width less 16 px margins when narrower.
    auto* topRow = new QHBoxLayout();
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addStretch(1);
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large factor gives nearly all the width to the header until it reaches its maximum of
    // 672. What is left then goes equally to the two stretches, which centres it.
    topRow->addWidget(top, 1000);
    topRow->addStretch(1);
    content->addLayout(topRow);

    m_listArea = new QStackedWidget(m_content);
    m_list = new QListView(m_listArea);
    m_list->setObjectName(QStringLiteral("support-tickets-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setResizeMode(QListView::Adjust);
    // The floating button covers the lowest 76 px, 52 for itself and 24 for its margin; the
    // padding of 100 keeps the cards clear of it.
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; padding-top: 4px; padding-bottom: 100px; }"));
    m_model = new SupportTicketListModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SupportTicketCardDelegate(l10n, *m_model, m_list));
    // The ticket is passed by value, so the coroutine keeps its own copy when the next delivery
    // replaces the model's list. The row is checked again against the list as it is at the time of
    // the click.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_model->tickets().size())
            startDetached(openTicket(m_model->tickets().at(index.row())), "[SUPORTE] Abrir ticket:");
    });
    m_listArea->addWidget(m_list);
    m_emptyInProgress = ticketsCentredView(MaterialIcon::forum, l10n.supportNoOpenRequests(), l10n.supportOpenRequestHint(),
                                           QStringLiteral("support-tickets-empty-in-progress"), m_listArea);
    m_listArea->addWidget(m_emptyInProgress);
    m_emptyClosed = ticketsCentredView(MaterialIcon::inventory2, l10n.supportNoFinishedRequests(), l10n.supportFinishedHistoryHint(),
                                       QStringLiteral("support-tickets-empty-closed"), m_listArea);
    m_listArea->addWidget(m_emptyClosed);
    m_streamError = ticketsCentredView(MaterialIcon::cloudOff, l10n.supportFriendlyLoadError(), QString(),
                                       QStringLiteral("support-tickets-stream-error"), m_listArea);
    auto* again = new QPushButton(l10n.uiTentarNovamente(), m_streamError);
    again->setObjectName(QStringLiteral("support-tickets-stream-retry"));
    again->setProperty(variant::property, variant::outlined);
    again->setIcon(makeIcon(MaterialIcon::refresh, kBrand, 18));
    // A new subscription, as a rebuild of the list would make.
    connect(again, &QPushButton::clicked, this, [this] { subscribe(); });
    // This view was made without a text line, so its layout holds a stretch, the circle, a gap,
    // the heading and the closing stretch at 0 to 4. Inserting at 4 puts the button right under
    // the heading.
    qobject_cast<QVBoxLayout*>(m_streamError->layout())->insertWidget(4, again, 0, Qt::AlignHCenter);
    m_listArea->addWidget(m_streamError);
    content->addWidget(m_listArea, 1);
    m_body->addWidget(m_content);
    // The blank page for the state with neither identity nor error. rebuild() finds it as the last
    // page, so further pages must be added before it.
    m_body->addWidget(new QWidget(m_body));
    column->addWidget(m_body, 1);

    // A child of the screen and not part of a layout, so that it floats over the list; rebuild()
    // and resizeEvent() place it by hand.
    m_fab = new QPushButton(l10n.uiNovoTicket(), this);
    m_fab->setObjectName(QStringLiteral("support-tickets-new"));
    m_fab->setIcon(makeIcon(MaterialIcon::confirmationNumber, Qt::white, 20));
    m_fab->setMinimumHeight(52);
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setStyleSheet(QStringLiteral("QPushButton#support-tickets-new { background: %1; color: white; border: none; border-radius: 18px;"
                                        " padding: 0 20px; font-weight: 700; }").arg(kBrand.name()));
    connect(m_fab, &QPushButton::clicked, this, [this] { startDetached(openComposer(), "[SUPORTE] Novo ticket:"); });
    m_fab->hide();

    rebuild();
    startDetached(bootstrap(), "[SUPORTE] Tickets:");
}

SupportTicketsScreen::~SupportTicketsScreen() = default;

// A repository is built per call from the screen's own cloud and store, so each use works on the
// same pair that the options selected.
support::SupportTicketRepository SupportTicketsScreen::repository() const
{
    return support::SupportTicketRepository(*m_cloud, *m_store);
}

// Runs session, version text, profile and reply activation in that order, as the later steps need
// the identity from the first. The retry button of the error page starts it again from the
// beginning. Any std::exception on the way ends the run with an error text in place of an
// identity.
QCoro::Task<> SupportTicketsScreen::bootstrap()
{
    m_loading = true;
    // The old error is dropped and the skeleton shown before the first await, so a retry is
    // visible at once.
    m_error.reset();
    rebuild();
    QPointer<SupportTicketsScreen> self(this);
    std::optional<QString> failure;
    std::optional<support::SupportIdentity> identity;
    try {
        support::SupportAuthService auth(*m_cloud, *m_store);
        auto session = auth.ensureSupportSession();
        identity = co_await std::move(session);
        // Checked after each await before a member is used, since the screen may have been closed
        // meanwhile.
        if (!self)
            co_return;
        std::optional<QString> version;
        // The version can be supplied through the options; otherwise it comes from the build's own
        // loader. Either way an absent version is possible and is handled below.
        if (m_options.versionText) {
            auto read = m_options.versionText();
            version = co_await std::move(read);
        } else {
            auto read = settings::buildVersionLoader()();
            const auto info = co_await std::move(read);
            if (info)
                version = info->line();
        }
        if (!self)
            co_return;
        // A missing version goes down the same path as any other failure, because openComposer()
        // sends it with each new ticket.
        if (!version)
            throw std::runtime_error("version information unavailable");
        const auto consent = support::SupportConsentService(*m_store).load();
        const QString name = m_store->getString(prefkeys::storeName).value_or(QString()).trimmed();
        // A store name that is absent or only white space is replaced by a default, so the profile
        // and the tickets carry a name.
        m_storeName = name.isEmpty() ? QStringLiteral("Minha loja") : name;
        m_appVersion = *version;
        const auto repo = repository();
        auto profile = repo.ensureSupportUserProfile(identity->uid, identity->email, identity->displayName, m_storeName, consent.acceptedAt);
        co_await std::move(profile);
        if (!self)
            co_return;
        if (m_options.activateReplies) {
            auto activate = m_options.activateReplies(*identity);
            co_await std::move(activate);
        } else {
            auto activate = support::SupportReplyAttentionController::instance().activate(*identity);
            co_await std::move(activate);
        }
    } catch (const std::exception& error) {
        failure = support::supportFailureText(m_l10n, error);
    }
    // The identity is still in a local variable here. m_identity is set below only when no step
    // failed, so the rest of the screen does not see a half-finished start.
    if (!self)
        co_return;
    if (failure)
        m_error = failure;
    else
        m_identity = identity;
    m_loading = false;
    // m_loading is already false, which lets rebuildContent() leave the skeleton once tickets
    // arrive. A subscription that already exists is kept.
    if (m_identity && !m_subscription)
        subscribe();
    rebuild();
}

// Starts watching the user's tickets, and serves both the end of bootstrap() and the retry button
// of the stream error.
void SupportTicketsScreen::subscribe()
{
    if (!m_identity)
        return;
    // The old subscription is let go and both flags are cleared before the new watch begins, so a
    // callback that came during the call itself would not have its result overwritten.
    m_subscription.reset();
    m_streamDelivered = false;
    m_streamFailed = false;
    ++m_subscriptionCount;
    QPointer<SupportTicketsScreen> self(this);
    m_subscription = repository().watchTickets(
        m_identity->uid, m_cloud->config().screenPoll,
        [self](QList<SupportTicket> tickets) {
            // The callbacks hold a QPointer and not the screen itself, so a delivery that arrives
            // after the screen is gone does nothing.
            if (!self)
                return;
            self->m_streamDelivered = true;
            // A delivery also ends an earlier error, so the list comes back without a press on the
            // retry button if the watch recovers.
            self->m_streamFailed = false;
            self->m_delivered = std::move(tickets);
            self->rebuildContent();
        },
        [self](const cloud::CloudError&) {
            if (!self)
                return;
            // The last delivered tickets are kept but hidden behind the error view until the next
            // delivery or a new subscription.
            self->m_streamFailed = true;
            self->rebuildContent();
        });
    // Shows the waiting state at once, because both flags were just cleared.
    rebuildContent();
}

// Picks the outer page from loading, error and identity, in that order, so a retry shows the
// skeleton. It must run after each change to one of these three.
void SupportTicketsScreen::rebuild()
{
    if (m_loading) {
        m_body->setCurrentWidget(m_skeleton);
    } else if (m_error) {
        m_body->setCurrentWidget(m_bootstrapError);
    } else if (!m_identity) {
        m_body->setCurrentIndex(m_body->count() - 1);
    } else {
        m_body->setCurrentWidget(m_content);
        rebuildContent();
    }
    // New tickets need an identity, so the button appears only when the start has finished without
    // an error.
    m_fab->setVisible(!m_loading && !m_error && m_identity.has_value());
    m_fab->adjustSize();
    // Bottom right corner, 24 px from both edges. The size is adjusted first because the position
    // depends on it, and the button is raised so that the page does not cover it.
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    m_fab->raise();
}

QList<SupportTicket> SupportTicketsScreen::shownTickets() const
{
    return support::filterAndSortSupportTickets(m_delivered, m_filter == QLatin1String("closed"));
}

// Brings the inner page in line with the stream state. The order of the tests matters: an error
// wins over delivered tickets, and counts and list are touched only after a first delivery. An
// empty delivery counts as delivered, so it leads to an empty state and not to the skeleton.
void SupportTicketsScreen::rebuildContent()
{
    if (!m_identity)
        return;
    // Before the first layout the label may have hardly any width, so at least 80 px are assumed.
    // The tooltip carries the address in full.
    m_accountEmail->setText(QFontMetrics(m_accountEmail->font()).elidedText(m_identity->email, Qt::ElideRight, std::max(80, m_accountEmail->width())));
    m_accountEmail->setToolTip(m_identity->email);
    if (m_streamFailed) {
        m_body->setCurrentWidget(m_content);
        m_listArea->setCurrentWidget(m_streamError);
        return;
    }
    if (!m_streamDelivered) {
        // Waiting for the first delivery looks like loading. The check on the current page leaves
        // an outer page chosen by rebuild(), such as the bootstrap error, alone.
        if (m_body->currentWidget() == m_content)
            m_body->setCurrentWidget(m_skeleton);
        return;
    }
    if (m_body->currentWidget() == m_skeleton && !m_loading)
        m_body->setCurrentWidget(m_content);
    const int inProgress = int(support::filterAndSortSupportTickets(m_delivered, false).size());
    // Closed tickets are counted as the rest, which holds as long as filterAndSortSupportTickets()
    // puts each ticket into exactly one of its two groups. With 10 delivered and 4 in progress,
    // the chips show 4 and 6 whichever filter is active.
    const int closed = int(m_delivered.size()) - inProgress;
    const auto chipLook = [](QPushButton* chip, bool selected) {
        // A click toggles a checkable button by itself, so pressing the chosen chip would switch
        // it off. Setting the state from m_filter puts it right again.
        chip->setChecked(selected);
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: rgba(185, 76, 45, 30); color: #B94C2D; border: 1px solid rgba(185, 76, 45, 80);"
                                                      " border-radius: 14px; font-weight: 700; }")
                                     : QStringLiteral("QPushButton { background: white; color: #7A5C50; border: 1px solid #EADFD7; border-radius: 14px;"
                                                      " font-weight: 600; }"));
    };
    m_inProgressChip->setText(QStringLiteral("%1  %2").arg(m_l10n.supportInProgress()).arg(inProgress));
    m_closedChip->setText(QStringLiteral("%1  %2").arg(m_l10n.supportFinished()).arg(closed));
    chipLook(m_inProgressChip, m_filter != QLatin1String("closed"));
    chipLook(m_closedChip, m_filter == QLatin1String("closed"));
    const auto shown = shownTickets();
    m_model->replace(shown);
    if (shown.isEmpty())
        m_listArea->setCurrentWidget(m_filter == QLatin1String("closed") ? m_emptyClosed : m_emptyInProgress);
    else
        m_listArea->setCurrentWidget(m_list);
}

// Filters what was already delivered, without a new request. Only the value "closed" is compared
// against; any other value shows the tickets in progress.
void SupportTicketsScreen::setFilter(const QString& filter)
{
    m_filter = filter;
    rebuildContent();
}

// The button is outside the layouts, so it has to be moved to the new corner here as well as in
// rebuild().
void SupportTicketsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    // Card width and text wrapping follow the width of the view, so the rows have to be measured
    // again.
    m_list->doItemsLayout();
}

// Builds the conversation page for a ticket and suspends until the navigation that shows it
// completes. The ticket is taken by value and moved into the page. The page shares this screen's
// cloud and store.
QCoro::Task<> SupportTicketsScreen::openTicket(SupportTicket ticket)
{
    if (!m_identity)
        co_return;
    SupportTicketDetailScreen::Options options;
    options.cloud = m_cloud;
    options.store = m_store;
    // Created without a parent; it is handed to whichever navigation runs below, and no other
    // pointer to it is kept here.
    auto* conversation = new SupportTicketDetailScreen(m_l10n, std::move(ticket), m_identity->uid, m_identity->email, std::move(options));
    // When the options supply their own way of opening, it replaces the normal page push
    // completely and receives this screen together with the new page.
    if (m_options.openConversation) {
        auto open = m_options.openConversation(this, conversation);
        co_await std::move(open);
        co_return;
    }
    auto push = pushPage(this, QString(), conversation);
    co_await std::move(push);
}

// Runs the whole path from the button to the opened conversation: sheet, request, message, detail
// page. The sheet's submit function leaves the new ticket in a shared slot, and an empty slot
// after closing means that none was created.
QCoro::Task<> SupportTicketsScreen::openComposer()
{
    if (!m_identity || m_composing)
        co_return;
    const support::SupportIdentity identity = *m_identity;
    QPointer<SupportTicketsScreen> self(this);
    // Set before the sheet opens and cleared after it closes, so further presses of the button do
    // not stack a second sheet.
    m_composing = true;
    // Filled by the sheet's one successful press; opened once the sheet has closed.
    auto created = std::make_shared<std::optional<SupportTicket>>();
    // The captures of a lambda that is a coroutine live in the closure and not in the coroutine's
    // frame, so the closure must outlive the task; the copy in NewTicketSheet::send() sees to
    // that. The payload is a by-value parameter and is kept in the frame.
    NewTicketSubmit submit = [self, identity, created](NewTicketPayload payload) -> QCoro::Task<std::optional<QString>> {
        // Returning a string and not nullopt makes send() treat this as a failure, so created() is
        // not emitted for a ticket that was not made.
        if (!self)
            co_return QString();
        // Bound before the await, so the failure text below does not go through self, which may be
        // null by then.
        const AppLocalizations& l10n = self->m_l10n;
        std::optional<QString> failure;
        try {
            // Stays empty when there is no snapshot, so the ticket is sent without it. Otherwise
            // the summary is wrapped in an object under the key "menuShare".
            std::optional<nlohmann::ordered_json> insights;
            if (auto summary = catalog::MenuShareAnalytics::supportTicketInsightSnapshot(*self->m_store))
                insights = nlohmann::ordered_json{{"menuShare", *summary}};
            const auto repo = self->repository();
            const QString storeName = self->m_storeName;
            auto create = repo.createTicket(self->m_appVersion, payload.category, payload.message, identity.email, payload.priority,
                                            storeName, payload.subject, identity.uid, insights);
            const QString id = co_await std::move(create);
            // The ticket is put together locally from what was sent and the returned id, so its
            // conversation can open without waiting for the next delivery. Both times come from
            // one reading of the local clock and are therefore equal.
            SupportTicket ticket;
            ticket.id = id;
            ticket.subject = payload.subject;
            ticket.category = payload.category;
            ticket.priority = payload.priority;
            ticket.status = QStringLiteral("aberto");
            ticket.storeName = storeName;
            ticket.createdAt = Clock::now();
            ticket.updatedAt = ticket.createdAt;
            ticket.lastMessagePreview = payload.message;
            ticket.lastMessageSenderType = QStringLiteral("user");
            *created = std::move(ticket);
        } catch (const std::exception& error) {
            failure = l10n.uiNaoFoiPossivelCriarTicket(support::supportFailureText(l10n, error));
        }
        co_return failure;
    };
    auto sheet = openNewTicketSheet(this, m_l10n, std::move(submit));
    co_await std::move(sheet);
    if (!self)
        co_return;
    // Cleared before the slot is checked, so a dismissed sheet also leaves the button working, and
    // it works again while the conversation below is open.
    m_composing = false;
    if (!*created)
        co_return;
    showSnackbar(this, SnackbarRequest(m_l10n.uiTicketCriadoSucesso()));
    auto open = openTicket(**created);
    co_await std::move(open);
}

} // namespace mesavo::ui
