/*
 * Assembles the orders help dialog out of free functions that each return a ready widget: section
 * cards, keycap rows, the scrolling body and the footer. The dialog's constructor passes body and
 * footer to its base class inside an options value, and only afterwards connects the close button,
 * which it looks up by object name. The section grid keeps its cards in the order they were added
 * and places them again when a resize changes the column count.
 */
#include "orders/help/orders_help_dialog.h"

#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "orders/creation/order_form_parts.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

namespace mesavo::ui {

using namespace orders;

namespace {

// Builds one card with no parent, so the caller has to hand it on; addSection adopts it. The index
// ends up in the object name and in the style selector, so each card needs its own.
QWidget* helpSection(MaterialIcon icon, const QString& title, const QStringList& lines, int index)
{
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("orders-help-section-%1").arg(index));
    // The id selector limits background and border to the card. Without a selector the rule would
    // cascade to the labels inside, and each would get its own frame.
    box->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                           .arg(box->objectName(), theme::border.name()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    heading->addWidget(new IconLabel(icon, 22, QColor(kAccent), box));
    auto* titleLabel = plainLabel(title, box);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    heading->addWidget(titleLabel, 1);
    column->addLayout(heading);
    // Line names restart at 0 in each card, so a lookup by line name has to start from the card,
    // not from the dialog.
    for (int i = 0; i < lines.size(); ++i) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        auto* bullet = plainLabel(QStringLiteral("•"), box);
        bullet->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kAccent)));
        row->addWidget(bullet, 0, Qt::AlignTop);
        auto* text = plainLabel(lines[i], box);
        text->setObjectName(QStringLiteral("orders-help-line-%1").arg(i));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: #4A5257; font-size: 13px;"));
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    // Two cards in one grid row get the same height; the stretch collects the shorter card's spare
    // space at its bottom instead of spreading its lines apart.
    column->addStretch(1);
    return box;
}

QWidget* helpShortcut(const QString& key, const QString& description, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(8);
    auto* cap = plainLabel(key, row);
    cap->setStyleSheet(QStringLiteral("background: white; border: 1px solid %1; border-bottom-width: 2px;"
                                      " border-radius: 6px; padding: 3px 8px; font-weight: 700; font-size: 12px;")
                           .arg(theme::border.name()));
    layout->addWidget(cap);
    auto* text = plainLabel(description, row);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 13px; color: #4A5257;"));
    layout->addWidget(text);
    return row;
}

// Returns the scroll area without a parent. The retention hours go only into the text about closed
// orders.
QWidget* helpBody(const AppLocalizations& l10n, int retentionHours)
{
    auto* area = new QScrollArea();
    area->setObjectName(QStringLiteral("orders-help-body"));
    // The inner widget has to follow the viewport's width, because that is how the section grid
    // gets the resize events that choose between one and two columns.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* sections = new OrdersHelpSections(inner);
    sections->setObjectName(QStringLiteral("orders-help-sections"));
    // The order of these calls is the reading order: in two columns, cards 0 and 1 share the first
    // row and cards 2 and 3 the second.
    sections->addSection(helpSection(
        MaterialIcon::filterAlt, l10n.ordersHelpFiltersTitle(),
        {l10n.ordersHelpFiltersCards(),
         l10n.ordersHelpFiltersViews(),
         l10n.ordersHelpFiltersClosed(retentionHours)},
        0));
    sections->addSection(helpSection(
        MaterialIcon::receiptLong, l10n.ordersHelpWorkTitle(),
        {l10n.ordersHelpWorkOpen(),
         l10n.ordersHelpWorkMenu(),
         l10n.ordersHelpWorkPanel()},
        1));
    sections->addSection(helpSection(MaterialIcon::payments, l10n.ordersHelpValuesTitle(),
                                     {l10n.ordersHelpTotalFormula(), l10n.ordersHelpPaymentsInsideTicket(),
                                      l10n.ordersHelpTimer(),
                                      l10n.ordersHelpValuesCards()},
                                     2));
    sections->addSection(helpSection(
        MaterialIcon::notificationsActive, l10n.ordersHelpAlertsTitle(),
        {l10n.ordersHelpAlertsBell(),
         l10n.ordersHelpAlertsTeam()},
        3));
    column->addWidget(sections);

    auto* shortcuts = new QFrame(inner);
    shortcuts->setObjectName(QStringLiteral("orders-help-shortcuts"));
    shortcuts->setStyleSheet(QStringLiteral("#orders-help-shortcuts { background: #F3F4F6; border-radius: 12px; }"));
    auto* shortcutsColumn = new QVBoxLayout(shortcuts);
    shortcutsColumn->setContentsMargins(16, 14, 16, 14);
    shortcutsColumn->setSpacing(6);
    auto* title = plainLabel(l10n.ordersHelpShortcutsTitle(), shortcuts);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    shortcutsColumn->addWidget(title);
    auto* note = plainLabel(l10n.ordersHelpShortcutsNote(), shortcuts);
    note->setProperty(textRole::property, textRole::caption);
    shortcutsColumn->addWidget(note);
    auto* keys = new QWidget(shortcuts);
    auto* flow = new FlowLayout(keys, 8);
    // These rows are text only and bind no keys, so a changed shortcut has to be changed here too.
    // Key names are fixed, while the descriptions are localized.
    const std::pair<const char*, QString> rows[] = {{"Ctrl + N", l10n.uiNovoPedido()},
                                                    {"Ctrl + K", l10n.ordersHelpShortcutSearch()},
                                                    {"Ctrl + P", l10n.ordersHelpShortcutPrint()},
                                                    {"Esc", l10n.ordersHelpShortcutCloseDetail()},
                                                    {"F5", l10n.ordersHelpShortcutRefresh()}};
    for (const auto& [key, description] : rows)
        flow->addWidget(helpShortcut(QString::fromUtf8(key), description, keys));
    shortcutsColumn->addWidget(keys);
    column->addWidget(shortcuts);
    column->addStretch(1);
    area->setWidget(inner);
    return area;
}

