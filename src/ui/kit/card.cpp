/*
 * Provides a padded card frame and the metric cards built on it, in a plain and a report form. The
 * plain form is laid out once, and a new value only changes its text. The report form recomputes
 * margins, fonts and the badge in applyMetrics, from the card's current size, at construction, on
 * each resize and on each new value.
 */
#include "kit/card.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace mesavo::ui {

Card::Card(QWidget* parent, int padding) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    setProperty("card", true);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(8);
}

// This form leaves m_badge and m_caption null and m_reportForm false, which keeps applyMetrics,
// where both are dereferenced, from running.
MetricCard::MetricCard(MaterialIcon icon, const QString& caption, const QString& value, QWidget* parent)
    : Card(parent), m_value(new QLabel(value, this))
{
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* badge = new QFrame(this);
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(theme::badgeBackground.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(icon, 22, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* captionLabel = new QLabel(caption, this);
    captionLabel->setProperty(textRole::property, textRole::caption);
    m_value->setObjectName(QStringLiteral("metric-value"));
    m_value->setProperty(textRole::property, textRole::title);
    texts->addWidget(captionLabel);
    texts->addWidget(m_value);
    row->addLayout(texts, 1);
    contentLayout()->addLayout(row);
}

MetricCard::MetricCard(MaterialIcon icon, const QString& caption, const QString& value, const QColor& color,
                       const std::optional<QString>& subtitle, QWidget* parent)
    : Card(parent), m_value(new QLabel(this)), m_color(color), m_reportForm(true)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    m_badge = new QFrame(this);
    // An alpha of 26 out of 255 is about a tenth, a pale wash of the card's colour behind the
    // icon.
    m_badge->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 8px;")
                               .arg(QColor(color.red(), color.green(), color.blue(), 26).name(QColor::HexArgb)));
    auto* badgeLayout = new QHBoxLayout(m_badge);
    m_icon = new IconLabel(icon, 20, color, m_badge);
    badgeLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    row->addWidget(m_badge);
    m_caption = new QLabel(this);
    // Set before the text, because a label otherwise guesses the format and would render a caption
    // that looks like markup.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setText(caption);
    m_caption->setObjectName(QStringLiteral("metric-caption"));
    row->addWidget(m_caption, 1);
    contentLayout()->addLayout(row);
    m_value->setObjectName(QStringLiteral("metric-value"));
    m_value->setTextFormat(Qt::PlainText);
    // The value shrinks to the card, never the card to the value.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Ignoring the width hint likewise keeps a long caption from widening the card.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_value->setText(value);
    contentLayout()->addWidget(m_value);
    if (subtitle) {
        m_subtitle = new QLabel(this);
        m_subtitle->setObjectName(QStringLiteral("metric-subtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setText(*subtitle);
        contentLayout()->addWidget(m_subtitle);
    }
    // Takes up spare height, so the contents stay at the top of a tall card.
    contentLayout()->addStretch();
    // Has to come last: it uses the badge, the caption and, where there is one, the subtitle.
    applyMetrics();
}

void MetricCard::resizeEvent(QResizeEvent* event)
{
    Card::resizeEvent(event);
    if (m_reportForm)
        applyMetrics();
}

void MetricCard::applyMetrics()
{
    // Either side being short is enough: 200 by 140 is compact, 200 by 160 is not.
    m_compact = height() < 150 || width() < 170;
    const int margin = m_compact ? 14 : 16;
    contentLayout()->setContentsMargins(margin, margin, margin, margin);
    const int iconMargin = m_compact ? 7 : 8;
    const int iconSize = m_compact ? 18 : 20;
    m_badge->layout()->setContentsMargins(iconMargin, iconMargin, iconMargin, iconMargin);
    // The box is the icon size plus both margins: 18 + 14 = 32 compact, 20 + 16 = 36 otherwise.
    m_badge->setFixedSize(iconSize + 2 * iconMargin, iconSize + 2 * iconMargin);
    m_caption->setStyleSheet(QStringLiteral("color: #757575; font-weight: 500; font-size: %1px; border: none;")
                                 .arg(m_compact ? 12 : 13));
    contentLayout()->setSpacing(m_compact ? 10 : 12);
    if (m_subtitle)
        m_subtitle->setStyleSheet(QStringLiteral("color: #757575; font-size: %1px; border: none; margin-top: %2px;")
                                      .arg(m_compact ? 11 : 12)
                                      .arg(m_compact ? 2 : 4));
    // The value shrinks until it fits the card's inner width.
    const int available = std::max(1, width() - 2 * margin);
    int pixels = m_compact ? 20 : 24;
    QFont font = m_value->font();
    // Measured in bold because the style sheet below draws the value at weight 700; a regular face
    // would measure too narrow.
    font.setBold(true);
    // Tries each size from 20 or 24 down to 9 and stops at the first that fits. If none does, the
    // loop ends at 8, which is used without measuring, so a very long value can still be wider
    // than the card.
    for (; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(m_value->text()) <= available)
            break;
    }
    m_valuePixels = pixels;
    m_value->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: %2px; border: none;")
                               .arg(m_color.name())
                               .arg(pixels));
}

void MetricCard::setValue(const QString& value)
{
    // The new text may be longer or shorter, so the report form has to fit its font again.
    m_value->setText(value);
    if (m_reportForm)
        applyMetrics();
}
QString MetricCard::value() const { return m_value->text(); }

QFrame* makeDivider(QWidget* parent)
{
    // With a null parent the caller owns the line until a layout or parent takes it.
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

} // namespace mesavo::ui
