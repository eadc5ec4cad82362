/*
 * Answers no for whatever tutorial key it is asked about.
 */
#include "models/tutorial_helper.h"

namespace mesavo {

QCoro::Task<bool> TutorialHelper::shouldShowTutorial(QString /*tutorialKey*/)
{
    co_return false;
}

} // namespace mesavo
