/*
 * Builds the text and pill widgets shared by the support screens. pill is put together from label
 * and rgba; nothing is stored here, and each widget belongs to the parent passed in.
 */
#include "support/tickets/support_look.h"

#include "kit/icon_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace mesavo::ui::support_look {

QLabel* label(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap)
{
    auto* shown = new QLabel(text, parent);
    // Left to itself, QLabel guesses rich text from the content and would render markup found in a
    // text.
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(wrap);
    QFont font = shown->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    shown->setFont(font);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
    // An inherited style sheet can override the palette, so the colour is set in both.
    shown->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return shown;
}

QString rgba(const QColor& color, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

QWidget* pill(const QString& text, const QColor& color, int tintAlpha, QWidget* parent, std::optional<MaterialIcon> icon,
              std::optional<QColor> background, std::optional<QColor> border)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("support-pill"));
    // A given background replaces the tint. Black at alpha 26 without one becomes rgba(0, 0, 0,
    // 26).
    const QString ground = background ? background->name() : rgba(color, tintAlpha);
    const QString edge = border ? QStringLiteral("1px solid %1").arg(border->name()) : QStringLiteral("none");
    frame->setStyleSheet(QStringLiteral("#support-pill { background: %1; border: %2; border-radius: 10px; }").arg(ground, edge));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 3, 9, 3);
    row->setSpacing(4);
    if (icon)
        row->addWidget(new IconLabel(*icon, 13, color, frame));
    auto* shown = label(text, 11, 800, color, frame, false);
    shown->setObjectName(QStringLiteral("support-pill-text"));
    row->addWidget(shown);
    // Maximum stops a wide layout from stretching the pill beyond its text.
    frame->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return frame;
}

} // namespace mesavo::ui::support_look
