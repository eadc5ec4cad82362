/*
 * Shows one support ticket as a conversation, with a reply bar or the closed-ticket panel beneath
 * it. The constructor builds the widgets, applies the ticket it was given and then starts one
 * watch for the messages and one for the ticket. Messages pass through the model to a delegate
 * that paints them; tickets go to applyTicket, which fills the header and picks the lower page.
 * Support messages are marked as seen once shown, on the desktop only while the application is
 * active. A sent reply is not added to the list here but arrives through the messages watch.
 */
#include "support/tickets/support_ticket_detail_screen.h"

#include "cloud/cloud_app.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/store/preference_store.h"
#include "support/tickets/closed_ticket_panel.h"
#include "support/tickets/support_look.h"
#include "support/views/support_ticket_views.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace mesavo::ui {

using support_look::kBrand;
using support_look::kInk;
using support_look::kMuted;

// Without a GUI application there is nothing to connect to, and this object then never signals a
// change.
ApplicationForeground::ApplicationForeground(QObject* parent) : QObject(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ApplicationForeground::changed);
}

bool ApplicationForeground::active() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// One instance for the whole process, created at the first call and used by screens whose options
// bring none. That call has to come after the QGuiApplication exists, because only the constructor
// connects to it.
std::shared_ptr<ApplicationForeground> ApplicationForeground::program()
{
    static std::shared_ptr<ApplicationForeground> shared = std::make_shared<ApplicationForeground>();
    return shared;
}

int SupportMessagesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent answers 0.
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant SupportMessagesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    // The delegate reads whole messages by row through messages(); these roles serve whoever else
    // asks the model.
    const auto& message = m_messages.at(index.row());
    if (role == Qt::DisplayRole)
        return message.text;
    if (role == Qt::AccessibleTextRole)
        return message.id;
    return {};
}

// A repeated answer usually holds the same messages, and those are updated in place. With ids a, b
// shown, another a, b emits dataChanged even if a text differs, while a, b, c or b, a resets the
// model and makes the view start its layout afresh.
void SupportMessagesModel::replace(QList<SupportTicketMessage> messages)
{
    // Same ids in the same order: only the contents changed, and rows keep their place.
    bool sameRows = messages.size() == m_messages.size();
    // Ends at the first difference. Lists of unequal length never enter the loop, so neither is
    // read past its end.
    for (qsizetype i = 0; sameRows && i < messages.size(); ++i)
        sameRows = messages.at(i).id == m_messages.at(i).id;
    if (sameRows) {
        m_messages = std::move(messages);
        // An empty list has no valid first index to report, so replacing nothing with nothing
        // stays silent.
        if (!m_messages.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_messages.size()) - 1));
        return;
    }
    // The rows change only between these two calls; a view must not read them in between.
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
}

// Paints each message as its bubble or system event; only the rows in view are painted.
class SupportMessageDelegate : public QStyledItemDelegate {
public:
    // The screen and the model are kept as references. The list is the parent of both the model
    // and this delegate, and belongs to the screen, so they are there whenever a row is painted.
    SupportMessageDelegate(SupportTicketDetailScreen& screen, SupportMessagesModel& model, QString ownerEmail, QObject* parent)
        : QStyledItemDelegate(parent), m_screen(screen), m_model(model), m_ownerEmail(std::move(ownerEmail))
    {
    }

    // Pixel measures used for sizing and for painting alike. Changing one moves both together; a
    // number changed in only one of the two places would let rows overlap or leave gaps.
    static constexpr int kSide = 16;
    static constexpr int kAvatar = 32;
    static constexpr int kPadX = 14;
    static constexpr int kPadY = 10;
    static constexpr int kLabelLine = 18;
    static constexpr int kTimeLine = 18;
    static constexpr int kEventMax = 390;

    // Has to agree with paint, which takes its text rectangles from the same helpers at the same
    // row width. While the view offers no width yet, 600 px is assumed.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& message = m_model.messages().at(index.row());
        const int width = option.rect.width() > 0 ? option.rect.width() : 600;
        if (message.isSystemEvent()) {
            const QRect text = eventTextRect(message, width);
            // An event text 16 px high needs a row of 54: the pill takes 36 of it, starting 2 px
            // down, and 16 px remain as distance to the next row.
            return {width, text.height() + 2 * kPadY + 14 + 4};
        }
        const QRect text = bubbleTextRect(message, width);
        // The sender line, the padded text and 12 px of distance. A text 60 px high gives 18 + 60
        // + 20 + 12 = 110, or 128 with the time line.
        int height = kLabelLine + text.height() + 2 * kPadY + 12;
        if (message.createdAt)
            height += kTimeLine;
        return {width, height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& message = m_model.messages().at(index.row());
        // The view uses one painter for its rows, so pen, brush, font and hints are put back
        // before the next one is painted.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (message.isSystemEvent())
            paintEvent(painter, option.rect, message);
        else
            paintBubble(painter, option.rect, message);
        painter->restore();
    }

private:
    // Text must be measured and drawn in the same font, or it would wrap differently from the
    // height reserved for it; hence one place for each.
    QFont bodyFont() const { return m_screen.font(14, 400, false); }
    QFont eventFont() const { return m_screen.font(13, 700, false); }

