#pragma once

#include "kit/rounded_dialog.h"

#include <optional>

namespace mesavo::ui {

// A modal sheet that rises from the bottom edge of its window, with rounded top corners and a grab
// handle. The content fills it; fullHeight lets it take the whole window height (minus a top gap).
class BottomSheet : public RoundedDialog {
    Q_OBJECT
public:
    BottomSheet(QWidget* content, QWidget* parent, bool fullHeight = false, int maxWidth = 760);

    // Fractions of the window height: the sheet opens at initial and its grab handle drags it between
    // smallest and largest. Without an extent the sheet takes its content's height (or the full height).
    struct Extent {
        double initial = 0.5;
        double smallest = 0.25;
        double largest = 1.0;
    };
    // May change while the sheet is shown; it then moves to the new initial fraction.
    void setExtent(std::optional<Extent> extent);
    const std::optional<Extent>& extent() const { return m_extent; }
    // The window-height fraction the sheet has now (with an extent).
    double currentFraction() const { return m_fraction; }
    // Moves the top edge as a drag of the handle would, clamped to the extent.
    void dragTo(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place();

    bool m_fullHeight;
    int m_maxWidth;
    std::optional<Extent> m_extent;
    double m_fraction = 0;
    bool m_dragging = false;
};

} // namespace mesavo::ui
