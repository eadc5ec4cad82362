#include "kit/card.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"

#include <QBoxLayout>
#include <QLabel>

namespace mesavo::ui {

Card::Card(QWidget* parent, int padding) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    setProperty("card", true);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(8);
}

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

void MetricCard::setValue(const QString& value) { m_value->setText(value); }
QString MetricCard::value() const { return m_value->text(); }

QFrame* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

} // namespace mesavo::ui
