/*
 * Helpers for report screens, with a translucent layer that covers a widget while work runs. The
 * layer belongs to no layout: it watches the covered widget's resize events and copies its
 * rectangle, while showing and raising it is left to its user.
 */
#include "reports/daily_summary/report_busy_layer.h"

#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "reports/common/report_widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace mesavo::ui {

ReportBusyLayer::ReportBusyLayer(QWidget* covered) : QWidget(covered)
{
    setObjectName(QStringLiteral("report-busy"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ProgressRing(44, 4, Qt::white, this), 0, Qt::AlignCenter);
    covered->installEventFilter(this);
    // The event filter reports only later resizes, so the present size is taken here.
    setGeometry(covered->rect());
    hide();
}

bool ReportBusyLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ReportBusyLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 51));
}

void brandReportTopBar(QFrame* bar)
{
    bar->setStyleSheet(QStringLiteral("QFrame#report-top-bar { background: #B94C2D; border: none; }"));
    // Only direct children are restyled; labels nested in other widgets of the bar keep their
    // look.
    for (auto* label : bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        styleReportText(label, label->objectName() == QLatin1String("report-title") ? 18 : 12,
                        label->objectName() == QLatin1String("report-title") ? 700 : 400, Qt::white);
}

QToolButton* reportBarAction(MaterialIcon icon, const QString& name, const QString& tip, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setProperty(variant::property, variant::icon);
    button->setIcon(makeIcon(icon, color, 22));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void restoreReportScroll(QScrollArea* scroll, int value)
{
    if (value <= 0)
        return;
    // A new bar has no range yet, and a value set now would be cut. With a value of 500, a maximum
    // of 300 gives 300 for the moment; a later maximum of 800 gives 500 and ends the restoring.
    auto* bar = scroll->verticalScrollBar();
    auto restored = std::make_shared<bool>(false);
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, value, restored](int, int max) {
        if (*restored)
            return;
        bar->setValue(std::min(value, max));
        *restored = max >= value;
    });
}

void setReportTexts(QWidget* block, const QString& name, const QStringList& texts)
{
    const auto labels = block->findChildren<QLabel*>(name);
    // Stops at the shorter list, so surplus labels keep their text and surplus texts are dropped.
    for (int i = 0; i < labels.size() && i < texts.size(); ++i) {
        if (auto* elided = qobject_cast<ElidedLabel*>(labels[i]))
            elided->setFullText(texts[i]);
        else
            labels[i]->setText(texts[i]);
    }
}

} // namespace mesavo::ui
