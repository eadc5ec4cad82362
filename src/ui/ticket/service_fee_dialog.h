#pragma once

#include "kit/rounded_dialog.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// Asks for one order's service fee percent. Writes nothing: the ticket applies the answer.
class ServiceFeeDialog : public RoundedDialog {
    Q_OBJECT
public:
    ServiceFeeDialog(const AppLocalizations& l10n, double currentPercent, QWidget* parent);

    // The percent the field holds now (a comma reads as a point; empty gives 0).
    double percent() const;
    QLineEdit* field() const { return m_field; }

    // Opens over the parent without a nested event loop; none when cancelled or dismissed.
    static QCoro::Task<std::optional<double>> ask(QWidget* parent, const AppLocalizations& l10n, double currentPercent);

private:
    QLineEdit* m_field;
};

} // namespace mesavo::ui
