#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace mesavo {

// The system shows no tutorial; callers still ask, so the answer stays in one place.
class TutorialHelper {
public:
    static QCoro::Task<bool> shouldShowTutorial(QString tutorialKey);
};

} // namespace mesavo
