/*
 * Shows an order's pending waiter updates as a pulsing capsule and clears them on a click.
 * UpdateBadge listens to the app state; each notification runs refresh(), which sums up the
 * order's updates, picks the look through UpdateBadgeConfig, hands it to the UpdateCapsule child
 * and starts or stops the CapsulePulse. The pulse touches nothing but the capsule's opacity, and
 * the capsule paints from the fields its setters stored. A click only clears the updates in the
 * manager; the badge hides when the state notifies it back.
 */
#include "ticket/update_badge.h"

#include "kit/animations.h"
#include "kit/desktop_fonts.h"
#include "l10n/app_localizations.h"
#include "models/localization_preferences.h"
#include "state/app_state.h"
#include "ticket/update_badge_summary.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace mesavo::ui {

namespace {

constexpr int kCapsuleTextPx = 12; // about 9 points
constexpr int kCapsuleIconPx = 13;
constexpr int kCapsulePadX = 8;
constexpr int kCapsuleHeight = 22;
constexpr int kCapsuleGap = 4;
constexpr int kCapsuleDot = 6;

QFont capsuleTextFont()
{
    QFont font = DesktopFonts::body(kCapsuleTextPx, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QEasingCurve easeInOut()
{
    // These control points are the CSS ease-in-out curve. It is symmetric, so half the progress
    // gives half the value.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

UpdateBadgeConfig UpdateBadgeConfig::getConfig(GarcomUpdateType type, const AppLocalizations& l10n)
{
    // There is no default case: a value that matches none falls through to the last return, with
    // an empty label and the info icon.
    switch (type) {
    case GarcomUpdateType::orderCreated:
        return {l10n.updateBadgeNew(), MaterialIcon::fiberNew, kGenericUpdateBadgeColor};
    case GarcomUpdateType::itemAdded:
        return {l10n.updateBadgeAdd(), MaterialIcon::addCircle, QColor(0x4C, 0xAF, 0x50)};
    case GarcomUpdateType::itemRemoved:
        return {l10n.updateBadgeDel(), MaterialIcon::removeCircle, QColor(0xF4, 0x43, 0x36)};
    case GarcomUpdateType::quantityUp:
        return {l10n.updateBadgeQtyUp(), MaterialIcon::arrowUpward, QColor(0x21, 0x96, 0xF3)};
    case GarcomUpdateType::quantityDown:
        return {l10n.updateBadgeQtyDown(), MaterialIcon::arrowDownward, QColor(0xFF, 0x98, 0x00)};
    case GarcomUpdateType::served:
        return {QStringLiteral("✓"), MaterialIcon::checkCircle, QColor(0x38, 0x8E, 0x3C)};
    case GarcomUpdateType::noteChanged:
        return {l10n.updateBadgeNote(), MaterialIcon::editNote, QColor(0x9C, 0x27, 0xB0)};
    case GarcomUpdateType::additionsChanged:
        return {l10n.updateBadgeAdditions(), MaterialIcon::addBox, QColor(0x3F, 0x51, 0xB5)};
    case GarcomUpdateType::paymentAdded: {
        // The store's currency, not the language's: a payment in reais is not shown as euros.
        const QString label = LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).currencySymbol();
        return {label, MaterialIcon::payments, QColor(0xFF, 0xC1, 0x07)};
    }
    }
    return {QString(), MaterialIcon::info, kGenericUpdateBadgeColor};
}

// --- UpdateCapsule ---

UpdateCapsule::UpdateCapsule(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void UpdateCapsule::setContent(std::optional<MaterialIcon> icon, const QString& text, const QColor& color)
{
    m_icon = icon;
    m_text = text;
    m_color = color;
    // The text and icon decide sizeHint(), so a layout has to be told. The widget is not resized
    // here; UpdateBadge::refresh() does that itself.
    updateGeometry();
    update();
}

void UpdateCapsule::setOpacity(double opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void UpdateCapsule::setShape(int radius, int glow)
{
    m_radius = radius;
    m_glow = glow;
    updateGeometry();
    update();
}

QSize UpdateCapsule::sizeHint() const
{
    const QFontMetrics metrics(capsuleTextFont());
    const int lead = m_icon ? kCapsuleIconPx : kCapsuleDot;
    // For a text 30 px wide with an icon and the default glow of 4: 8 + 13 + 4 + 30 + 8 = 63, plus
    // 4 on each side gives 71 by 30.
    const int width = kCapsulePadX + lead + kCapsuleGap + metrics.horizontalAdvance(m_text) + kCapsulePadX;
    return {width + 2 * m_glow, kCapsuleHeight + 2 * m_glow};
}

void UpdateCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF body = QRectF(rect()).adjusted(m_glow, m_glow, -m_glow, -m_glow);
    // Capped at half the height, so a large radius gives round ends: the body is 22 high at its
    // hint, so 11 is the most that counts.
    const qreal radius = std::min<qreal>(m_radius, body.height() / 2);
    // The glow: rings of the colour fading out, 40 % at the capsule's edge.
    for (int i = m_glow; i >= 1; --i) {
        QColor ring = m_color;
        // With a glow of 4 the alphas run 0.04, 0.08, 0.12 and 0.16 from the outermost ring
        // inwards. Inner rings are painted over outer ones, so the colour builds up towards the
        // body.
        ring.setAlphaF(0.4 * (1.0 - double(i) / (m_glow + 1)) / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        // The top and bottom both move by one extra pixel, which drops the glow slightly below the
        // body.
        painter.drawRoundedRect(body.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
    }
    painter.setBrush(m_color);
    painter.drawRoundedRect(body, radius, radius);

    qreal x = body.left() + kCapsulePadX;
    if (m_icon) {
        painter.setFont(DesktopFonts::icon(kCapsuleIconPx));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x, body.top(), kCapsuleIconPx, body.height()), Qt::AlignCenter, glyph(*m_icon));
        x += kCapsuleIconPx;
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(x + kCapsuleDot / 2.0, body.center().y()), kCapsuleDot / 2.0, kCapsuleDot / 2.0);
        x += kCapsuleDot;
    }
    x += kCapsuleGap;
    painter.setFont(capsuleTextFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, body.top(), body.right() - x, body.height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// --- CapsulePulse ---

CapsulePulse::CapsulePulse(UpdateCapsule* capsule, double low, int halfMs)
    : QObject(capsule), m_capsule(capsule), m_animation(new QVariantAnimation(this)), m_low(low)
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // One loop holds both directions, so it lasts twice the half: 600 gives a cycle of 1200 ms.
    m_animation->setDuration(2 * halfMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        static const QEasingCurve curve = easeInOut();
        const double t = value.toDouble();
        // At t = 0.25 the phase is 0.5, and with low at 0.3 the opacity is 0.3 + 0.7 * 0.5 = 0.65;
        // t = 0.75 gives the same on the way back.
        const double phase = t < 0.5 ? 2 * t : 2 - 2 * t; // forward, then back
        if (m_capsule)
            m_capsule->setOpacity(m_low + (1.0 - m_low) * curve.valueForProgress(phase));
    });
}

void CapsulePulse::setRunning(bool running)
{
    if (running && animations::enabled()) {
        // A running pulse is left alone, so repeated refreshes do not throw it back to its start.
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
        return;
    }
    m_animation->stop();
    if (m_capsule)
        m_capsule->setOpacity(1.0);
}

bool CapsulePulse::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// --- UpdateBadge ---

UpdateBadge::UpdateBadge(AppState& state, const AppLocalizations& l10n, QString orderId, QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_orderId(std::move(orderId)), m_capsule(new UpdateCapsule(this)),
      m_pulse(new CapsulePulse(m_capsule, 0.3, 600))
{
    setObjectName(QStringLiteral("update-badge"));
    m_capsule->setObjectName(QStringLiteral("update-badge-capsule"));
    // Clicks must reach the badge below, whose mouseReleaseEvent() handles them.
    m_capsule->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The listener captures this, so the destructor has to remove it.
    m_listener = m_state.addListener([this] { refresh(); });
    refresh();
}

UpdateBadge::~UpdateBadge()
{
    m_state.removeListener(m_listener);
}

void UpdateBadge::refresh()
{
    const auto summary = UpdateBadgeSummary::of(m_state.updatesManager().getUpdates(m_orderId));
    // Set before setVisible(), which lets the badge appear only when this is true.
    m_hasUpdates = !summary.isEmpty();
    if (!m_hasUpdates) {
        m_capsule->setContent(std::nullopt, QString(), kGenericUpdateBadgeColor);
        m_pulse->setRunning(false);
        setAccessibleName(QString());
        updateGeometry();
        setVisible(false);
        return;
    }
    if (summary.isMixed()) {
        m_capsule->setContent(std::nullopt, m_l10n.updatesBadgeLabel() + QStringLiteral(" ×%1").arg(summary.total),
                              kGenericUpdateBadgeColor);
    } else {
        const auto [type, count] = summary.counts.first();
        const auto config = UpdateBadgeConfig::getConfig(type, m_l10n);
        // A count of 1 shows the bare label, a count of 3 adds " ×3".
        const QString label = count >= 2 ? config.label + QStringLiteral(" ×%1").arg(count) : config.label;
        m_capsule->setContent(config.icon, label, config.color);
    }
    setAccessibleName(m_capsule->text());
    // No layout manages the capsule, so it and the badge get the same size by hand, after the
    // content is set because the hint depends on it.
    m_capsule->resize(m_capsule->sizeHint());
    setFixedSize(m_capsule->sizeHint());
    updateGeometry();
    setVisible(true);
    m_pulse->setRunning(true);
}

void UpdateBadge::setVisible(bool visible)
{
    // QWidget's show() also ends up in this override, so a parent that shows its children cannot
    // reveal an empty badge.
    QWidget::setVisible(visible && m_hasUpdates);
}

QSize UpdateBadge::sizeHint() const
{
    return m_hasUpdates ? m_capsule->sizeHint() : QSize(0, 0);
}

void UpdateBadge::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the badge does not count, so a press can be dragged off to cancel it.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return QWidget::mouseReleaseEvent(event);
    event->accept();
    // The state's notification comes back here and hides the badge.
    m_state.updatesManager().clearUpdates(m_orderId);
}

} // namespace mesavo::ui