    // At most 70 % of the window, and no more than the row leaves beside the margins and the
    // avatar, but at least 120 px. In a window of 1000 px a row of 900 allows min(700, 828) = 700,
    // and a row of 400 allows min(700, 328) = 328. Own bubbles follow the same limit although they
    // have no avatar.
    int bubbleMaxWidth(int rowWidth) const
    {
        const int window = m_screen.window() ? m_screen.window()->width() : rowWidth;
        return std::max(120, std::min(int(window * 0.7), rowWidth - 2 * kSide - kAvatar - 8));
    }

    // Measures the wrapped text in a practically bottomless rectangle, converts the height into
    // lines and enlarges it. Three lines of 16 px measure 48, and 3 x 16 x 1.45 gives 69 after
    // truncation. An empty text still counts as one line, so its bubble does not collapse.
    // paintBubble centres the text in the enlarged height.
    QRect bubbleTextRect(const SupportTicketMessage& message, int rowWidth) const
    {
        const QFontMetrics metrics(bodyFont());
        const int maxText = bubbleMaxWidth(rowWidth) - 2 * kPadX;
        QRect rect = metrics.boundingRect(QRect(0, 0, maxText, 1 << 20), Qt::TextWordWrap, message.text);
        // The line height of 1.45.
        const int lines = std::max(1, rect.height() / std::max(1, metrics.lineSpacing()));
        rect.setHeight(int(lines * metrics.height() * 1.45));
        return rect;
    }

    // The 24 px taken off are for the icon left of the text. A wide row leaves 390 - 28 - 24 = 338
    // px for the text, a row of 300 px leaves 268 - 28 - 24 = 216.
    QRect eventTextRect(const SupportTicketMessage& message, int rowWidth) const
    {
        const QFontMetrics metrics(eventFont());
        const int maxText = std::min(kEventMax, rowWidth - 2 * kSide) - 2 * kPadX - 24;
        return metrics.boundingRect(QRect(0, 0, maxText, 1 << 20), Qt::TextWordWrap | Qt::AlignHCenter, message.text);
    }

    // A type not listed here gets the information symbol, so an unfamiliar event is still shown
    // with its text.
    static MaterialIcon eventIcon(const QString& type)
    {
        if (type == QLatin1String("ticket_closed"))
            return MaterialIcon::taskAlt;
        if (type == QLatin1String("reopen_request"))
            return MaterialIcon::replay;
        if (type == QLatin1String("reopen_approved"))
            return MaterialIcon::lockOpen;
        if (type == QLatin1String("reopen_rejected"))
            return MaterialIcon::lock;
        return MaterialIcon::info;
    }

