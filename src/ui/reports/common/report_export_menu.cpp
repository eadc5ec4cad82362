/*
 * Builds the share button of a report and the popup menu behind it. Each entry becomes a menu
 * action that shows a custom row. A click on a row closes the menu and triggers the action, and
 * the action passes the entry's value to the chosen callback. The popup position is worked out in
 * a function of its own from plain rectangles, so it needs no widgets.
 */
#include "reports/common/report_export_menu.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "reports/common/report_widgets.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

namespace mesavo::ui {

namespace report_export_menu_detail {

const QColor kPdfColor{0xB9, 0x4C, 0x2D};
const QColor kCsvColor{0x15, 0x65, 0xC0};

QPushButton* entryRow(const ReportExportEntry& entry, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("export-menu-row"));
    row->setFlat(true);
    row->setFixedHeight(48);
    row->setMinimumWidth(200);
    row->setStyleSheet(QStringLiteral("QPushButton#export-menu-row { background: transparent; border: none; border-radius: 8px; }"
                                      "QPushButton#export-menu-row:hover { background: #F4EFEC; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 16, 6);
    layout->setSpacing(12);
    // Any kind other than pdf gets the grid icon and the CSV colour.
    const bool pdf = entry.kind == ReportExportKind::pdf;
    const QColor color = pdf ? kPdfColor : kCsvColor;
    layout->addWidget(reportIconSquare(pdf ? MaterialIcon::pictureAsPdf : MaterialIcon::gridView, color, 32, 18, 0.10, row));
    layout->addWidget(reportLabel(entry.label, 14, 600, theme::onSurface, row), 1);
    return row;
}

} // namespace report_export_menu_detail

QMenu* buildReportExportMenu(const QList<ReportExportEntry>& entries, std::function<void(const QString&)> chosen,
                             QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("export-menu"));
    for (const auto& entry : entries) {
        auto* action = new QWidgetAction(menu);
        action->setObjectName(QStringLiteral("export-menu-") + entry.value);
        action->setText(entry.label);
        auto* row = report_export_menu_detail::entryRow(entry, menu);
        action->setDefaultWidget(row);
        // The row is an ordinary button inside the menu, so its click has to be passed on to the
        // action. The menu closes first, so that whatever the callback opens does not compete with
        // a popup still on screen.
        QObject::connect(row, &QPushButton::clicked, menu, [action, menu] {
            menu->close();
            action->trigger();
        });
        // Copied because entry refers into the caller's list, which may be gone by the time a row
        // is clicked.
        const QString value = entry.value;
        QObject::connect(action, &QAction::triggered, menu, [chosen, value] { chosen(value); });
        menu->addAction(action);
    }
    return menu;
}

QPoint reportExportMenuPosition(const QRect& button, const QSize& menu, const QRect& window)
{
    int left = button.left();
    // With a button at 1150, 40 wide, a menu 220 wide and a window from 0 to 1200, the menu would
    // end at 1370, so its right edge is lined up with the button's: 1150 + 40 - 220 = 970. The sum
    // is used because QRect::right() is one less than left plus width.
    if (left + menu.width() > window.left() + window.width())
        left = button.left() + button.width() - menu.width();
    // Comes last so that in a window narrower than the menu the left edge wins and the overflow is
    // on the right.
    left = std::max(left, window.left());
    return {left, button.top() + 50};
}

QToolButton* buildReportExportButton(const QString& tooltip, const QList<ReportExportEntry>& entries,
                                     std::function<void(const QString&)> chosen, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("report-export"));
    button->setProperty(variant::property, variant::icon);
    button->setToolTip(tooltip);
    button->setIcon(makeIcon(MaterialIcon::share, theme::onSurface, 22));
    button->setIconSize(QSize(22, 22));
    // The button is the menu's parent, so the menu lives as long as the button and is reused for
    // each click.
    auto* menu = buildReportExportMenu(entries, std::move(chosen), button);
    QObject::connect(button, &QToolButton::clicked, button, [button, menu] {
        // Read at click time, since the window may have moved or been resized after the button was
        // built.
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QWidget* window = button->window();
        const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
        menu->popup(reportExportMenuPosition(global, menu->sizeHint(), frame));
    });
    return button;
}

} // namespace mesavo::ui
