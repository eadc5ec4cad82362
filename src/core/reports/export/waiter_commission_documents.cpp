/*
 * Builds two PDF documents from commission figures worked out elsewhere: one over the whole team,
 * with a card per waiter, and one for a single waiter, with a card per order grouped by day. Both
 * public builders first let commissionPage set title, margins and footer, then fill the document's
 * blocks with a headerCard around a metricsStrip, then append the cards. The small helpers return
 * block trees that nest in one another, so each card is put together from the inside out. Amounts
 * are only formatted here, never recalculated, and the accent or grey colour of a card follows
 * from whether its amount is above zero.
 */
#include "reports/export/export_documents.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/localization_preferences.h"
#include "models/name_initials.h"
#include "reports/export/export_formats.h"

namespace mesavo::reports::exports {

using namespace pdf;

namespace {

// The product's name, in every language.
namespace texts {
const QString brand = QStringLiteral("MESAVO");
// Read only by logoTile, which takes its first letter for a tile without a picture.
const QString brandName = QStringLiteral("Mesavo");
} // namespace texts

const QColor kAccent(0xD9, 0x48, 0x1E);
const QColor kAccentDark(0xA3, 0x36, 0x16);
const QColor kInactive(0x9E, 0x9E, 0x9E);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xF5, 0x9E, 0x0B);
const QColor kDark(0x1F, 0x29, 0x37);
const QColor kMuted(0x6B, 0x72, 0x80);
const QColor kCream(0xFF, 0xF8, 0xEE);
const QColor kBorder(0xE5, 0xE7, 0xEB);

// Replaces the alpha with 36 of 255, about 14 percent, whatever alpha the colour came with;
// letters drawn in the full colour stay readable on it.
QColor tint(const QColor& c) { return QColor(c.red(), c.green(), c.blue(), 36); }

BlockPtr t(const QString& s, double size, QColor color, bool bold = false, Qt::Alignment align = Qt::AlignLeft,
           bool singleLine = false)
{
    return text(s, TextStyle{size, bold, color, align, singleLine});
}

// Takes a value already in percent, not a fraction: 10 gives "10,00%" where the separator is a
// comma.
QString rate(double p)
{
    return formatPercent(p, 2, LocalizationPreferences::decimalSeparator());
}

// The font size goes in as lineSize, and 1.15 times that counts as the line height. A letter of 10
// in a box of 24 gets (24 - 11.5) / 2 = 6.25 of space above it; text taller than the box gets none
// rather than a negative spacer. Only the height is handled, so callers centre sideways through
// the text's alignment.
BlockPtr centredIn(BlockPtr content, double size, double lineSize)
{
    // Text sits at the top of a box: centre it by its line height.
    return column({spacer(std::max(0.0, (size - lineSize * 1.15) / 2)), std::move(content)});
}

// Falls back to the brand's first letter on the accent colour, so the header keeps its layout when
// no picture is there.
BlockPtr logoTile(const std::optional<QImage>& img, double size = 34)
{
    BoxStyle style;
    style.fixedWidth = size;
    style.fixedHeight = size;
    // The 4 on each side is the 8 taken off the size for the picture and for the letter's centring
    // below: a tile of 42 leaves 34 inside. Change them together.
    style.padding = Insets::all(4);
    style.radius = 6;
    // A QImage that could not be loaded is null though the optional holds a value, so both are
    // checked.
    if (img && !img->isNull()) {
        style.background = Qt::white;
        style.border = kBorder;
        style.borderWidth = 0.6;
        return box(image(*img, size - 8, size - 8), style);
    }
    style.background = kAccent;
    // Scales with the tile: a size of 24 gives a letter of 11.04, centred in the 16 inside the
    // padding.
    const double letter = size * 0.46;
    return box(centredIn(t(texts::brandName.left(1).toUpper(), letter, Qt::white, true, Qt::AlignHCenter), size - 8, letter),
               style);
}

// Unlike logoTile it sets no padding, so the letter is centred over the full size. The letter
// stays at 10 whatever the size is.
BlockPtr badge(const QString& letter, double size, QColor color, double radius)
{
    BoxStyle style;
    style.fixedWidth = size;
    style.fixedHeight = size;
    style.background = tint(color);
    style.radius = radius;
    return box(centredIn(t(letter, 10, color, true, Qt::AlignHCenter), size, 10), style);
}

// The fixed parts take 43 of the width (7 + 24 + 5 + 7) and the texts get the rest. The 7 at both
// ends keeps the figure away from the rules that metricsStrip draws between neighbours. The value
// is asked to stay on one line, the caption is not.
BlockPtr metric(const QString& caption, const QString& value, const QString& letter, QColor color)
{
    return row({RowItem::fixed(hspace(7), 7), RowItem::fixed(badge(letter, 24, color, 6), 24), RowItem::fixed(hspace(5), 5),
                RowItem::flex(column({t(caption.toUpper(), 6.2, kMuted), spacer(2), t(value, 10.5, kDark, true, Qt::AlignLeft, true)})),
                RowItem::fixed(hspace(7), 7)},
               0, CrossAlign::center);
}

BlockPtr metricsStrip(const QList<BlockPtr>& figures)
{
    QList<RowItem> items;
    for (qsizetype i = 0; i < figures.size(); ++i) {
        // A rule goes before each figure but the first, so four figures get three rules and none
        // at the edges.
        if (i > 0)
            items.append(RowItem::fixed(verticalRule(0.7, 34, kBorder), 0.7));
        items.append(RowItem::flex(figures[i]));
    }
    BoxStyle style;
    style.background = Qt::white;
    style.border = kBorder;
    style.borderWidth = 0.6;
    style.radius = 6;
    style.padding = Insets::symmetric(0, 10);
    return box(row(items, 0, CrossAlign::center), style);
}

QString periodLine(const DateRange& range, const AppLocalizations& l10n)
{
    return l10n.reportCommissionDocPeriod(formatDate(range.start), formatDate(range.end));
}

// The large tile shows the company's picture, or the product's when no company picture was given;
// the small one at the right is for the product in either case. The caller hands over a finished
// title column and strip, which lets both documents share this card.
BlockPtr headerCard(const std::optional<QImage>& company, const std::optional<QImage>& product, BlockPtr titleColumn,
                    BlockPtr strip, bool estimated, const AppLocalizations& l10n)
{
    QList<BlockPtr> content{
        row({RowItem::fixed(logoTile(company ? company : product, 42), 42), RowItem::fixed(hspace(10), 10),
             RowItem::flex(std::move(titleColumn)),
             RowItem::natural(column({logoTile(product, 24), spacer(3), t(texts::brand, 7, kAccent, true, Qt::AlignRight)}, 0,
                                     CrossAlign::end))},
            0, CrossAlign::start),
        spacer(14), std::move(strip)};
    // Explains the estimated amounts once for the document; memberCard marks the days concerned
    // with a star.
    if (estimated)
        content += {spacer(8), t(l10n.reportCommissionDocEstimatedNote(), 7.5, kAccent, true)};
    BoxStyle style;
    style.background = kCream;
    style.border = kBorder;
    style.borderWidth = 0.6;
    style.radius = 8;
    style.padding = Insets::all(16);
    // Without a usable product picture the card simply has no overlay.
    if (product && !product->isNull())
        style.overlay = BoxStyle::Overlay{*product, 126, 0.045, 42};
    return box(column(content), style);
}

// Leaves the blocks alone, so the builders fill them afterwards.
void commissionPage(Document& d, const LocalDateTime& now, const QString& title, const AppLocalizations& l10n)
{
    d.title = title;
    d.margins = Insets{27, 25, 27, 24};
    // Formatted once, so every page carries the same moment. The page text can't be prepared like
    // this, as page and count are known only when the footer is called.
    const QString generated = l10n.reportCommissionDocGeneratedAt(formatDateTime(now));
    // The footer is drawn on the rendering thread: it holds a catalogue of its own (it holds only its locale).
    std::shared_ptr<const AppLocalizations> pages = lookupAppLocalizations(AppLocale::fromName(l10n.localeName()));
    // Captures by value: the function is stored in the document and outlives this call, and so
    // perhaps the caller's l10n too.
    d.footer = [generated, pages](int page, int count) {
        return column({spacer(8), divider(1, kAccentDark, 0), spacer(7),
                       row({RowItem::natural(t(generated, 6.8, kMuted)),
                            RowItem::natural(t(pages->reportCommissionDocPage(page, count), 7.2, kDark))},
                           0, CrossAlign::center, RowSpread::spaceBetween)});
    };
}

// Sets no padding itself; memberCard and orderCard pad the boxes they place inside.
BlockPtr card(BlockPtr content)
{
    BoxStyle style;
    style.background = Qt::white;
    style.border = kBorder;
    style.borderWidth = 0.6;
    style.radius = 8;
    return box(std::move(content), style);
}

// Stacks a head with name and commission over one line per day. The gap above the card is part of
// the returned block, so the caller appends cards one after another without spacers.
BlockPtr memberCard(const WaiterCommissionPerformance& p, const AppLocalizations& l10n)
{
    // Grey for a waiter without revenue; the colour is reused for the avatar, the commission and
    // the commission of each day.
    const QColor color = p.revenue > 0 ? kAccent : kInactive;
    const QString trimmed = p.name.trimmed();
    BoxStyle avatar;
    avatar.fixedWidth = 31;
    avatar.fixedHeight = 31;
    // Half of 31, which turns the square into a circle.
    avatar.radius = 15.5;
    avatar.background = tint(color);
    // A name of blanks only is empty once trimmed and shows "?", so nameInitials is asked only
    // about a name with something in it.
    const BlockPtr initial =
        box(centredIn(t(trimmed.isEmpty() ? QStringLiteral("?") : nameInitials(trimmed, 1), 12, color, true, Qt::AlignHCenter), 31, 12),
            avatar);
    QStringList closers;
    // Counts of 3 for A and 2 for B become "A: 3 | B: 2" in the line under the name, in the order
    // the counts are stored.
    for (const auto& [name, count] : p.closedByCounts)
        closers.append(name + QStringLiteral(": ") + QString::number(count));
    const BlockPtr head =
        row({RowItem::fixed(initial, 31), RowItem::fixed(hspace(8), 8),
             RowItem::flex(column({t(p.name, 11, kDark, true), spacer(3),
                                   t(l10n.reportCommissionDocOrderCount(p.ordersCount) + QStringLiteral(" - ") + closers.join(QStringLiteral(" | ")), 6.8, kMuted)})),
             RowItem::fixed(verticalRule(0.7, 29, kBorder), 0.7), RowItem::fixed(hspace(10), 10),
             RowItem::natural(column({t(l10n.reportCommission().toUpper(), 6, kMuted, false, Qt::AlignRight), spacer(3),
                                      t(money(p.commission), 11.5, color, true, Qt::AlignRight),
                                      t(rate(p.commissionPercent), 6.5, kMuted, false, Qt::AlignRight)},
                                     0, CrossAlign::end))},
            0, CrossAlign::center);
    BoxStyle headStyle;
    headStyle.padding = Insets{12, 10, 12, 9};
    QList<BlockPtr> days;
    // Oldest day first, since dailyTotalsByDate returns a sorted copy; the loop keeps that
    // temporary list alive until it ends.
    for (const auto& [day, total] : p.dailyTotalsByDate()) {
        BoxStyle line;
        line.background = kCream;
        line.radius = 4;
        line.padding = Insets::symmetric(8, 6);
        // Date, revenue and commission have fixed widths, so the amounts of all days line up under
        // each other although each line is a row of its own. The order count takes what is left.
        days.append(box(row({RowItem::fixed(t(formatDate(day), 7, kDark, true), 64),
                             RowItem::flex(t(l10n.reportCommissionDocOrderCount(total.ordersCount), 7, kMuted)),
                             RowItem::fixed(t(money(total.revenue), 7, kDark, false, Qt::AlignRight), 83),
                             RowItem::fixed(t(money(total.commission) + (total.hasEstimatedCommission ? QStringLiteral(" *") : QString()), 7,
                                              color, true, Qt::AlignRight),
                                            76)},
                            0, CrossAlign::center),
                        line));
        days.append(spacer(4));
    }
    BoxStyle daysStyle;
    daysStyle.padding = Insets::all(9);
    return column({spacer(8), card(column({box(head, headStyle), divider(0.7, kBorder, 0), box(column(days), daysStyle)}))});
}

// Lays out one order in three columns: who opened and closed it with its commission, then items
// and payments, then the total. Like memberCard it brings its own gap above.
BlockPtr orderCard(const WaiterCommissionOrderDetail& o, const AppLocalizations& l10n)
{
    const QColor color = o.orderTotal > 0 ? kAccent : kInactive;
    // The stripe box has no content to take its size from, so width and height must both be given.
    // Only its left corners are rounded, as it sits at the card's left edge.
    BoxStyle stripe;
    stripe.fixedWidth = 3;
    stripe.fixedHeight = 72;
    stripe.background = color;
    stripe.radius = 3;
    stripe.roundLeftOnly = true;
    // The commission line puts the rate and the amount side by side as the order holds them, as in
    // "10,00% = " and the amount; nothing is multiplied here. An estimated commission is named as
    // such twice, in the label at the top right and in brackets after the amount.
    const BlockPtr identity = column(
        {spacer(9),
         row({RowItem::flex(t(waiterOrderLabel(o, l10n), 10, kDark, true)),
              RowItem::natural(t((o.isEstimated ? l10n.reportCommissionEstimated() : l10n.reportCommissionDocRecorded()).toUpper(), 5.8, color, true, Qt::AlignRight))},
             4, CrossAlign::center),
         spacer(5), t(l10n.reportCommissionDocCreatedByAt(o.openedBy, formatDateTime(o.createdAt)), 7, kDark), spacer(2),
         t(l10n.reportCommissionDocClosedByAt(o.closedBy, formatDateTime(o.closedAt)), 7, kDark), spacer(2),
         t(l10n.reportCommission() + QStringLiteral(": ") + rate(o.commissionPercent) + QStringLiteral(" = ") + money(o.commission)
               + (o.isEstimated ? QStringLiteral(" (") + l10n.reportCommissionEstimated() + u')' : QString()),
           7, kMuted),
         spacer(9)});
    QList<BlockPtr> items{t(l10n.deliveryShareItemsHeader(), 6.2, color, true), spacer(3)};
    // An order without items gets a line saying so, as the loop below then adds nothing.
    if (o.items.isEmpty())
        items.append(t(l10n.reportCommissionNoItems(), 7, kMuted));
    for (const auto& item : o.items) {
        items.append(row({RowItem::flex(t(item.quantityLabel + u' ' + item.name, 7, kDark)),
                          RowItem::natural(t(money(item.total), 7, kDark, true, Qt::AlignRight))},
                         4));
        // Additions follow their item in smaller print, each with its own quantity and total, as
        // in "+ 2x name (amount)".
        for (const auto& a : item.additions)
            items.append(t(QStringLiteral("+ ") + QString::number(a.quantity) + QStringLiteral("x ") + a.name
                               + QStringLiteral(" (") + money(a.total) + QStringLiteral(")"),
                           6, kMuted));
        items.append(spacer(2));
    }
    items += {spacer(4), divider(0.6, kBorder, 0), spacer(4), t(l10n.payments().toUpper(), 6.2, kGreen, true), spacer(3)};
    // Tells an order without payment entries from one whose payments were left out of the card.
    if (o.payments.isEmpty())
        items.append(t(l10n.reportCommissionDocNotRecorded(), 7, kMuted));
    for (const auto& p : o.payments)
        items.append(row({RowItem::flex(t(p.method, 7, kDark)), RowItem::natural(t(money(p.amount), 7, kDark, true, Qt::AlignRight))}, 4));
    BoxStyle itemsStyle;
    itemsStyle.padding = Insets::all(9);
    BoxStyle totalStyle;
    totalStyle.padding = Insets::symmetric(8, 18);
    const BlockPtr totalColumn = box(column({t(l10n.deliveryShareOrderTotalHeader(), 6, kMuted, false, Qt::AlignRight), spacer(4),
                                             t(money(o.orderTotal), 12.5, color, true, Qt::AlignRight, true)}),
                                     totalStyle);
    // Called once for each of the two gaps. 9 + 54 + 9 makes 72, the height of the stripe, so a
    // change of one calls for the other.
    const auto rule = [] { return column({spacer(9), verticalRule(0.7, 54, kBorder), spacer(9)}); };
    // Fixed parts take 92.4 of the width (3 + 8 + 0.7 + 0.7 + 80); identity and items share the
    // rest as 39 to 31. If 350 were left, they would get 195 and 155.
    return column({spacer(7), card(row({RowItem::fixed(box(nullptr, stripe), 3), RowItem::fixed(hspace(8), 8),
                                        RowItem::flex(identity, 39), RowItem::fixed(rule(), 0.7),
                                        RowItem::flex(box(column(items), itemsStyle), 31), RowItem::fixed(rule(), 0.7),
                                        RowItem::fixed(totalColumn, 80)},
                                       0, CrossAlign::start))});
}

} // namespace

