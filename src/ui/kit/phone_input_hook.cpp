/*
 * Runs what the user types in a line edit through the phone formatter.
 */
#include "kit/phone_input_hook.h"

#include "models/phone_input_formatter.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace mesavo::ui {

void applyPhoneMask(QLineEdit* field)
{
    // textEdited comes from user edits and not from setText(), so a number set by code is not
    // masked here.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& edited) {
        const auto value = PhoneInputFormatter{}.formatEditUpdate({}, {edited, field->cursorPosition()});
        if (value.text != edited) {
            const QSignalBlocker quiet(field); // the masked text is no edit of its own
            field->setText(value.text);
        }
        field->setCursorPosition(int(value.caret));
    });
}

} // namespace mesavo::ui
