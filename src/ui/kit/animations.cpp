/*
 * Runs timed value changes on widgets under one process-wide switch. The shake, pulse, scroll and
 * row helpers all go through run, which starts a self-deleting animation or applies the end value
 * at once. Callbacks that touch a widget hold it in a QPointer and test it, because it may be gone
 * when a step or a delayed call arrives.
 */
#include "kit/animations.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace mesavo::ui::animations {

namespace {
bool g_enabled = true;
constexpr int kShakeMs = 500;
constexpr double kShakePx = 10;
constexpr int kPulseMs = 600;
constexpr int kScrollDelayMs = 100;
constexpr int kScrollMs = 300;
constexpr int kRowMs = 260;
} // namespace

bool enabled() { return g_enabled; }
void setEnabled(bool on) { g_enabled = on; }

QVariantAnimation* run(QObject* owner, int durationMs, const QEasingCurve& curve, double from, double to,
                       std::function<void(double)> step, std::function<void()> done)
{
    // A duration of zero or less takes the same path as the switch being off: done has then
    // already run when this function returns.
    if (!g_enabled || durationMs <= 0) {
        if (step)
            step(to);
        if (done)
            done();
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [step](const QVariant& value) {
        if (step)
            step(value.toDouble());
    });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [done] {
        if (done)
            done();
    });
    // The object deletes itself once it stops, so a caller that keeps the returned pointer needs a
    // QPointer.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void shake(QWidget* target)
{
    if (!target || !g_enabled)
        return;
    // A shake already running keeps its origin.
    if (target->property("mesavoShaking").toBool())
        return;
    // The flag sits on the widget itself, so separate calls see it. Without it a second shake
    // would read a mid-swing position as its origin and leave the widget displaced.
    target->setProperty("mesavoShaking", true);
    const QPoint origin = target->pos();
    QPointer<QWidget> guard(target);
    const auto place = [guard, origin](double dx) {
        if (guard)
            guard->move(origin + QPoint(int(dx), 0));
    };
    // The return half starts from the first half's done, so the two never overlap. If the switch
    // goes off in between, the second run finishes at once and still restores the origin.
    run(target, kShakeMs, QEasingCurve::InElastic, 0, kShakePx, place, [guard, origin, place] {
        if (!guard)
            return;
        // The way back mirrors the swing: to the left, then to rest.
        run(guard, kShakeMs, QEasingCurve::InElastic, kShakePx, 0, [place](double dx) { place(-dx); }, [guard, origin] {
            if (!guard)
                return;
            guard->move(origin);
            guard->setProperty("mesavoShaking", false);
        });
    });
}

void pulse(QObject* owner, std::function<void(double)> step)
{
    run(owner, kPulseMs, QEasingCurve::Linear, 0, 1, [step](double t) {
        // Time runs linearly so that the split falls at 40 %, and each part is eased by itself: t
        // = 0.2 is halfway up and t = 0.7 halfway down, both giving 1.04.
        const QEasingCurve ease(QEasingCurve::InOutQuad);
        const double scale = t < 0.4 ? 1.0 + 0.08 * ease.valueForProgress(t / 0.4)
                                     : 1.08 - 0.08 * ease.valueForProgress((t - 0.4) / 0.6);
        if (step)
            step(scale);
    });
}

void scrollIntoView(QScrollArea* area, QWidget* target)
{
    if (!area || !target)
        return;
    QPointer<QScrollArea> guardArea(area);
    QPointer<QWidget> guardTarget(target);
    // Positions are read when this runs, not when it is scheduled, so layout changes made during
    // the delay are counted.
    const auto scroll = [guardArea, guardTarget] {
        if (!guardArea || !guardTarget || !guardArea->widget())
            return;
        QScrollBar* bar = guardArea->verticalScrollBar();
        const int top = guardTarget->mapTo(guardArea->widget(), QPoint(0, 0)).y();
        // Leaves 16 px above the target where the range allows: with a range of 0 to 300, a top of
        // 500 asks for 484 and gets 300.
        const int wanted = std::clamp(top - 16, bar->minimum(), bar->maximum());
        run(guardArea, kScrollMs, QEasingCurve::InOutQuad, bar->value(), wanted, [guardArea](double value) {
            if (guardArea)
                guardArea->verticalScrollBar()->setValue(int(value));
        });
    };
    if (g_enabled)
        QTimer::singleShot(kScrollDelayMs, area, scroll);
    else
        scroll();
}

void insertRow(QWidget* row)
{
    if (!row || !g_enabled)
        return;
    const int height = row->sizeHint().height();
    QPointer<QWidget> guard(row);
    run(row, kRowMs, QEasingCurve::OutCubic, 0, height, [guard](double h) {
        if (guard)
            guard->setMaximumHeight(int(h));
    }, [guard] {
        // Lifts the cap, so the row can later grow past the height measured at the start.
        if (guard)
            guard->setMaximumHeight(QWIDGETSIZE_MAX);
    });
}

} // namespace mesavo::ui::animations
