#pragma once

class QLineEdit;

namespace mesavo::ui {

// Puts the phone mask (PhoneInputFormatter) on a field: each edit by the user is rewritten to the masked
// digits with the caret at the end.
void applyPhoneMask(QLineEdit* field);

} // namespace mesavo::ui
