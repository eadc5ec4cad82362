#pragma once

#include <QDialog>
#include <optional>

namespace mesavo::ui {

// A modal sheet that rises from the bottom edge of its window, with rounded top corners and a grab
// handle. The content fills it; fullHeight lets it take the whole window height (minus a top gap).
class BottomSheet : public QDialog {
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

} // namespace mesavo::ui