// Writes the button to the close parameter unconditionally, so the pointer must not be null. The
// footer owns the button.
QWidget* helpFooter(const AppLocalizations& l10n, QPushButton** close)
{
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    *close = actionButton(l10n.close(), variant::outlined, QStringLiteral("desktop-orders-help-close"), footer);
    (*close)->setMinimumWidth(128);
    row->addWidget(*close);
    return footer;
}

} // namespace

OrdersHelpSections::OrdersHelpSections(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
}

// Clearing m_columns gets past the early return in arrange, which would otherwise leave the new
// card out of the grid. The first card finds 0 and is arranged in one column; later cards keep the
// current count.
void OrdersHelpSections::addSection(QWidget* section)
{
    section->setParent(this);
    m_sections.append(section);
    const int columns = m_columns;
    m_columns = 0;
    arrange(columns > 0 ? columns : 1);
}

void OrdersHelpSections::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: 760 gives two columns, 759 one.
    arrange(event->size().width() >= kTwoColumnWidth ? 2 : 1);
}

// Needs at least one column, since it divides by the count. With two columns, card 2 goes to row
// 1, column 0 and card 3 to row 1, column 1.
void OrdersHelpSections::arrange(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    // This only takes the cards out of the layout; they stay children of this widget and are
    // placed again below.
    for (auto* section : m_sections)
        m_grid->removeWidget(section);
    for (int i = 0; i < m_sections.size(); ++i)
        m_grid->addWidget(m_sections[i], i / columns, i % columns);
    // Both columns are set each time, because a stretch left on column 1 would keep half the width
    // empty after going back to one column.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

// The base needs its options before this object is complete, so the lambda builds the content
// first and its local close pointer is dropped. The connection is made in the body, through the
// button's object name, which must match the one given in helpFooter.
OrdersHelpDialog::OrdersHelpDialog(const AppLocalizations& l10n, int retentionHours, QWidget* parent)
    : DesktopCustomerDialog(l10n, [&] {
          Options options;
          options.title = l10n.uiAjudaTelaPedidos();
          options.subtitle = l10n.ordersHelpSubtitle();
          options.icon = MaterialIcon::helpOutline;
          options.body = helpBody(l10n, retentionHours);
          QPushButton* close = nullptr;
          options.footer = helpFooter(l10n, &close);
          options.width = 1020;
          options.height = 740;
          return options;
      }(), parent)
{
    setObjectName(QStringLiteral("desktop-orders-help"));
    if (auto* close = findChild<QPushButton*>(QStringLiteral("desktop-orders-help-close")))
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Being named show, this hides QWidget::show() for callers using the class by name. The dialog
// deletes itself on closing, so no pointer to it should be kept.
void OrdersHelpDialog::show(QWidget* parent, const AppLocalizations& l10n, int retentionHours)
{
    auto* dialog = new OrdersHelpDialog(l10n, retentionHours, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace mesavo::ui
