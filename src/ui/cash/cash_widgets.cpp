/*
 * Builds the small styled widgets of the cash screens: panels, metric tiles, pills, labelled lines
 * and buttons. Each function or constructor sets its text, colours and sizes once and keeps no
 * link to the state, so a caller changes a value later through the returned widget or an accessor.
 * Most colours reach the style sheets by name, and the translucent ones go through tinted().
 */
#include "cash/cash_widgets.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mesavo::ui::cash {

// Alpha runs from 0 to 255, not from 0 to 100: red C62828 with alpha 20 gives "rgba(198, 40, 40,
// 20)", which is about 8% opaque.
QString tinted(const QColor& color, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

CashPanel::CashPanel(QWidget* parent, int margin) : QFrame(parent), m_body(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("cash-panel"));
    setAttribute(Qt::WA_StyledBackground);
    // A type selector writes the namespace separator as "--" and matches the class name that
    // Q_OBJECT provides. Naming this class rather than QFrame keeps the border off the labels
    // inside, since a QLabel is a QFrame too.
    setStyleSheet(QStringLiteral("mesavo--ui--cash--CashPanel { background: white; border: 1px solid %1; border-radius: 14px; }")
                      .arg(palette::panelBorder.name()));
    m_body->setContentsMargins(margin, margin, margin, margin);
    m_body->setSpacing(12);
}

CashMetricTile::CashMetricTile(const QString& label, const QString& value, MaterialIcon icon, const QColor& accent,
                               QWidget* parent)
    : QFrame(parent), m_value(new QLabel(value, this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("mesavo--ui--cash--CashMetricTile { background: %1; border-radius: 12px; }")
                      .arg(tinted(accent, 22)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    column->addWidget(new IconLabel(icon, 22, accent, this));
    auto* caption = new QLabel(label, this);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
    column->addWidget(caption);
    // Plain text, so that a value holding markup characters is shown as it is and not read as rich
    // text.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: %1;").arg(accent.name()));
    m_value->setMinimumWidth(40);
    column->addWidget(m_value);
    column->addStretch(1);
}

QLabel* makeStatusPill(const QString& text, const QColor& accent, QWidget* parent)
{
    auto* pill = new QLabel(text, parent);
    pill->setTextFormat(Qt::PlainText);
    pill->setAlignment(Qt::AlignCenter);
    pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px; font-size: 12px; "
                                       "font-weight: 700;")
                            .arg(tinted(accent, 30), accent.name()));
    // Maximum width stops a layout from stretching the pill beyond its text and padding.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QWidget* makeSummaryLine(const QString& label, const QString& value, const QColor& color, bool emphasised,
                         QWidget* parent, const QString& objectName)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    auto* left = new QLabel(label, line);
    auto* right = new QLabel(value, line);
    right->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        right->setObjectName(objectName);
    // An invalid QColor is the caller's way to ask for the normal text colour. Only the value
    // takes this colour; the label is muted, or left without a colour of its own when emphasised.
    const QString valueColor = color.isValid() ? color.name() : theme::onSurface.name();
    left->setStyleSheet(emphasised ? QStringLiteral("font-size: 15px; font-weight: 700;")
                                   : QStringLiteral("font-size: 13px; color: %1;").arg(theme::mutedText.name()));
    right->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
                             .arg(emphasised ? 18 : 14)
                             .arg(emphasised ? 800 : 600)
                             .arg(valueColor));
    row->addWidget(left, 1);
    row->addWidget(right);
    return line;
}

QLabel* makeQuietEmpty(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: #F6F4F2; color: %1; font-size: 12px; border-radius: 10px; padding: 14px;")
                             .arg(theme::mutedText.name()));
    return label;
}

QWidget* makeSectionLabel(MaterialIcon icon, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    row->addWidget(new IconLabel(icon, 18, theme::mutedText, box));
    auto* label = new QLabel(text, box);
    label->setProperty(textRole::property, textRole::sectionTitle);
    row->addWidget(label, 1);
    return box;
}

QLabel* makePlainLabel(const QString& text, QWidget* parent, const QString& role)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Without a role the property stays unset, so no rule of the style sheet that asks for a role
    // applies to the label.
    if (!role.isEmpty())
        label->setProperty(textRole::property, role);
    return label;
}

QPushButton* makeCashButton(const QString& text, MaterialIcon icon, const char* variant, const QColor& accent,
                            QWidget* parent, const QString& objectName)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // A name before "::" is looked up among namespaces and types only, so variant::property still
    // finds the namespace although the parameter is also called variant.
    button->setProperty(variant::property, variant);
    // Wrapped in a QByteArray to compare the characters; two const char pointers would compare by
    // address.
    const bool filled = QByteArray(variant) == variant::filled;
    button->setIcon(makeIcon(icon, filled ? QColor(Qt::white) : accent, 18));
    button->setMinimumHeight(40);
    // With the primary accent the variant property alone decides the look. Other accents get a
    // sheet of their own on the button, where the outline is the accent at alpha 120, a little
    // under half opaque.
    if (accent != theme::primary) {
        if (filled)
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 0 14px; }"
                                                 "QPushButton:disabled { background: #E4E6E8; color: #9E9E9E; }")
                                      .arg(accent.name()));
        else
            button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 8px; padding: 0 14px; }")
                                      .arg(accent.name(), tinted(accent, 120)));
    }
    return button;
}

} // namespace mesavo::ui::cash
