/*
 * Shows an order's history as a timeline in a bottom sheet, newest entry at the top. Each row
 * joins a painted strip, holding the marker and its connecting lines, to the title, time,
 * description and actor of one entry; OrderHistoryPresentation supplies the texts, icon and colour
 * choices. The content is built once from the order in the constructor, so later changes to the
 * order do not appear in an open sheet. One static entry point just opens the sheet, and the other
 * is a coroutine that also waits for it to finish.
 */
#include "orders/history/order_history_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/order_labels.h"
#include "orders/creation/order_form_parts.h"
#include "orders/history/order_history_presentation.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

using namespace orders;

namespace {

const QColor kHistoryLine{0xE0, 0xE0, 0xE0};
// The server chip's background repeats this colour in decimal, as 185, 76, 45, so the two have to
// change together.
const QColor kHistoryBrand{0xB9, 0x4C, 0x2D};
const QColor kActorBlue{0x19, 0x76, 0xD2};
const QColor kActorBlueBackground{0xE3, 0xF2, 0xFD};

// The switch has no default, which lets compilers warn when a new enumerator is not handled. The
// return after it covers values that match no case.
MaterialIcon historyGlyph(OrderHistoryIcon icon)
{
    switch (icon) {
    case OrderHistoryIcon::receiptLong: return MaterialIcon::receiptLong;
    case OrderHistoryIcon::plus: return MaterialIcon::add;
    case OrderHistoryIcon::minus: return MaterialIcon::remove;
    case OrderHistoryIcon::plusMinus: return MaterialIcon::exposure;
    case OrderHistoryIcon::editNote: return MaterialIcon::editNote;
    case OrderHistoryIcon::addToList: return MaterialIcon::playlistAdd;
    case OrderHistoryIcon::checkCircle: return MaterialIcon::checkCircle;
    case OrderHistoryIcon::pending: return MaterialIcon::pending;
    case OrderHistoryIcon::playCircle: return MaterialIcon::playCircle;
    case OrderHistoryIcon::doneAll: return MaterialIcon::doneAll;
    case OrderHistoryIcon::lorry: return MaterialIcon::localShipping;
    case OrderHistoryIcon::placeCheck: return MaterialIcon::whereToVote;
    case OrderHistoryIcon::payments: return MaterialIcon::payments;
    case OrderHistoryIcon::moneyOff: return MaterialIcon::moneyOff;
    case OrderHistoryIcon::deliveryRider: return MaterialIcon::deliveryDining;
    case OrderHistoryIcon::lockClosed: return MaterialIcon::lock;
    case OrderHistoryIcon::lockOpen: return MaterialIcon::lockOpen;
    case OrderHistoryIcon::percent: return MaterialIcon::percent;
    case OrderHistoryIcon::minusCircle: return MaterialIcon::removeCircleOutline;
    case OrderHistoryIcon::receipt: return MaterialIcon::receipt;
    case OrderHistoryIcon::motorcycle: return MaterialIcon::twoWheeler;
    case OrderHistoryIcon::personAdd: return MaterialIcon::personAdd;
    case OrderHistoryIcon::manageAccounts: return MaterialIcon::manageAccounts;
    case OrderHistoryIcon::place: return MaterialIcon::place;
    }
    return MaterialIcon::info;
}

// The timeline strip of one row: a line above (not on the first row), the action's marker, a line below
// (not on the last row).
class HistoryTimelineStrip : public QWidget {
public:
    // The fixed width keeps the markers of all rows on one vertical line. The minimum height
    // leaves at least 24 px for the line below, as the marker ends at 40 and the strip at 64 or
    // lower.
    HistoryTimelineStrip(MaterialIcon icon, QColor colour, bool first, bool last, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_colour(colour), m_first(first), m_last(last)
    {
        setFixedWidth(40);
        setMinimumHeight(64);
    }
    bool hasLineAbove() const { return !m_first; }
    bool hasLineBelow() const { return !m_last; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal x = width() / 2.0;
        // At a width of 40 the centre is 20, so the circle spans 4 to 36 across and 8 to 40 down.
        // The line above therefore covers the top 8 px, and the line below runs from 40 to the
        // strip's end, where the next row's line takes over.
        const QRectF marker(x - 16, 8, 32, 32);
        p.setPen(QPen(kHistoryLine, 2));
        if (!m_first)
            p.drawLine(QPointF(x, 0), QPointF(x, marker.top()));
        if (!m_last)
            p.drawLine(QPointF(x, marker.bottom()), QPointF(x, height()));
        // The fill is mostly transparent, which is why the lines stop at the circle's edge: drawn
        // through the middle, they would show behind the icon.
        QColor tint = m_colour;
        tint.setAlphaF(0.12);
        p.setBrush(tint);
        p.setPen(QPen(m_colour, 1.5));
        p.drawEllipse(marker);
        // The icon is drawn as a character of the icon font, so this font must be set before
        // drawText.
        p.setFont(DesktopFonts::icon(18));
        p.setPen(m_colour);
        p.drawText(marker, Qt::AlignCenter, glyph(m_icon));
    }

private:
    MaterialIcon m_icon;
    QColor m_colour;
    bool m_first;
    bool m_last;
};

// Whether the chip gets the server or the person look is decided from the text alone, so callers
// must pass the actor text unaltered.
QWidget* historyActorChip(const QString& text, QWidget* parent)
{
    const bool server = OrderHistoryPresentation::isServerActor(text);
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("order-history-actor"));
    const QColor fg = server ? kHistoryBrand : kActorBlue;
    // The translucent background is spelled out because QColor::name() returns #rrggbb by default
    // and would drop the alpha. The opaque blue can go through name().
    chip->setStyleSheet(QStringLiteral("#order-history-actor { background: %1; border-radius: 10px; }")
                            .arg(server ? QStringLiteral("rgba(185, 76, 45, 0.10)") : kActorBlueBackground.name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    auto* icon = new IconLabel(server ? MaterialIcon::store : MaterialIcon::person, 14, fg, chip);
    icon->setObjectName(QStringLiteral("order-history-actor-icon"));
    row->addWidget(icon);
    auto* label = plainLabel(text, chip);
    label->setObjectName(QStringLiteral("order-history-actor-text"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(fg.name()));
    row->addWidget(label);
    return chip;
}

// First, last and index refer to the display order, so index 0 is the newest entry. A single entry
// is both first and last and gets no lines. The caller passes the current time so that all rows
// measure against the same moment.
QWidget* historyRow(const AppLocalizations& l10n, const OrderHistoryEntry& entry, bool first, bool last,
                    const LocalDateTime& now, int index, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("order-history-row-%1").arg(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The colour depends on the action alone, while the icon is chosen from the whole entry.
    const QColor colour = OrderHistoryPresentation::colour(entry.action);
    auto* strip = new HistoryTimelineStrip(historyGlyph(OrderHistoryPresentation::icon(entry)), colour, first, last,
                                           row);
    strip->setObjectName(QStringLiteral("order-history-strip"));
    // These properties are copies for reading from outside. Painting uses the strip's own members,
    // so setting a property later does not change the picture.
    strip->setProperty("lineAbove", strip->hasLineAbove());
    strip->setProperty("lineBelow", strip->hasLineBelow());
    strip->setProperty("colour", colour);
    layout->addWidget(strip);
    auto* column = new QVBoxLayout();
    // The top margin of 8 starts the heading level with the marker's top edge. The bottom margin
    // separates the entries from inside the row, so the strip still spans the full height and the
    // timeline stays unbroken.
    column->setContentsMargins(0, 8, 0, 14);
    column->setSpacing(4);
    auto* heading = new QHBoxLayout();
    auto* title = plainLabel(OrderHistoryPresentation::title(l10n, entry), row);
    title->setObjectName(QStringLiteral("order-history-title"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    heading->addWidget(title, 1);
    auto* time = plainLabel(OrderHistoryPresentation::timeText(l10n, entry.timestamp, now), row);
    time->setObjectName(QStringLiteral("order-history-time"));
    time->setProperty(textRole::property, textRole::caption);
    heading->addWidget(time);
    column->addLayout(heading);
    auto* description = plainLabel(entry.description, row);
    description->setObjectName(QStringLiteral("order-history-description"));
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: #4A5257; font-size: 13px;"));
    column->addWidget(description);
    // Left alignment keeps the chip as wide as its content; without it the column would stretch
    // the background across the row.
    column->addWidget(historyActorChip(OrderHistoryPresentation::actorText(entry), row), 0, Qt::AlignLeft);
    layout->addLayout(column, 1);
    return row;
}

} // namespace

OrderHistorySheet::OrderHistorySheet(const AppLocalizations& l10n, const GenericOrder& order, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("order-history"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 12);
    column->setSpacing(12);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("order-history-header"));
    header->setStyleSheet(QStringLiteral("#order-history-header { background: #FAFAFA; border: 1px solid %1;"
                                         " border-radius: 12px; }")
                              .arg(theme::border.name()));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 10, 8, 10);
    headerRow->setSpacing(12);
    headerRow->addWidget(accentIconTile(MaterialIcon::history, 40, header));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = plainLabel(l10n.historyTitle(), header);
    title->setProperty(textRole::property, textRole::title);
    auto* subtitle = plainLabel(combineOrderNumber(l10n, order.orderNumber, order.label), header);
    subtitle->setObjectName(QStringLiteral("order-history-subtitle"));
    subtitle->setProperty(textRole::property, textRole::caption);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    headerRow->addLayout(texts, 1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("order-history-close"));
    close->setProperty(variant::property, variant::icon);
    close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    close->setToolTip(l10n.close());
    // The window is looked up on the click, not here, because the widget is created without a
    // parent in show and joins the sheet only afterwards. If its window is not a dialog, the click
    // does nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->reject();
    });
    headerRow->addWidget(close);
    column->addWidget(header);

    // With no entries the placeholder takes the whole space below the header, and the constructor
    // ends before any list is created.
    if (order.history.isEmpty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("order-history-empty"));
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->addStretch(1);
        emptyColumn->addWidget(new IconLabel(MaterialIcon::info, 44, theme::outline, empty), 0, Qt::AlignCenter);
        auto* text = plainLabel(l10n.uiNenhumHistoricoDisponivel(), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::mutedText.name()));
        emptyColumn->addWidget(text);
        emptyColumn->addStretch(1);
        column->addWidget(empty, 1);
        return;
    }
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("order-history-list"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    // Spacing has to stay 0: a gap between rows would cut the line that runs from marker to
    // marker.
    rows->setSpacing(0);
    const auto now = Clock::now();
    const auto count = order.history.size();
    // With three entries, i = 0 reads entry 2 and has no line above, and i = 2 reads entry 0 and
    // has no line below.
    for (qsizetype i = 0; i < count; ++i) {
        const auto& entry = order.history.at(count - 1 - i); // newest first
        rows->addWidget(historyRow(l10n, entry, i == 0, i == count - 1, now, int(i), list));
    }
    // Takes up the height left under a short history, so the rows are not pulled apart.
    rows->addStretch(1);
    area->setWidget(list);
    column->addWidget(area, 1);
}

// The content is created without a parent and handed to the sheet, which deletes itself on
// closing. The object name set here is the one open() searches for, so both must stay the same.
void OrderHistorySheet::show(QWidget* parent, const AppLocalizations& l10n, const GenericOrder& order)
{
    auto* sheet = new BottomSheet(new OrderHistorySheet(l10n, order), parent);
    sheet->setObjectName(QStringLiteral("order-history-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{kHeightFraction, 0.4, 1.0});
    sheet->open();
}

// Both parent and order must be non-null, as they are dereferenced without a check. The order
// pointer is taken by value, so the coroutine holds its own copy while it is suspended.
QCoro::Task<> OrderHistorySheet::open(QWidget* parent, const AppLocalizations& l10n, GenericOrderPtr order)
{
    show(parent, l10n, *order);
    // show returns nothing, so the sheet is found again by name among the parent's descendants.
    // The QPointer becomes null by itself once the sheet is deleted.
    QPointer<QDialog> sheet = parent->findChild<QDialog*>(QStringLiteral("order-history-sheet"));
    DialogFinished finished{sheet.data()};
    co_await finished;
}

} // namespace mesavo::ui
