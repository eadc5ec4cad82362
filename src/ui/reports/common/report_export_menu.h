#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QMenu;
class QToolButton;
class QWidget;

namespace mesavo::ui {

enum class ReportExportKind { pdf, csv };

struct ReportExportEntry {
    QString value; // "pdf", "csv"
    QString label;
    ReportExportKind kind = ReportExportKind::pdf;
};

// The export menu of the report screens: rows 48 high, each with its icon on a 10 % tint of its colour
// (PDF brand red, CSV blue). Each row's action is named "export-menu-" + value.
QMenu* buildReportExportMenu(const QList<ReportExportEntry>& entries, std::function<void(const QString&)> chosen,
                             QWidget* parent);
// Where the menu opens, all in global coordinates: 50 below the button, at its left edge, moved left so that
// it ends inside the window (a button at the window's right edge would cut it), never past the window's left.
QPoint reportExportMenuPosition(const QRect& button, const QSize& menu, const QRect& window);
// An "Exportar" tool button that opens the menu 50 below itself, inside its window.
QToolButton* buildReportExportButton(const QString& tooltip, const QList<ReportExportEntry>& entries,
                                     std::function<void(const QString&)> chosen, QWidget* parent);

} // namespace mesavo::ui
