#pragma once

#include <QEasingCurve>
#include <functional>

class QObject;
class QScrollArea;
class QVariantAnimation;
class QWidget;

namespace mesavo::ui::animations {

// The one switch every kit and screen animation runs through. Widget tests turn it off: each animation
// then jumps to its end at once, so what a test reads right after a press is the final state.
bool enabled();
void setEnabled(bool on);

// Runs from → to over the duration, handing each value to step; done runs at the end. Off: step(to) and
// done at once, and null is returned. The animation belongs to owner and dies with it.
QVariantAnimation* run(QObject* owner, int durationMs, const QEasingCurve& curve, double from, double to,
                       std::function<void(double)> step, std::function<void()> done = {});

// A sideways shake: 0 to 10 px on an elastic-in curve over 500 ms, then mirrored back to rest. The
// widget's position is given back at the end.
void shake(QWidget* target);
// The pulse of a chosen chip over 600 ms: 1.0 to 1.08 in the first 40 %, back to 1.0 in the rest.
void pulse(QObject* owner, std::function<void(double scale)> step);
// After 100 ms the scroll area brings the widget into view, over 300 ms.
void scrollIntoView(QScrollArea* area, QWidget* target);
// A new row opens to its height over 260 ms.
void insertRow(QWidget* row);

} // namespace mesavo::ui::animations
