/*
 * Builds the text labels of the company account screens: plain text that wraps, with colour, pixel
 * size and weight written into a style sheet of each label's own.
 */
#include "support/company/company_style.h"

#include <QLabel>

namespace mesavo::ui::company_style {

QLabel* label(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(color.name())
                             .arg(size)
                             .arg(weight));
    return label;
}

} // namespace mesavo::ui::company_style
