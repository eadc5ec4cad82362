#pragma once

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The weight sheet's body: the field (comma or point), three quick weights, the weight that Save would
// return, and the two buttons. An unreadable, zero or oversized text leaves the last accepted weight.
class ItemWeightEditor : public QWidget {
    Q_OBJECT
public:
    ItemWeightEditor(const AppLocalizations& l10n, const QString& productName, double currentKg, QWidget* parent = nullptr);

    double currentWeight() const { return m_current; }
    QLineEdit* field() const { return m_field; }

Q_SIGNALS:
    void saved(double kilograms);
    void cancelled();

private:
    void accept(double kilograms);
    void refresh();

    const AppLocalizations& m_l10n;
    double m_current;
    QString m_refusal; // why the text typed is no weight; empty when it is one
    QLineEdit* m_field;
    QLabel* m_currentLabel;
    QPushButton* m_save;
};

struct ItemWeightEditorService {
    // The new weight in kilograms, or none when cancelled or dismissed. Changes nothing.
    static QCoro::Task<std::optional<double>> open(QWidget* parent, const AppLocalizations& l10n, QString productName,
                                                   double currentKg);
};

} // namespace mesavo::ui
