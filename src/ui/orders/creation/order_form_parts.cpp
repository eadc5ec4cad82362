/*
 * Builds the small widget groups that the order sheets are assembled from. The functions share no
 * state: each makes its widgets under the parent it is given, so Qt's parent tree owns them, and
 * hands back a pointer for the caller to place in a layout.
 */
#include "orders/creation/order_form_parts.h"

#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::orders {

// QLabel's default format guesses whether a text is rich: "<b>5</b>" would show as a bold 5, while
// here it shows with its tags.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QWidget* labelledField(const QString& caption, QLineEdit* field, MaterialIcon icon, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = plainLabel(caption, box);
    label->setProperty(textRole::property, textRole::caption);
    column->addWidget(label);
    // The box becomes the field's parent and deletes it with itself, so the caller's pointer is
    // good only as long as the box lives.
    field->setParent(box);
    field->setPlaceholderText(caption);
    field->addAction(makeIcon(icon, theme::mutedText, 20), QLineEdit::LeadingPosition);
    column->addWidget(field);
    return box;
}

QWidget* sheetHeading(const AppLocalizations& l10n, MaterialIcon icon, const QString& title, QDialog* dialog,
                      const QString& closeName, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* circle = new QFrame(row);
    // The radius of 20 px below is half this side, which makes the square a circle; change both
    // together.
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(theme::badgeBackground.name()));
    auto* circleLayout = new QHBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(new IconLabel(icon, 22, theme::badgeIcon, circle), 0, Qt::AlignCenter);
    layout->addWidget(circle);
    auto* heading = new ElidedLabel(title, row);
    heading->setProperty(textRole::property, textRole::title);
    // Only the title has a stretch factor, so it takes the width left by the circle and the close
    // button, which stays at the far end.
    layout->addWidget(heading, 1);
    auto* close = new QToolButton(row);
    close->setObjectName(closeName);
    close->setProperty(variant::property, variant::icon);
    close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    close->setIconSize(QSize(22, 22));
    close->setToolTip(l10n.close());
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(close);
    return row;
}

QPushButton* actionButton(const QString& text, const char* kind, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    // Enter in a field must not press the first button of the dialog.
    b->setAutoDefault(false);
    b->setObjectName(name);
    // QVariant turns the C string into a QString of its own, so kind need not outlive the call.
    b->setProperty(variant::property, kind);
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget* accentIconTile(MaterialIcon icon, int size, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setFixedSize(size, size);
    // Radius and icon follow the size by integer division: a size of 40 gives a radius of 10 px
    // and an icon of 20, a size of 30 gives 7 and 15.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(theme::badgeBackground.name())
                            .arg(size / 4));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconLabel(icon, size / 2, QColor(kAccent), tile), 0, Qt::AlignCenter);
    return tile;
}

} // namespace mesavo::ui::orders
