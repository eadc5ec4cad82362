/*
 * Builds the small styled pieces that report screens share: plain-text labels, tinted squares and
 * pills, panels, the top bar, the empty state and the scrolling body. Looks come from per-widget
 * style sheets, with reportTint supplying the translucent fills. The builders create their widgets
 * under the parent they are given, and retireReportPage takes a used page down while handing on
 * its scroll position.
 */
#include "reports/common/report_widgets.h"

#include "kit/icon_label.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace mesavo::ui {

QLabel* reportLabel(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // QLabel's default format guesses from the content whether a text is rich, so the plain format
    // is fixed before the text goes in.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    styleReportText(label, pixelSize, weight, color);
    return label;
}

void styleReportText(QWidget* label, int pixelSize, int weight, const QColor& color)
{
    // A sheet, not a palette: the application's sheet gives every widget its text colour.
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3; background: transparent; border: none;")
                             .arg(pixelSize)
                             .arg(weight)
                             .arg(color.name(QColor::HexArgb)));
}

QColor reportTint(const QColor& color, double opacity)
{
    // The opacity replaces the colour's own alpha and does not multiply it: a half-transparent
    // colour at 0.10 comes out at 0.10, not 0.05.
    QColor tint = color;
    tint.setAlphaF(float(opacity));
    return tint;
}

QFrame* reportIconSquare(MaterialIcon icon, const QColor& color, int side, int iconSize, double tint, QWidget* parent,
                         int radius)
{
    auto* square = new QFrame(parent);
    square->setFixedSize(side, side);
    square->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; border-radius: %2px; }")
                              .arg(reportTint(color, tint).name(QColor::HexArgb))
                              .arg(radius));
    auto* layout = new QHBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconLabel(icon, iconSize, color, square), 0, Qt::AlignCenter);
    return square;
}

QFrame* reportPanel(QWidget* parent, int padding, int radius)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("reportPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#reportPanel { background: white; border: 1px solid #E9E1DC; border-radius: %1px; }")
                             .arg(radius));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    return panel;
}

QLabel* reportPill(const QString& text, const QColor& color, double tint, int pixelSize, QWidget* parent)
{
    auto* pill = new QLabel(parent);
    pill->setTextFormat(Qt::PlainText);
    pill->setText(text);
    // A radius over half the height draws square corners: round by the pill's own height.
    QFont font = pill->font();
    // The measuring font needs the size and weight of the sheet below, and the 6 is that sheet's 3
    // px padding above and below. A text height of 14 gives (14 + 6) / 2 = 10, half the pill.
    // Change the padding in both places.
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Bold);
    const int radius = (QFontMetrics(font).height() + 6) / 2;
    pill->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2; background: %3; border-radius: %4px; "
                                       "padding: 3px 9px;")
                            .arg(pixelSize)
                            .arg(color.name())
                            .arg(reportTint(color, tint).name(QColor::HexArgb))
                            .arg(radius));
    // Maximum stops a layout from stretching the pill beyond its text.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QFrame* reportTopBar(const QString& title, const QString& line, QWidget* parent, QHBoxLayout** actions)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("report-top-bar"));
    bar->setMinimumHeight(60);
    bar->setStyleSheet(QStringLiteral("QFrame#report-top-bar { background: white; border: none; border-bottom: 1px solid #EFE7E2; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 8, 16, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* heading = reportLabel(title, 18, 700, QColor(0x2B, 0x23, 0x20), bar);
    heading->setObjectName(QStringLiteral("report-title"));
    texts->addWidget(heading);
    if (!line.isEmpty())
        texts->addWidget(reportLabel(line, 12, 400, QColor(0x7D, 0x74, 0x70), bar));
    // The texts take the only stretch, so widgets the caller appends through actions end up at the
    // right edge. A caller without actions may pass null.
    row->addLayout(texts, 1);
    if (actions)
        *actions = row;
    return bar;
}

QWidget* reportEmptyState(MaterialIcon icon, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("report-empty"));
    auto* column = new QVBoxLayout(box);
    column->addStretch();
    const QColor brand(0xB9, 0x4C, 0x2D);
    // Radius 44 is half of side 88, which turns the square into a circle.
    column->addWidget(reportIconSquare(icon, brand, 88, 44, 0.10, box, 44), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* label = reportLabel(text, 15, 500, QColor(0x7D, 0x74, 0x70), box);
    label->setObjectName(QStringLiteral("report-empty-text"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

void prepareReportScreen(QWidget* screen, const QString& name, QVBoxLayout* root)
{
    screen->setObjectName(name);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // the colour below appear.
    screen->setAttribute(Qt::WA_StyledBackground, true);
    screen->setStyleSheet(QStringLiteral("QWidget#%1 { background: #F7F3F0; }").arg(name));
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
}

ReportScrollBody reportScrollBody(QWidget* page, const QString& bodyName)
{
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(bodyName);
    body->setStyleSheet(QStringLiteral("QWidget#%1 { background: #F7F3F0; }").arg(bodyName));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(20, 16, 20, 24);
    list->setSpacing(12);
    return {scroll, body, list};
}

// Both pointers are taken by reference so the caller's own copies become null and cannot reach the
// dying page. The position is read first, while the scroll area is still known. With no content,
// nothing is touched, scroll included, and the result is 0.
int retireReportPage(QWidget*& content, QScrollArea*& scroll)
{
    int scrolled = 0;
    if (content) {
        if (scroll)
            scrolled = scroll->verticalScrollBar()->value();
        content->hide();
        content->deleteLater();
        content = nullptr;
        scroll = nullptr;
    }
    return scrolled;
}

} // namespace mesavo::ui