// A type other than "mesa" and "delivery" is labelled as counter, an empty or unknown one
// included. Type "mesa" with label "12" and number 7 gives the word for table followed by " 12
// #007".
QString waiterOrderLabel(const WaiterCommissionOrderDetail& d, const AppLocalizations& l10n)
{
    QString label = d.orderType == u"mesa" ? l10n.table() : d.orderType == u"delivery" ? l10n.delivery() : l10n.counter();
    // Trimming only decides whether there is a label; the text is appended as it was recorded.
    if (!d.label.trimmed().isEmpty())
        label += u' ' + d.label;
    // Three digits is a minimum width: 7 becomes 007, while 1234 stays whole. Without a number the
    // "#" is dropped too.
    if (d.orderNumber)
        label += QStringLiteral(" #") + QStringLiteral("%1").arg(*d.orderNumber, 3, 10, QLatin1Char('0'));
    return label;
}

// The header's totals come from the report's own sums over its performances, so they agree with
// the cards below. A report without performances still gives a document, with header and team
// heading only.
Document waiterCommissionDocument(const WaiterCommissionReport& report, const std::optional<QImage>& company,
                                  const std::optional<QImage>& product, const LocalDateTime& now, const AppLocalizations& l10n)
{
    Document d;
    commissionPage(d, now, l10n.reportCommissionDocTitle(), l10n);
    const BlockPtr title =
        column({t(l10n.reportCommissionDocTitle(), 17, kDark, true), spacer(5), t(periodLine(report.range, l10n), 8, kDark)});
    const BlockPtr strip = metricsStrip({metric(l10n.orders(), QString::number(report.ordersCount()), QStringLiteral("P"), kAccent),
                                         metric(l10n.billing(), money(report.revenue()), QStringLiteral("R"), kGreen),
                                         metric(l10n.reportCommissionDocWaiters(), QString::number(report.performances.size()),
                                                QStringLiteral("G"), kOrange),
                                         metric(l10n.reportCommission(), money(report.commission()), QStringLiteral("C"), kAccent)});
    // Assigns the whole list, so it has to come before the cards are appended.
    d.blocks = {headerCard(company, product, title, strip, report.hasEstimatedCommission(), l10n), spacer(15),
                t(l10n.reportCommissionDocTeam(), 11, kDark, true)};
    // Cards keep the order of the report's list; sorting is up to whoever fills it.
    for (const auto& p : report.performances)
        d.blocks.append(memberCard(p, l10n));
    return d;
}

