#pragma once

#include "kit/material_icon.h"

#include <QColor>
#include <QWidget>

class QFrame;
class QScrollArea;
class QToolButton;

namespace mesavo::ui {

// Black at 20 % with the progress ring, laid over a report's body while an export or a print runs. It
// follows the size of the widget it covers and takes its clicks.
class ReportBusyLayer : public QWidget {
    Q_OBJECT
public:
    explicit ReportBusyLayer(QWidget* covered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A report top bar in the brand colour with white text.
void brandReportTopBar(QFrame* bar);
// An icon action of a report's top bar.
QToolButton* reportBarAction(MaterialIcon icon, const QString& name, const QString& tip, const QColor& color, QWidget* parent);
// Puts a rebuilt page back where the old one was scrolled to, once its height allows it.
void restoreReportScroll(QScrollArea* scroll, int value);
// Sets the texts of a block's labels of that name, in the order they were made, so a refresh keeps the widgets.
void setReportTexts(QWidget* block, const QString& name, const QStringList& texts);

} // namespace mesavo::ui