    // A helper of paint, not a widget's event handler. The pill is as wide as the text, its
    // padding and the icon's 24 px, and is centred: a text of 200 px makes it 252, which in a row
    // of 600 begins 174 px from the left.
    void paintEvent(QPainter* painter, const QRect& row, const SupportTicketMessage& message) const
    {
        const QRect text = eventTextRect(message, row.width());
        const int width = text.width() + 2 * kPadX + 24;
        const QRect pill(row.left() + (row.width() - width) / 2, row.top() + 2, width, text.height() + 2 * kPadY);
        painter->setPen(QPen(QColor(0xE6, 0xD9, 0xCF), 1));
        painter->setBrush(QColor(0xF3, 0xEA, 0xE2));
        // Moving in by half a pixel puts the 1 px outline on whole pixels, which keeps it sharp
        // under antialiasing. A low pill has fully round ends and a taller one fixed corners: 36
        // px of height gives a radius of 18, 52 px gives 14.
        painter->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), pill.height() / 2.0 > 18 ? 14 : pill.height() / 2.0,
                                 pill.height() / 2.0 > 18 ? 14 : pill.height() / 2.0);
        painter->setPen(kBrand);
        painter->setFont(DesktopFonts::icon(16));
        painter->drawText(QRect(pill.left() + kPadX - 2, pill.top(), 20, pill.height()), Qt::AlignCenter, glyph(eventIcon(message.messageType)));
        painter->setFont(eventFont());
        painter->setPen(kInk);
        painter->drawText(QRect(pill.left() + kPadX + 22, pill.top() + kPadY, text.width(), text.height()),
                          Qt::TextWordWrap | Qt::AlignHCenter, message.text);
    }

    // A message with the sender type "user" stands on the right in the brand colour. One with
    // another type is drawn on the left, with the avatar and the support team's name.
    void paintBubble(QPainter* painter, const QRect& row, const SupportTicketMessage& message) const
    {
        const bool own = message.senderType == QLatin1String("user");
        const QRect text = bubbleTextRect(message, row.width());
        const int bubbleWidth = text.width() + 2 * kPadX;
        const int bubbleHeight = text.height() + 2 * kPadY;
        // A support bubble starts 16 + 32 + 8 = 56 px into the row, past the margin, the avatar
        // and a gap. An own bubble is placed back from the right margin, so short texts still end
        // at that edge.
        const int left = own ? row.right() - kSide - bubbleWidth : row.left() + kSide + kAvatar + 8;
        const QRect bubble(left, row.top() + kLabelLine, bubbleWidth, bubbleHeight);

        // The sender line.
        if (own) {
            // The label stored with the message comes first; the ticket owner's e-mail stands in
            // when there is none.
            const QString name = support::supportShortEmail(message.senderLabel.value_or(m_ownerEmail));
            painter->setFont(m_screen.font(12, 600, false));
            const QFontMetrics metrics(painter->font());
            const int maxName = bubbleMaxWidth(row.width());
            // A long name is cut with an ellipsis at the widest a bubble may be. Its final width
            // is needed because both the name and the person icon before it are placed from the
            // right edge.
            const QString shown = metrics.elidedText(name, Qt::ElideRight, maxName);
            const int nameWidth = metrics.horizontalAdvance(shown);
            painter->setPen(kMuted);
            painter->drawText(QRect(row.right() - kSide - nameWidth, row.top(), nameWidth, kLabelLine - 2), Qt::AlignVCenter, shown);
            painter->setFont(DesktopFonts::icon(13));
            painter->drawText(QRect(row.right() - kSide - nameWidth - 17, row.top(), 15, kLabelLine - 2), Qt::AlignCenter,
                              glyph(MaterialIcon::person));
        } else {
            QLinearGradient gradient(QPointF(row.left() + kSide, bubble.top()), QPointF(row.left() + kSide + kAvatar, bubble.top() + kAvatar));
            gradient.setColorAt(0, QColor(0xC8, 0x4E, 0x2C));
            gradient.setColorAt(1, QColor(0xA9, 0x3B, 0x24));
            painter->setPen(Qt::NoPen);
            painter->setBrush(gradient);
            const QRect avatar(row.left() + kSide, bubble.top(), kAvatar, kAvatar);
            painter->drawEllipse(avatar);
            painter->setPen(Qt::white);
            painter->setFont(DesktopFonts::icon(18));
            painter->drawText(avatar, Qt::AlignCenter, glyph(MaterialIcon::supportAgent));
            painter->setFont(m_screen.font(12, 700, false));
            const QString team = m_screen.l10n().supportTeamName();
            const int teamWidth = QFontMetrics(painter->font()).horizontalAdvance(team);
            painter->setPen(kBrand);
            painter->drawText(QRect(left, row.top(), teamWidth, kLabelLine - 2), Qt::AlignVCenter, team);
            painter->setFont(m_screen.font(10, 700, false));
            // The screen's constructor stores this text as a property. Without it the badge would
            // shrink to its 10 px of padding.
            const QString official = m_screen.property("officialLabel").toString();
            const int officialWidth = QFontMetrics(painter->font()).horizontalAdvance(official) + 10;
            const QRect badge(left + teamWidth + 6, row.top() + 1, officialWidth, kLabelLine - 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(kBrand.red(), kBrand.green(), kBrand.blue(), 28));
            painter->drawRoundedRect(badge, 6, 6);
            painter->setPen(kBrand);
            painter->drawText(badge, Qt::AlignCenter, official);
        }

        // The bubble: 18 px corners but the one nearest its sender.
        QPainterPath path;
        const QRectF box(bubble);
        const qreal r = 18, small = 4;
        const qreal tl = r, tr = r, br = own ? small : r, bl = own ? r : small;
        // Runs clockwise from the top left. Each curve uses the box's true corner as its control
        // point, so every corner can have its own radius, which a plain rounded rectangle does not
        // allow.
        path.moveTo(box.left() + tl, box.top());
        path.lineTo(box.right() - tr, box.top());
        path.quadTo(box.right(), box.top(), box.right(), box.top() + tr);
        path.lineTo(box.right(), box.bottom() - br);
        path.quadTo(box.right(), box.bottom(), box.right() - br, box.bottom());
        path.lineTo(box.left() + bl, box.bottom());
        path.quadTo(box.left(), box.bottom(), box.left(), box.bottom() - bl);
        path.lineTo(box.left(), box.top() + tl);
        path.quadTo(box.left(), box.top(), box.left() + tl, box.top());
        painter->setPen(own ? Qt::NoPen : QPen(QColor(0xEE, 0xE4, 0xDC), 1));
        painter->setBrush(own ? kBrand : QColor(Qt::white));
        painter->drawPath(path);
        painter->setPen(own ? QColor(Qt::white) : kInk);
        painter->setFont(bodyFont());
        // The rectangle has the measured size; a narrower one would wrap the text into more lines
        // than the row has room for.
        painter->drawText(QRect(bubble.left() + kPadX, bubble.top() + kPadY, text.width(), text.height()),
                          Qt::TextWordWrap | Qt::AlignVCenter, message.text);

        // The same condition as in sizeHint, which adds kTimeLine for it. If the two differed, the
        // time would be painted into the next row.
        if (message.createdAt) {
            const QString time = support::supportTimeText(*message.createdAt);
            painter->setFont(m_screen.font(11, 500, false));
            const int timeWidth = QFontMetrics(painter->font()).horizontalAdvance(time);
            const int top = bubble.bottom() + 3;
            // The 16 px on the support side make room for the clock, which is drawn 15 px before
            // the time.
            const int x = own ? bubble.right() - timeWidth : bubble.left() + 16;
            painter->setPen(kMuted);
            painter->drawText(QRect(x, top, timeWidth, kTimeLine - 4), Qt::AlignVCenter, time);
            painter->setFont(DesktopFonts::icon(12));
            painter->drawText(QRect(x - 15, top, 13, kTimeLine - 4), Qt::AlignCenter, glyph(MaterialIcon::schedule));
        }
    }

    SupportTicketDetailScreen& m_screen;
    SupportMessagesModel& m_model;
    QString m_ownerEmail;
};

