/*
 * Draws one product as a single large button, with name, price, badges and a trailing icon laid
 * out as child labels. The stock state is worked out once in the constructor and then decides the
 * cursor, text style, badges, hover colour and whether a click is passed on. A row never updates
 * itself, so a change in the product or its stock needs a new row.
 */
#include "items/item_product_row.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

QLabel* rowBadge(const QString& text, const QString& background, const QString& color, QWidget* parent)
{
    auto* badge = new QLabel(text, parent);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 1px 6px;"
                                        " font-size: 10px; font-weight: 700; }")
                             .arg(background, color));
    return badge;
}

} // namespace

// Searches in a lowercased copy but cuts the pieces from the original name, so its capitals are
// kept. For "Coca Cola" and "co" the matches are at 0 and 5, giving a marked "Co", plain "ca ", a
// marked "Co" and plain "la".
QString ItemProductRow::highlightedName(const QString& name, const QString& searchText)
{
    const QString lowerName = name.toLower();
    const QString needle = searchText.toLower();
    // The empty search must return here: indexOf() finds an empty string at any position, so the
    // loop below would never advance or end.
    if (needle.isEmpty() || !lowerName.contains(needle))
        return name.toHtmlEscaped();
    QString out;
    qsizetype position = 0;
    for (;;) {
        const qsizetype at = lowerName.indexOf(needle, position);
        if (at < 0)
            break;
        // Each piece is escaped separately, so a "<" or "&" in a product name shows as text while
        // the span tags added here remain markup.
        out += name.mid(position, at - position).toHtmlEscaped();
        out += QStringLiteral("<span style=\"background-color:#FFF2A8;\">") + name.mid(at, needle.size()).toHtmlEscaped()
            + QStringLiteral("</span>");
        // Continues behind the match, so matches do not overlap: "aa" in "aaa" marks the first two
        // letters and leaves the third plain.
        position = at + needle.size();
    }
    out += name.mid(position).toHtmlEscaped();
    return out;
}

ItemProductRow::ItemProductRow(const Product& product, const QString& searchText, const StockSettings& settings,
                               const CurrencyFormat& money, const AppLocalizations& l10n,
                               std::function<void(const Product&)> onSelect, QWidget* parent)
    : QAbstractButton(parent), m_product(product), m_stock(ProductStockState::of(product, settings))
{
    setObjectName(QStringLiteral("add-item-row-") + product.id);
    setCursor(m_stock.blocked() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 12, 8);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("add-item-row-name"));
    name->setTextFormat(Qt::RichText);
    QString html = highlightedName(product.name, searchText);
    // The strike tags go around the finished markup; added to the name earlier, they would be
    // escaped and shown literally.
    if (m_stock.soldOut)
        html = QStringLiteral("<s>") + html + QStringLiteral("</s>");
    name->setText(html);
    name->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; font-weight: 600; color: %1; }")
                            .arg(m_stock.soldOut ? theme::outline.name() : theme::onSurface.name()));
    texts->addWidget(name);
    auto* priceLine = new QHBoxLayout;
    priceLine->setSpacing(6);
    auto* price = new QLabel(money.format(product.price), this);
    price->setObjectName(QStringLiteral("add-item-row-price"));
    price->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; color: %1; }").arg(theme::mutedText.name()));
    priceLine->addWidget(price);
    // Records the text along with creating the label, so badgeTexts() matches what is shown, in
    // the same order.
    const auto addBadge = [&](const QString& text, const char* background, const char* color) {
        m_badges.append(text);
        priceLine->addWidget(rowBadge(text, QLatin1String(background), QLatin1String(color), this));
    };
    if (m_stock.configurable)
        addBadge(l10n.uiAdic(), "#FFE9D6", "#B4530B");
    if (m_stock.soldOut)
        addBadge(l10n.uiESGOTADO(), "#D32F2F", "white");
    // Sold out takes precedence over the limit and low badges, while the configurable and negative
    // ones are independent. A product that is sold out, at its limit and negative gets just the
    // sold-out and negative badges.
    if (m_stock.atLimit && !m_stock.soldOut)
        addBadge(l10n.uiLIM(stockMinimumLabel(product, m_stock.minimum, l10n)), "#7B1FA2", "white");
    if (m_stock.low && !m_stock.soldOut)
        addBadge(l10n.uiBAIXO(), "#F57C00", "white");
    if (m_stock.negative)
        addBadge(l10n.uiNEG(), "#7B1FA2", "white");
    priceLine->addStretch(1);
    texts->addLayout(priceLine);
    layout->addLayout(texts, 1);
    auto* trailing = new IconLabel(m_stock.configurable ? MaterialIcon::chevronRight : MaterialIcon::notes, 20,
                                   theme::mutedText, this);
    layout->addWidget(trailing);
    // Must come after the last child is created, since it covers those existing now. Without it
    // the labels would be the target of the mouse instead of the button.
    for (auto* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button still emits clicked for a blocked product; the check here is what stops the
    // selection. The callback receives the row's own copy of the product.
    connect(this, &QAbstractButton::clicked, this, [this, onSelect = std::move(onSelect)] {
        if (!m_stock.blocked() && onSelect)
            onSelect(m_product);
    });
}

// Paints just the hover background, as the child labels draw the content on top. QAbstractButton
// leaves this method pure virtual, so it has to exist.
void ItemProductRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (underMouse() && !m_stock.blocked())
        painter.fillRect(rect(), QColor(0xFB, 0xF3, 0xEF));
}

} // namespace mesavo::ui
