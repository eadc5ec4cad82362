/*
 * Shows a full-window interlude while the program changes mode: a mode icon, a heading, the mode's
 * name with running dots and a progress ring over a painted gradient. The constructor builds
 * everything and starts the animations and timers itself, so the owner only has to show the screen
 * and wait for finished(). The dots timer and the hand-over timer run side by side on the event
 * loop, and the hand-over stops the dots before it signals.
 */
#include "shell/mode_transition_screen.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "l10n/message_arg.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace mesavo::ui {

// The waiter icon is chosen by comparing the label with the catalogue's own text, so modeLabel
// must come from the same language as l10n; a label that differs in any way gets the dns icon.
ModeTransitionScreen::ModeTransitionScreen(const AppLocalizations& l10n, const QString& modeLabel, QWidget* parent)
    : QWidget(parent), m_modeText(l10n.uiModo(MessageArg(modeLabel))), m_waiter(modeLabel == l10n.uiGarcom()),
      m_modeLabel(new QLabel(this)), m_iconCircle(new QWidget(this)), m_dotsTimer(new QTimer(this)),
      m_fade(new QVariantAnimation(this)), m_grow(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("mode-transition-screen"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignCenter);

    m_iconCircle->setFixedSize(140, 140);
    m_iconCircle->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.16); border-radius: 70px;"));
    auto* circleLayout = new QHBoxLayout(m_iconCircle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new IconLabel(m_waiter ? MaterialIcon::roomService : MaterialIcon::dns, 80, Qt::white, m_iconCircle);
    icon->setObjectName(QStringLiteral("mode-transition-icon"));
    circleLayout->addWidget(icon, 0, Qt::AlignCenter);
    // The column lays out this fixed 140 x 140 box and not the circle itself, so the texts below
    // keep their place when m_grow sets the circle's geometry, which is counted from the box's
    // corner.
    auto* iconBox = new QWidget(content);
    iconBox->setFixedSize(140, 140);
    m_iconCircle->setParent(iconBox);
    column->addWidget(iconBox, 0, Qt::AlignHCenter);
    column->addSpacing(36);

    auto* heading = new QLabel(l10n.uiAplicandoNovasConfiguracoes(), content);
    heading->setObjectName(QStringLiteral("mode-transition-title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: 700;"));
    column->addWidget(heading);
    column->addSpacing(12);
    m_modeLabel->setParent(content);
    m_modeLabel->setObjectName(QStringLiteral("mode-transition-mode"));
    m_modeLabel->setAlignment(Qt::AlignCenter);
    m_modeLabel->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.9); font-size: 18px;"));
    column->addWidget(m_modeLabel);
    column->addSpacing(40);
    column->addWidget(new ProgressRing(60, 3, Qt::white, content), 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(content, 0, Qt::AlignCenter);

    // The effect covers content and all its children, while the background, painted by the screen
    // itself, is there from the start. Opacity begins at 0 so that the texts do not flash up
    // before the first animation step. content owns the effect, and the connection below ends with
    // it.
    auto* opacity = new QGraphicsOpacityEffect(content);
    opacity->setOpacity(0);
    content->setGraphicsEffect(opacity);
    m_fade->setDuration(800);
    // InCubic starts slowly: halfway, at 400 ms, the opacity is 0.5 cubed, or 0.125.
    m_fade->setEasingCurve(QEasingCurve::InCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, opacity, [opacity](const QVariant& v) { opacity->setOpacity(v.toDouble()); });
    m_fade->start();

    m_grow->setDuration(2000);
    m_grow->setEasingCurve(QEasingCurve::OutElastic);
    m_grow->setStartValue(0.0);
    m_grow->setEndValue(1.0);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const int side = qMax(0, int(140 * v.toDouble()));
        m_iconCircle->setGeometry((140 - side) / 2, (140 - side) / 2, side, side);
        m_iconCircle->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.16); border-radius: %1px;").arg(side / 2));
    });
    m_grow->start();

    // Fills the label now; it would otherwise stay empty until the first tick of the dots timer.
    refreshModeText();
    connect(m_dotsTimer, &QTimer::timeout, this, [this] {
        // Runs through 0, 1, 2, 3 and back to 0, so at most three dots are shown.
        m_dots = (m_dots + 1) % 4;
        refreshModeText();
    });
    m_dotsTimer->start(kDotsMs);
    // Parented to the screen: destroying the screen cancels the hand-over.
    QTimer::singleShot(kHandOverMs, this, [this] {
        // Stopped first, so the text no longer changes while receivers of finished() replace the
        // screen.
        m_dotsTimer->stop();
        Q_EMIT finished();
    });
}

void ModeTransitionScreen::refreshModeText()
{
    // Built from the stored text each time, so dots never pile up; with m_dots at 2 the label ends
    // in two dots.
    m_modeLabel->setText(m_modeText + QString(m_dots, u'.'));
}

void ModeTransitionScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(rect().topLeft(), rect().bottomRight());
    background.setColorAt(0, theme::primary);
    background.setColorAt(1, theme::primaryDark);
    painter.fillRect(rect(), background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 18));
    // Centres follow the window's size but radii are fixed pixels: at 1000 x 800 this circle is
    // centred at (120, 144) with radius 180, so its left edge lies at -60 and is cut off by the
    // window.
    painter.drawEllipse(QPointF(width() * 0.12, height() * 0.18), 180, 180);
    painter.drawEllipse(QPointF(width() * 0.9, height() * 0.85), 240, 240);
    painter.setBrush(QColor(255, 255, 255, 10));
    painter.drawEllipse(QPointF(width() * 0.82, height() * 0.12), 90, 90);
}

} // namespace mesavo::ui
