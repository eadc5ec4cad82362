/*
 * Stacks two labels owned by the parent in a layout that has no parent of its own yet, so the
 * caller must add the result to a layout.
 */
#include "ticket/editor_title_block.h"

#include "kit/desktop_theme.h"

#include <QBoxLayout>
#include <QLabel>

namespace mesavo::ui {

QVBoxLayout* editorTitleBlock(const QString& title, const QString& productName, QWidget* parent)
{
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* heading = new QLabel(title, parent);
    heading->setProperty(textRole::property, textRole::title);
    titles->addWidget(heading);
    auto* name = new QLabel(productName, parent);
    name->setStyleSheet(QStringLiteral("color: #747B87;"));
    titles->addWidget(name);
    return titles;
}

} // namespace mesavo::ui
