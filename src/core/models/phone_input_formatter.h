#pragma once

#include <QString>

namespace mesavo {

// The phone mask of the customer, store and setup forms: only digits get through, at most 11, written as
// "(DD) NNNN-NNNN" or, with eleven digits, "(DD) NNNNN-NNNN"; the caret goes to the end.
struct PhoneInputFormatter {
    struct EditValue {
        QString text;
        qsizetype caret = 0;
    };
    // The old value is not looked at: the mask depends on the new digits only.
    EditValue formatEditUpdate(const EditValue& oldValue, const EditValue& newValue) const;

    // The mask of a text's digits (the first 11).
    static QString mask(const QString& text);
};

} // namespace mesavo
