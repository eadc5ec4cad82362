#pragma once

#include "kit/material_icon.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace mesavo::ui {

// Names from orders and terminals reach these labels: never rendered as markup.
QLabel* reportLabel(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent);
// The size, weight and colour of a report text, on any label.
void styleReportText(QWidget* label, int pixelSize, int weight, const QColor& color);
// The colour at a fraction of its opacity, for tints behind icons and pills.
QColor reportTint(const QColor& color, double opacity);
// An icon on a rounded square of its colour at the given opacity.
QFrame* reportIconSquare(MaterialIcon icon, const QColor& color, int side, int iconSize, double tint, QWidget* parent,
                         int radius = 8);
// A white rounded box with a light border.
QFrame* reportPanel(QWidget* parent, int padding = 16, int radius = 14);
// A fully rounded pill: bold text in its colour on the colour's tint.
QLabel* reportPill(const QString& text, const QColor& color, double tint, int pixelSize, QWidget* parent);

// A report screen's top bar: its title (and an optional line under it) at the left; actions go into the
// returned row at the right.
QFrame* reportTopBar(const QString& title, const QString& line, QWidget* parent, QHBoxLayout** actions);
// A centred empty state: a circular tinted badge with the icon above the text.
QWidget* reportEmptyState(MaterialIcon icon, const QString& text, QWidget* parent);
// A page about to be built again: hidden at once and deleted later (it may hold the control that asked), the
// scroll area forgotten. Gives the scroll position it had, for the new page; 0 when there was none.
int retireReportPage(QWidget*& content, QScrollArea*& scroll);

// A report screen's own surface: the warm background under an object name, a root without margins.
void prepareReportScreen(QWidget* screen, const QString& name, QVBoxLayout* root);
// A page's scrolling body on the warm background, its column of blocks ready to fill; the caller sets the body
// into the scroll area once it is filled.
struct ReportScrollBody {
    QScrollArea* scroll;
    QWidget* body;
    QVBoxLayout* list;
};
ReportScrollBody reportScrollBody(QWidget* page, const QString& bodyName);

} // namespace mesavo::ui
