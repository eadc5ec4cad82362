#pragma once

#include <QFrame>

namespace mesavo::reports::courier {

// The thin vertical rule between summary figures: 1 wide, 42 high, #F0E8E4.
class MetricDivider : public QFrame {
    Q_OBJECT
public:
    explicit MetricDivider(QWidget* parent = nullptr);
};

} // namespace mesavo::reports::courier
