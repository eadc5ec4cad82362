/*
 * Shows one product's price changes as a vertical timeline under a title bar, or a centred notice
 * when there are none. The constructor builds the fixed frame and a scroll area, then rebuild()
 * fills that area with a single replaceable body widget. A listener on the app state queues
 * further rebuilds, which read the history and currency format again and call buildEntry() once
 * per change. showPriceHistory() is the way in: it creates the screen, pushes it as a page and
 * waits for that push to complete.
 */
#include "catalog/price_history/price_history_screen.h"

#include "catalog/price_history_format.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace mesavo::ui {

namespace price_history_detail {

// The increase and decrease colours are shared by the new price, the percent badge and the newest
// entry's circle, so a row reads as one signal; the grey is for the empty-state icon.
const QColor kPriceIncrease{0x2E, 0x7D, 0x32};
const QColor kPriceDecrease{0xC6, 0x28, 0x28};
const QColor kPriceGrey{0xBD, 0xBD, 0xBD};

// Product names, reasons and user names pass through here, and plain text format makes something
// like "<b>" appear literally instead of being read by Qt as rich text. An empty style leaves the
// label with whatever it inherits from its ancestors.
QLabel* priceHistoryLabel(const QString& text, QWidget* parent, const QString& style = QString())
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

} // namespace price_history_detail

using namespace price_history_detail;

