#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mesavo {

class AppLocalizations;

// The working list of the payment-methods manager: reorder, add, rename and remove, each saved when it is
// made. The business currency's default methods are locked (no rename, no removal).
class PaymentMethodsManagerModel {
public:
    // Throws when the list cannot be stored; the message of the failure is shown.
    using Saver = std::function<void(const QStringList&)>;

    PaymentMethodsManagerModel(QStringList names, QString currencyCode, const AppLocalizations& l10n, Saver save);

    const QStringList& names() const { return m_names; }
    bool isLocked(int index) const;
    QString displayName(int index) const;

    // What an edit did: whether the list changed, and the message to show (none: show nothing).
    struct Outcome {
        bool changed = false;
        std::optional<QString> message;
    };
    Outcome add(const QString& name);
    Outcome rename(int index, const QString& name);
    Outcome remove(int index);
    // The list reports the old index and the drop index (the drop index counts the dragged row still there).
    Outcome move(int from, int dropIndex);

private:
    Outcome persist(const QString& done);

    QStringList m_names;
    QString m_currencyCode;
    const AppLocalizations& m_l10n;
    Saver m_save;
};

} // namespace mesavo