// Shows one waiter's own figures in the header, with the commission rate where the team document
// has the number of waiters, and then the orders day by day.
Document waiterCommissionMemberDocument(const std::optional<QImage>& company, const std::optional<QImage>& product,
                                        const WaiterCommissionPerformance& p, const DateRange& range,
                                        const LocalDateTime& now, const AppLocalizations& l10n)
{
    Document d;
    commissionPage(d, now, l10n.reportCommissionDocMemberTitle(), l10n);
    const BlockPtr title = column({t(l10n.reportCommissionDocMemberTitle(), 18, kDark, true), spacer(3),
                                   t(p.name, 9.5, kAccent, true), spacer(6), t(periodLine(range, l10n), 8, kDark)});
    const BlockPtr strip = metricsStrip({metric(l10n.orders(), QString::number(p.ordersCount), QStringLiteral("P"), kAccent),
                                         metric(l10n.billing(), money(p.revenue), QStringLiteral("R"), kGreen),
                                         metric(l10n.reportCommissionDocCurrentRate(), rate(p.commissionPercent),
                                                QStringLiteral("%"), kOrange),
                                         metric(l10n.reportCommission(), money(p.commission), QStringLiteral("C"), kAccent)});
    d.blocks = {headerCard(company, product, title, strip, p.hasEstimatedCommission, l10n)};
    // Each day opens with a gap and a heading of its totals, followed by a card per order; days
    // run from oldest to newest.
    for (const auto& [day, total] : p.dailyTotalsByDate()) {
        d.blocks.append(spacer(15));
        d.blocks.append(row({RowItem::fixed(badge(QStringLiteral("D"), 23, kAccent, 5), 23), RowItem::fixed(hspace(8), 8),
                             RowItem::flex(column({t(formatDate(day), 11, kDark, true),
                                                   t(l10n.reportCommissionDocOrderCount(total.ordersCount) + QStringLiteral(" - ")
                                                         + l10n.billing() + u' ' + money(total.revenue) + QStringLiteral(" - ")
                                                         + l10n.reportCommission() + u' ' + money(total.commission),
                                                     7.3, kMuted)}))},
                            0, CrossAlign::center));
        // The entries are dereferenced without a check, so each must point to a detail that still
        // exists.
        for (const auto& detail : total.orders)
            d.blocks.append(orderCard(*detail, l10n));
    }
    // Asks the list of orders, not whether a day was drawn above, and puts a notice in place of
    // the cards.
    if (p.orders.count() == 0) {
        BoxStyle style;
        style.background = Qt::white;
        style.border = kBorder;
        style.borderWidth = 0.6;
        style.radius = 8;
        style.padding = Insets::all(22);
        d.blocks += {spacer(18), box(t(l10n.reportCommissionDocNoOrders(), 9, kMuted, false, Qt::AlignHCenter), style)};
    }
    return d;
}

} // namespace mesavo::reports::exports