// Keeps its own copy of the product, while the state is used by reference and is called again from
// the destructor, so it must outlive the screen.
PriceHistoryScreen::PriceHistoryScreen(AppState& state, const AppLocalizations& l10n, Product product, QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_product(std::move(product))
{
    setObjectName(QStringLiteral("price-history-screen"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("price-history-bar"));
    // The object name selector confines the background to the bar. A bare rule would cascade to
    // the child labels too.
    bar->setStyleSheet(QStringLiteral("QFrame#price-history-bar { background: %1; }").arg(theme::primary.name()));
    auto* b = new QVBoxLayout(bar);
    b->setContentsMargins(24, 12, 24, 12);
    b->setSpacing(2);
    b->addWidget(priceHistoryLabel(l10n.priceHistory(), bar, QStringLiteral("color: white; font-size: 18px; font-weight: 600;")));
    auto* name = priceHistoryLabel(m_product.name, bar, QStringLiteral("color: white; font-size: 13px;"));
    name->setObjectName(QStringLiteral("price-history-product"));
    b->addWidget(name);
    v->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    // Lets the holder grow to the viewport height, which the stretches in rebuild() need in order
    // to place short content.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    m_holder = new QVBoxLayout(holder);
    m_holder->setContentsMargins(16, 16, 16, 16);
    scroll->setWidget(holder);
    v->addWidget(scroll, 1);
    // The rebuild is queued rather than run inside the notification, so widgets are not replaced
    // while the state is still calling its listeners. The QPointer covers a screen that is gone by
    // the time either lambda runs. Notifications are not merged: three in a row queue three
    // rebuilds.
    m_listener = m_state.addListener([self = QPointer<PriceHistoryScreen>(this)] {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
    });
    // Must come after m_holder is set, because rebuild() takes the body's parent from it.
    rebuild();
}

// Unregisters the callback so that the state does not keep one for a destroyed screen.
PriceHistoryScreen::~PriceHistoryScreen() { m_state.removeListener(m_listener); }

// Replaces the whole body instead of updating rows, so no widget pointer from an earlier body may
// be kept across a call.
void PriceHistoryScreen::rebuild()
{
    if (m_body) {
        m_holder->removeWidget(m_body);
        // Deletion waits for the event loop, so the old body leaves the layout first and never
        // shares it with the new one.
        m_body->deleteLater();
    }
    m_body = new QWidget(m_holder->parentWidget());
    auto* v = new QVBoxLayout(m_body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The loop below relies on this order: index 0 is treated as the newest entry and the last
    // index as the oldest.
    const auto entries = catalog::PriceHistoryFormat::newestFirst(m_state.catalog().getProductPriceHistory(m_product.id));
    const QString current = catalog::PriceHistoryFormat::price(m_product.price, AppCurrency::formatOf(m_state));
    if (entries.isEmpty()) {
        // One part of stretch above and two below put the notice a third of the way down the spare
        // height: with 300 spare pixels, 100 go above and 200 below.
        v->addStretch(1);
        auto* icon = new IconLabel(MaterialIcon::history, 72, kPriceGrey, m_body);
        v->addWidget(icon, 0, Qt::AlignHCenter);
        v->addSpacing(12);
        auto* title = priceHistoryLabel(m_l10n.uiNenhumaMudancaPrecoRegistrada(), m_body, QStringLiteral("font-size: 16px; font-weight: 600;"));
        title->setObjectName(QStringLiteral("price-history-empty"));
        v->addWidget(title, 0, Qt::AlignHCenter);
        auto* sub = priceHistoryLabel(m_l10n.uiPrecoAtualR(current), m_body, QStringLiteral("color: #757575;"));
        sub->setObjectName(QStringLiteral("price-history-empty-price"));
        v->addWidget(sub, 0, Qt::AlignHCenter);
        v->addStretch(2);
    } else {
        auto* card = new QFrame(m_body);
        card->setObjectName(QStringLiteral("price-history-current"));
        card->setStyleSheet(QStringLiteral("QFrame#price-history-current { background: %1; border-radius: 14px; }")
                                .arg(theme::badgeBackground.name()));
        auto* c = new QHBoxLayout(card);
        c->setContentsMargins(18, 16, 18, 16);
        c->setSpacing(14);
        auto* coin = new QFrame(card);
        // The 24px radius in the style is half of this size, which makes the square a circle;
        // change both together.
        coin->setFixedSize(48, 48);
        coin->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px;").arg(theme::primary.name()));
        auto* inCoin = new QHBoxLayout(coin);
        inCoin->setContentsMargins(0, 0, 0, 0);
        inCoin->addWidget(new IconLabel(MaterialIcon::attachMoney, 26, Qt::white, coin), 0, Qt::AlignCenter);
        c->addWidget(coin);
        auto* texts = new QVBoxLayout;
        texts->addWidget(priceHistoryLabel(m_l10n.uiPrecoAtual(), card, QStringLiteral("color: #5D4037;")));
        auto* price = priceHistoryLabel(m_l10n.priceCurrent(current), card, QStringLiteral("font-size: 24px; font-weight: 700;"));
        price->setObjectName(QStringLiteral("price-history-current-price"));
        texts->addWidget(price);
        c->addLayout(texts, 1);
        v->addWidget(card);
        v->addSpacing(24);
        // With three entries, 0 is newest, 2 is oldest, and connecting lines follow 0 and 1. A
        // single entry is both, so it gets a coloured circle and no line.
        for (int i = 0; i < entries.size(); ++i)
            v->addWidget(buildEntry(entries[i], i == 0, i == entries.size() - 1, m_body));
        // Takes up the spare height so that a short history stays at the top instead of spreading
        // out.
        v->addStretch(1);
    }
    m_holder->addWidget(m_body);
}

// Builds one timeline row: a rail with the circle and line on the left, and a card with the date,
// prices and optional notes on the right. Most object names end in the entry id, so the parts of a
// given row can be found individually.
QWidget* PriceHistoryScreen::buildEntry(const PriceHistory& entry, bool newest, bool oldest, QWidget* parent)
{
    const CurrencyFormat money = AppCurrency::formatOf(m_state);
    // There are two outcomes only: whatever isIncrease() does not report as a rise gets the
    // decrease colour and the down arrow.
    const bool up = catalog::PriceHistoryFormat::isIncrease(entry);
    const QColor colour = up ? kPriceIncrease : kPriceDecrease;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("price-history-entry-") + entry.id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* rail = new QVBoxLayout;
    rail->setSpacing(0);
    auto* circle = new QFrame(row);
    circle->setObjectName(QStringLiteral("price-history-circle-") + entry.id);
    circle->setFixedSize(32, 32);
    // Exposes the newest state as a property, so it can be read without parsing the style sheet.
    circle->setProperty("coloured", newest);
    circle->setStyleSheet(QStringLiteral("background: %1; border: 2px solid white; border-radius: 16px;")
                              .arg(newest ? colour.name() : QStringLiteral("#EEEEEE")));
    auto* inCircle = new QHBoxLayout(circle);
    inCircle->setContentsMargins(0, 0, 0, 0);
    inCircle->addWidget(new IconLabel(up ? MaterialIcon::trendingUp : MaterialIcon::arrowDownward, 18,
                                      newest ? QColor(Qt::white) : QColor(0x9E, 0x9E, 0x9E), circle),
                        0, Qt::AlignCenter);
    rail->addWidget(circle, 0, Qt::AlignHCenter);
    // The line leads down to the next older entry, so the last row has none.
    if (!oldest) {
        auto* line = new QFrame(row);
        line->setObjectName(QStringLiteral("price-history-line-") + entry.id);
        line->setFixedSize(2, 60);
        line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
        rail->addWidget(line, 1, Qt::AlignHCenter);
    }
    rail->addStretch(1);
    h->addLayout(rail);

    auto* card = new QFrame(row);
    card->setObjectName(QStringLiteral("price-history-card"));
    // QLabel derives from QFrame, so without the name in the selector the border would also be
    // drawn around the labels inside the card. That is why this name is the same in each row and
    // carries no id.
    card->setStyleSheet(QStringLiteral("QFrame#price-history-card { background: white; border: 1px solid %1; border-radius: 12px; }")
                            .arg(theme::border.name()));
    auto* c = new QVBoxLayout(card);
    c->setContentsMargins(14, 12, 14, 12);
    c->setSpacing(8);
    auto* when = new QHBoxLayout;
    when->setSpacing(6);
    when->addWidget(new IconLabel(MaterialIcon::calendarToday, 14, theme::mutedText, card));
    // The current time is taken when the row is built, so wording that depends on it changes only
    // with the next rebuild.
    auto* date = priceHistoryLabel(catalog::PriceHistoryFormat::dateTime(entry.changedAt, Clock::now(), m_l10n), card,
                       QStringLiteral("color: #757575; font-size: 12px;"));
    date->setObjectName(QStringLiteral("price-history-date-") + entry.id);
    when->addWidget(date, 1);
    c->addLayout(when);
    auto* prices = new QHBoxLayout;
    prices->setSpacing(10);
    auto* from = new QVBoxLayout;
    from->addWidget(priceHistoryLabel(m_l10n.uiDe(), card, QStringLiteral("color: #9E9E9E; font-size: 11px;")));
    auto* oldPrice = priceHistoryLabel(m_l10n.priceOld(catalog::PriceHistoryFormat::price(entry.oldPrice, money)), card,
                           QStringLiteral("color: #9E9E9E; text-decoration: line-through;"));
    oldPrice->setObjectName(QStringLiteral("price-history-old-") + entry.id);
    from->addWidget(oldPrice);
    prices->addLayout(from);
    prices->addWidget(new IconLabel(MaterialIcon::arrowForward, 18, theme::mutedText, card));
    auto* to = new QVBoxLayout;
    to->addWidget(priceHistoryLabel(m_l10n.uiPara(), card, QStringLiteral("color: #9E9E9E; font-size: 11px;")));
    auto* newPrice = priceHistoryLabel(m_l10n.priceNew(catalog::PriceHistoryFormat::price(entry.newPrice, money)), card,
                           QStringLiteral("color: %1; font-weight: 700;").arg(colour.name()));
    newPrice->setObjectName(QStringLiteral("price-history-new-") + entry.id);
    to->addWidget(newPrice);
    prices->addLayout(to);
    prices->addStretch(1);
    // The badge background is the text colour at alpha 30 of 255, about 12%. HexArgb is needed to
    // keep that alpha: an increase gives #1e2e7d32, while the default name() would drop it and
    // paint the background in the text's own colour.
    auto* badge = priceHistoryLabel(catalog::PriceHistoryFormat::percentBadge(entry, money.decimalSeparator()), card,
                        QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-weight: 700;")
                            .arg(QColor(colour.red(), colour.green(), colour.blue(), 30).name(QColor::HexArgb), colour.name()));
    badge->setObjectName(QStringLiteral("price-history-badge-") + entry.id);
    prices->addWidget(badge, 0, Qt::AlignVCenter);
    c->addLayout(prices);
    // A missing reason and an empty one are treated alike, so no blank box appears; the author
    // line below follows the same rule.
    if (entry.reason && !entry.reason->isEmpty()) {
        auto* reason = new QFrame(card);
        reason->setObjectName(QStringLiteral("price-history-reason-") + entry.id);
        reason->setStyleSheet(QStringLiteral("background: #F5F5F5; border-radius: 8px;"));
        auto* r = new QHBoxLayout(reason);
        r->setContentsMargins(8, 6, 8, 6);
        r->addWidget(new IconLabel(MaterialIcon::info, 14, theme::mutedText, reason));
        r->addWidget(priceHistoryLabel(*entry.reason, reason, QStringLiteral("font-size: 12px; font-style: italic;")), 1);
        c->addWidget(reason);
    }
    if (entry.changedBy && !entry.changedBy->isEmpty()) {
        auto* by = new QHBoxLayout;
        by->addWidget(new IconLabel(MaterialIcon::person, 14, theme::mutedText, card));
        auto* who = priceHistoryLabel(m_l10n.uiPor(*entry.changedBy), card, QStringLiteral("font-size: 12px; color: #757575;"));
        who->setObjectName(QStringLiteral("price-history-by-") + entry.id);
        by->addWidget(who, 1);
        c->addLayout(by);
    }
    // Top alignment keeps the card at its own height when the rail beside it is taller.
    h->addWidget(card, 1, Qt::AlignTop);
    // The wrapper adds the 4px gap below each row but the oldest. Adding the row to its layout
    // moves the row from parent to the wrapper, so the caller has one widget to place.
    auto* wrap = new QWidget(parent);
    auto* w = new QVBoxLayout(wrap);
    w->setContentsMargins(0, 0, 0, oldest ? 0 : 4);
    w->addWidget(row);
    return wrap;
}

// The product is taken by value, so the coroutine has its own copy, but state and l10n are
// references and must stay valid while the page is open.
QCoro::Task<> showPriceHistory(QWidget* from, AppState& state, const AppLocalizations& l10n, Product product)
{
    auto* screen = new PriceHistoryScreen(state, l10n, product);
    auto pushing = pushPage(from, l10n.priceHistory(), screen);
    co_await std::move(pushing);
}

} // namespace mesavo::ui