namespace detail_screen_detail {

// The two switches are independent: dot puts a small round mark before the text, flag puts the
// flag icon there. applyTicket uses the first for the status and the second for the priority.
QWidget* detailChip(SupportTicketDetailScreen& screen, const QString& text, const QColor& color, int tint, bool dot, bool flag, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("support-detail-chip"));
    chip->setStyleSheet(QStringLiteral("#support-detail-chip { background: %1; border: %2; border-radius: 11px; }")
                            .arg(support_look::rgba(color, tint), dot ? QStringLiteral("1px solid ") + support_look::rgba(color, 64)
                                                                      : QStringLiteral("none")));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(9, 3, 10, 3);
    row->setSpacing(5);
    if (dot) {
        auto* mark = new QFrame(chip);
        mark->setFixedSize(7, 7);
        mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(color.name()));
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    if (flag)
        row->addWidget(new IconLabel(MaterialIcon::flag, 13, color, chip));
    auto* label = support_look::label(text, 12, 700, color, chip, false);
    label->setObjectName(QStringLiteral("support-detail-chip-text"));
    label->setFont(screen.font(12, 700, false));
    row->addWidget(label);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// The equal stretches above and below keep the block in the middle. With an empty text the second
// line is not created, as on the page for a failed load.
QWidget* detailEmptyView(SupportTicketDetailScreen& screen, MaterialIcon icon, const QString& title, const QString& text, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* circle = new QFrame(view);
    circle->setFixedSize(72, 72);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 36px;").arg(support_look::rgba(kBrand, 24)));
    auto* circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(0, 0, 0, 0);
    circleRow->addWidget(new IconLabel(icon, 34, kBrand, circle), 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* heading = support_look::label(title, 15, 700, kInk, view);
    heading->setFont(screen.font(15, 700, true));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        auto* line = support_look::label(text, 13, 400, kMuted, view);
        line->setFont(screen.font(13, 400, false));
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    column->addStretch(1);
    return view;
}

} // namespace detail_screen_detail

using namespace detail_screen_detail;

// The order matters. The header goes into the layout made just before it, applyTicket needs the
// header, the reply bar and the closed panel, and the watches start last because their callbacks
// use all of these. A cloud or store missing from the options is replaced by the shared instance.
SupportTicketDetailScreen::SupportTicketDetailScreen(const AppLocalizations& l10n, SupportTicket ticket, QString ownerUid, QString ownerEmail,
                                                     Options options, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_ticket(std::move(ticket)), m_ownerUid(std::move(ownerUid)), m_ownerEmail(std::move(ownerEmail)),
      m_options(std::move(options)), m_cloud(m_options.cloud ? m_options.cloud : &cloud::CloudApp::instance()),
      m_store(m_options.store ? m_options.store : &PreferenceStore::instance())
{
    // Needed before anything asks marksAllowed and before the connection at the end, both of which
    // use it unchecked in desktop mode.
    if (!m_options.foreground)
        m_options.foreground = ApplicationForeground::program();
    setObjectName(QStringLiteral("support-ticket-detail"));
    setProperty("officialLabel", l10n.uiOficial());
    // A QWidget subclass does not paint a style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#support-ticket-detail { background: %1; }").arg(support_look::kPage.name()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader();

    // The pages are chosen by number: 0 waiting, 1 failed, 2 empty, 3 the list. showMessages and
    // showMessagesError depend on the order in which they are added here.
    m_messageArea = new QStackedWidget(this);
    m_messageArea->setObjectName(QStringLiteral("support-detail-messages"));
    auto* waiting = new QWidget(m_messageArea);
    auto* waitingColumn = new QVBoxLayout(waiting);
    auto* spinner = support_look::label(QStringLiteral("…"), 28, 700, kBrand, waiting);
    spinner->setAlignment(Qt::AlignCenter);
    waitingColumn->addWidget(spinner);
    waiting->setObjectName(QStringLiteral("support-detail-loading"));
    m_messageArea->addWidget(waiting);
    auto* failed = detailEmptyView(*this, MaterialIcon::cloudOff, l10n.uiNaoFoiPossivelCarregarConversa(), QString(), m_messageArea);
    failed->setObjectName(QStringLiteral("support-detail-error"));
    m_messageArea->addWidget(failed);
    auto* empty = detailEmptyView(*this, MaterialIcon::forum, l10n.uiNenhumaMensagemAinda(), l10n.uiEnvieSuaPrimeiraMensagemAbaixo(),
                                  m_messageArea);
    empty->setObjectName(QStringLiteral("support-detail-empty"));
    m_messageArea->addWidget(empty);
    m_list = new QListView(m_messageArea);
    m_list->setObjectName(QStringLiteral("support-detail-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Messages can be very tall; stepping by whole rows would jump over parts of them.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the list's width changes, since their heights depend on it.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSpacing(0);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; padding-top: 12px; }"));
    m_model = new SupportMessagesModel(m_list);
    m_delegate = new SupportMessageDelegate(*this, *m_model, m_ownerEmail, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_messageArea->addWidget(m_list);
    column->addWidget(m_messageArea, 1);

    m_bottom = new QStackedWidget(this);
    m_bottom->setObjectName(QStringLiteral("support-detail-bottom"));
    auto* bar = new QWidget(m_bottom);
    bar->setObjectName(QStringLiteral("support-reply-bar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(14, 8, 14, 12);
    barRow->setSpacing(10);
    m_reply = new QPlainTextEdit(bar);
    m_reply->setObjectName(QStringLiteral("support-reply-input"));
    m_reply->setPlaceholderText(l10n.uiResponderTicket());
    m_reply->setFont(font(14, 400, false));
    m_reply->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid #E6D9CF; border-radius: 20px; padding: 6px 12px; }"));
    const int line = QFontMetrics(m_reply->font()).lineSpacing();
    m_reply->setMinimumHeight(line + 26);
    m_reply->setMaximumHeight(4 * line + 26);
    // Starts one line high; the handler below sets the height anew as the text changes.
    m_reply->setFixedHeight(line + 26);
    m_reply->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_reply, &QPlainTextEdit::textChanged, this, [this, line] {
        // For a plain text edit the document's height is counted in lines, not pixels, so it can
        // be clamped directly. At a line spacing of 17, three lines make the field 77 px high, and
        // from four lines on it stays at 94 and scrolls.
        const int lines = std::clamp(int(m_reply->document()->size().height()), 1, 4);
        m_reply->setFixedHeight(lines * line + 26);
    });
    barRow->addWidget(m_reply, 1, Qt::AlignBottom);
    m_send = new QToolButton(bar);
    m_send->setObjectName(QStringLiteral("support-reply-send"));
    m_send->setFixedSize(48, 48);
    m_send->setIcon(makeIcon(MaterialIcon::send, Qt::white, 22));
    m_send->setIconSize(QSize(22, 22));
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 24px; }").arg(kBrand.name()));
    connect(m_send, &QToolButton::clicked, this, [this] { startDetached(sendReply(), "[SUPORTE] Resposta:"); });
    // Like the field, it is held at the bottom, so the button stays beside the last line while the
    // field grows upwards.
    barRow->addWidget(m_send, 0, Qt::AlignBottom);
    // Page 0 of the stack; applyTicket returns to it by that number when the ticket is open.
    m_bottom->addWidget(bar);
    m_closedPanel = new ClosedTicketPanel(*this, l10n, m_bottom);
    m_bottom->addWidget(m_closedPanel);
    column->addWidget(m_bottom);

    // Completes the screen from the ticket passed in, without waiting for the cloud. If that
    // ticket is closed, this already starts the panel's own watches.
    applyTicket(m_ticket);

    const auto repo = repository();
    // An answer can arrive after the screen has gone, so the callbacks hold a guarded pointer
    // instead of this.
    QPointer<SupportTicketDetailScreen> self(this);
    const auto interval = m_cloud->config().conversationPoll;
    m_messagesSubscription = repo.watchMessages(
        m_ownerUid, m_ticket.id, interval,
        [self](QList<SupportTicketMessage> messages) {
            if (self)
                self->showMessages(std::move(messages));
        },
        [self](const cloud::CloudError&) {
            if (self)
                self->showMessagesError();
        });
    // An update that brings a new support reply marks the ticket as seen again, because the
    // conversation is already open in front of its reader. Failures are ignored and the last known
    // ticket stays on screen.
    m_ticketSubscription = repo.watchTicket(
        m_ownerUid, m_ticket.id, interval,
        [self](SupportTicket ticket) {
            if (!self)
                return;
            self->applyTicket(ticket);
            if (ticket.hasNewSupportReply())
                self->markTicketAsSeen();
        },
        [](const cloud::CloudError&) {});
    // Opening the conversation counts as seeing it, within the limits of marksAllowed.
    markTicketAsSeen();
    // Makes up for the marks held back while the desktop application was inactive. Page mode never
    // holds them back and so leaves early, as does the change towards inactive.
    connect(m_options.foreground.get(), &ApplicationForeground::changed, this, [this] {
        if (!m_options.desktopMode || !m_options.foreground->active())
            return;
        markTicketAsSeen();
        scheduleSupportMessagesSeen();
    });
}

// This body runs before QWidget's destructor deletes the children, so the watches end while the
// widgets their callbacks use still exist.
SupportTicketDetailScreen::~SupportTicketDetailScreen()
{
    m_messagesSubscription.reset();
    m_ticketSubscription.reset();
}

std::chrono::milliseconds SupportTicketDetailScreen::pollInterval() const
{
    return m_cloud->config().conversationPoll;
}

support::SupportTicketRepository SupportTicketDetailScreen::repository() const
{
    return support::SupportTicketRepository(*m_cloud, *m_store);
}

// On the desktop the application's font is used for everything and heading makes no difference; in
// page mode heading chooses between the title and the body font. Size and weight are applied last,
// to whichever was chosen.
QFont SupportTicketDetailScreen::font(int pixelSize, int weight, bool heading) const
{
    QFont chosen = m_options.desktopMode ? QApplication::font()
                                         : (heading ? DesktopFonts::title(pixelSize) : DesktopFonts::body(pixelSize));
    chosen.setPixelSize(pixelSize);
    chosen.setWeight(QFont::Weight(weight));
    return chosen;
}

// Must follow the creation of the layout, which it looks up and extends by the title bar and the
// chip banner. The texts stay empty until applyTicket.
void SupportTicketDetailScreen::buildHeader()
{
    auto* column = qobject_cast<QVBoxLayout*>(layout());
    const bool desktop = m_options.desktopMode;
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("support-detail-bar"));
    bar->setStyleSheet(desktop ? QStringLiteral("#support-detail-bar { background: white; border-bottom: 1px solid #EEE4DC; }")
                               : QStringLiteral("#support-detail-bar { background: %1; }").arg(kBrand.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(desktop ? 8 : 18, 10, 18, 10);
    row->setSpacing(8);
    // The button needs somewhere to lead to, so it exists only on the desktop and only with a
    // close callback.
    if (desktop && m_options.onClose) {
        auto* back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("support-detail-back"));
        back->setToolTip(m_l10n.supportBackToTickets());
        back->setIcon(makeIcon(MaterialIcon::arrowBack, kInk, 22));
        back->setIconSize(QSize(22, 22));
        back->setProperty(variant::property, variant::icon);
        back->setFixedSize(40, 40);
        connect(back, &QToolButton::clicked, this, [this] {
            if (m_options.onClose)
                m_options.onClose();
        });
        row->addWidget(back);
    }
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    m_title = support_look::label(QString(), 17, 700, desktop ? kInk : QColor(Qt::white), bar, false);
    m_title->setObjectName(QStringLiteral("support-detail-title"));
    m_title->setFont(font(17, 700, true));
    // With its width ignored, a long subject is cut off instead of forcing the screen wider;
    // applyTicket puts the full subject into the tooltip.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_title);
    m_subtitle = support_look::label(QString(), 12, 500, desktop ? kMuted : QColor(255, 255, 255, 191), bar, false);
    m_subtitle->setObjectName(QStringLiteral("support-detail-subtitle"));
    m_subtitle->setFont(font(12, 500, false));
    // The label helper writes its colour through QColor::name(), which leaves out the alpha.
    // Without this line the subtitle would be solid white instead of white at 191 of 255, about 75
    // %.
    if (!desktop)
        m_subtitle->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 191); background: transparent;"));
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    column->addWidget(bar);

    auto* bannerArea = new QWidget(this);
    auto* bannerRow = new QHBoxLayout(bannerArea);
    bannerRow->setContentsMargins(14, 12, 14, 4);
    auto* banner = new QFrame(bannerArea);
    banner->setObjectName(QStringLiteral("support-detail-banner"));
    banner->setStyleSheet(QStringLiteral("#support-detail-banner { background: white; border-radius: 14px; }"));
    auto* chips = new QHBoxLayout(banner);
    chips->setContentsMargins(12, 10, 12, 10);
    chips->setSpacing(8);
    // The banner's own layout holds the chips; applyTicket empties and refills it.
    m_chipsRow = banner;
    bannerRow->addWidget(banner);
    column->addWidget(bannerArea);
}

// Brings a ticket's state into the header, the chips and the lower area, both from the constructor
// and for each update from the watch. Applying the same ticket twice gives the same picture.
void SupportTicketDetailScreen::applyTicket(const SupportTicket& ticket)
{
    m_ticket = ticket;
    const QString status = support::supportStatusLabel(m_l10n, ticket.status);
    m_title->setText(ticket.subject);
    m_title->setToolTip(ticket.subject);
    m_subtitle->setText(m_l10n.uiTicketU00B7(status));
    // The chips are rebuilt: three small widgets.
    auto* chips = qobject_cast<QHBoxLayout*>(m_chipsRow->layout());
    // Taking an item out of the layout does not delete its widget, which remains a child of the
    // banner, so the two are disposed of separately. The stretch is an item without a widget,
    // hence the check.
    while (auto* item = chips->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    auto* category = support_look::label(support::supportCategoryLabel(m_l10n, ticket.category).toUpper(), 11, 800, QColor(0x7A, 0x5C, 0x50), m_chipsRow, false);
    category->setObjectName(QStringLiteral("support-detail-category"));
    category->setFont(font(11, 800, false));
    category->setStyleSheet(QStringLiteral("color: #7A5C50; background: #EDE7E1; border-radius: 10px; padding: 4px 10px;"));
    chips->addWidget(category);
    m_priorityChip = detailChip(*this, support::supportPriorityLabel(m_l10n, ticket.priority),
                                QColor(support::supportPriorityColor(ticket.priority)), 26, false, true, m_chipsRow);
    m_priorityChip->setObjectName(QStringLiteral("support-detail-priority"));
    chips->addWidget(m_priorityChip);
    // Separates the category and the priority on the left from the status on the right.
    chips->addStretch(1);
    m_statusChip = detailChip(*this, status, QColor(support::supportStatusColor(ticket.status)), 31, true, false, m_chipsRow);
    m_statusChip->setObjectName(QStringLiteral("support-detail-status"));
    chips->addWidget(m_statusChip);

    // The panel receives the ticket before its page is shown. When a closed ticket is open again,
    // the other branch ends the panel's watches and brings the reply bar back.
    if (ticket.isClosed()) {
        m_closedPanel->setTicket(ticket);
        m_bottom->setCurrentWidget(m_closedPanel);
    } else {
        m_closedPanel->stop();
        m_bottom->setCurrentIndex(0);
    }
    // The page not shown takes no room: the stack would otherwise be as tall as the closed panel.
    for (int i = 0; i < m_bottom->count(); ++i) {
        QWidget* page = m_bottom->widget(i);
        page->setSizePolicy(QSizePolicy::Preferred, page == m_bottom->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // The limit makes a long closed panel scroll within itself and leaves the rest of the height
    // to the conversation. The reply bar needs none, since its field stops growing at four lines.
    m_bottom->setMaximumHeight(ticket.isClosed() ? 390 : QWIDGETSIZE_MAX);
    m_bottom->updateGeometry();
}

// Also the way back from the failure page: the next successful answer chooses page 2 or 3 again.
// The model has to be filled before the seen marks are scheduled, because they are worked out from
// its messages.
void SupportTicketDetailScreen::showMessages(QList<SupportTicketMessage> messages)
{
    m_messagesArrived = true;
    m_model->replace(std::move(messages));
    m_messageArea->setCurrentIndex(m_model->messages().isEmpty() ? 2 : 3);
    scheduleSupportMessagesSeen();
}

// Only the page changes; the model keeps its rows.
void SupportTicketDetailScreen::showMessagesError()
{
    m_messageArea->setCurrentIndex(1);
}

// A desktop window can stay open unattended, so there only an active application counts as being
// read. In page mode an open screen is enough.
bool SupportTicketDetailScreen::marksAllowed() const
{
    return !m_options.desktopMode || m_options.foreground->active();
}

// Marks support messages as read without sending the same mark twice. m_pendingSeenIds holds the
// ids whose mark is on its way or not yet visible in the data. An id leaves the set when the
// message arrives with ownerReadAt or when the mark fails. If unread messages a and b are
// delivered again before their mark is through, the second pass finds both pending and sends
// nothing.
void SupportTicketDetailScreen::scheduleSupportMessagesSeen()
{
    if (!marksAllowed())
        return;
    const auto& messages = m_model->messages();
    for (const auto& message : messages) {
        // The cloud has confirmed the mark, so the id need not be remembered any longer.
        if (message.ownerReadAt)
            m_pendingSeenIds.remove(message.id);
    }
    QList<SupportTicketMessage> unread;
    for (const auto& message : messages) {
        if (message.senderType == QLatin1String("support") && !message.ownerReadAt && !m_pendingSeenIds.contains(message.id))
            unread.append(message);
    }
    if (unread.isEmpty())
        return;
    // Reserved now and not when the timer fires, so that an update arriving in between does not
    // collect the same messages again.
    for (const auto& message : unread)
        m_pendingSeenIds.insert(message.id);
    QPointer<SupportTicketDetailScreen> self(this);
    // After the frame, never while the list is being built.
    QTimer::singleShot(0, this, [self, unread] {
        // The application may have become inactive since the timer was set. The ids are released
        // again, so the next pass can pick these messages up.
        if (!self || !self->marksAllowed()) {
            if (self) {
                for (const auto& message : unread)
                    self->m_pendingSeenIds.remove(message.id);
            }
            return;
        }
        // The screen and the messages are parameters and not captures: a coroutine keeps its
        // parameters in its own frame, while this temporary lambda and anything it captured are
        // gone once the statement ends.
        [](QPointer<SupportTicketDetailScreen> screen, QList<SupportTicketMessage> marked) -> QCoro::Task<> {
            bool failed = false;
            try {
                // Used unchecked because the task starts at once, right after the test above; only
                // after the wait can the screen have gone.
                const auto repo = screen->repository();
                auto mark = repo.markSupportMessagesSeenByOwner(marked, screen->m_ticket.id, screen->m_ownerUid);
                co_await std::move(mark);
            } catch (const std::exception& error) {
                qDebug().noquote() << "[SUPORTE] Leitura não marcada:" << error.what();
                failed = true;
            }
            // Releases the ids so that a later pass tries again. After a success they stay
            // reserved until the messages come back with ownerReadAt.
            if (failed && screen) {
                for (const auto& message : marked)
                    screen->m_pendingSeenIds.remove(message.id);
            }
        }(self, unread);
    });
}

// Marks the ticket as a whole, separately from its single messages. A failure is only logged; the
// next ticket update that still shows a new reply, or a return to the foreground on the desktop,
// calls this again.
void SupportTicketDetailScreen::markTicketAsSeen()
{
    if (!marksAllowed())
        return;
    // The screen is passed as a parameter for the same reason as above: the coroutine outlives the
    // lambda it was started from.
    [](QPointer<SupportTicketDetailScreen> screen) -> QCoro::Task<> {
        try {
            const auto repo = screen->repository();
            auto mark = repo.markTicketSeenByOwner(screen->m_ticket.id, screen->m_ownerUid);
            co_await std::move(mark);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[SUPORTE] Ticket não marcado como visto:" << error.what();
        }
    }(this);
}

// Field and button are locked together while a reply is on its way. The icon gives way to an
// ellipsis, and the brand colour drops to alpha 128 of 255, about half. The field keeps its text,
// which is what allows another try after a failure.
void SupportTicketDetailScreen::setSending(bool sending)
{
    m_sending = sending;
    m_reply->setEnabled(!sending);
    m_send->setEnabled(!sending);
    m_send->setIcon(sending ? QIcon() : makeIcon(MaterialIcon::send, Qt::white, 22));
    m_send->setText(sending ? QStringLiteral("…") : QString());
    m_send->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: 24px; font-weight: 800; }")
                              .arg(sending ? support_look::rgba(kBrand, 128) : kBrand.name()));
}

// The trimmed text is taken at the press, and m_sending is raised before the first wait, so a
// second press returns at once. The field is cleared only after a success; a failure leaves the
// text and shows the reason. In both cases the controls are released at the end.
QCoro::Task<> SupportTicketDetailScreen::sendReply()
{
    const QString text = m_reply->toPlainText().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    setSending(true);
    QPointer<SupportTicketDetailScreen> self(this);
    // The press: down to 0.94 and back.
    const int press = m_options.pressMilliseconds;
    if (press > 0) {
        const QRect rest = m_send->geometry();
        auto* animation = new QPropertyAnimation(m_send, "geometry", m_send);
        animation->setDuration(press * 2);
        animation->setStartValue(rest);
        const int inset = int(rest.width() * 0.03);
        // The smallest size is reached at half time, so the way down and the way back take one
        // press length each.
        animation->setKeyValueAt(0.5, rest.adjusted(inset, inset, -inset, -inset));
        animation->setEndValue(rest);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        // The reply is sent only after the animation, during which the screen can be closed; then
        // nothing is sent. A press length of 0 skips both the animation and this wait.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(press * 2));
        co_await std::move(pause);
        if (!self)
            co_return;
    }
    std::optional<QString> failure;
    try {
        const auto repo = repository();
        auto reply = repo.replyToTicket(text, m_ownerEmail, m_ticket.id, m_ownerUid);
        co_await std::move(reply);
    } catch (const std::exception& error) {
        failure = support::supportFailureText(m_l10n, error);
    }
    if (!self)
        co_return;
    if (failure) {
        showSnackbar(this, SnackbarRequest(m_l10n.uiNaoFoiPossivelEnviarResposta(*failure)));
    } else {
        m_reply->clear();
        // Glides to the end from the next turn of the event loop, and the scroll range is read
        // only then. With the list as context, the call is dropped if the list goes first.
        QTimer::singleShot(0, m_list, [list = QPointer<QListView>(m_list)] {
            if (!list)
                return;
            auto* bar = list->verticalScrollBar();
            auto* scroll = new QPropertyAnimation(bar, "value", bar);
            scroll->setDuration(300);
            scroll->setEasingCurve(QEasingCurve::OutCubic);
            scroll->setStartValue(bar->value());
            scroll->setEndValue(bar->maximum());
            scroll->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    setSending(false);
}

// True means that the caller may leave. While a reply is being sent or the closed panel is busy
// the answer is no, without a question. If both the reply and the rating comment hold nothing but
// blanks it is yes, also without one. Otherwise the user decides whether to discard the text.
QCoro::Task<bool> SupportTicketDetailScreen::confirmLeave()
{
    if (m_sending || m_closedPanel->busy())
        co_return false;
    if (m_reply->toPlainText().trimmed().isEmpty() && m_closedPanel->comment().trimmed().isEmpty())
        co_return true;
    QPointer<SupportTicketDetailScreen> self(this);
    auto ask = askToConfirm(this, m_l10n.supportDiscardMessageQuestion(), m_l10n.supportDiscardMessageText(),
                            m_l10n.supportKeepEditing(), m_l10n.supportDiscard());
    const bool discard = co_await std::move(ask);
    // If the screen went away during the question, the answer is still handed on, but the fields
    // are no longer touched.
    if (!self)
        co_return discard;
    // With both fields empty, asking again before the screen closes does not repeat the question.
    if (discard) {
        m_reply->clear();
        m_closedPanel->clearComment();
    }
    co_return discard;
}

// The heights of the rows come from bubbleMaxWidth, which looks at the window as well as at the
// row. Without a new layout they could keep the heights measured for the old width, and texts
// would be cut off or followed by gaps.
void SupportTicketDetailScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Bubbles follow the window's width.
    m_list->doItemsLayout();
}

} // namespace mesavo::ui
