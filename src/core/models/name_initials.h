#pragma once

#include <QString>

namespace mesavo {

// The initials of a person's (or a method's) name for an avatar, upper-cased: the first characters of the
// only word, else the first character of the first and of the last word; at most `letters` of them. A
// character is what the reader sees as one (an emoji, a letter with its accent), never half of one. Empty for
// a blank name: the caller shows its own placeholder.
QString nameInitials(const QString& name, int letters = 2);

} // namespace mesavo
