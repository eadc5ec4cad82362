/*
 * Edits the list of payment method names in memory and stores the whole list after each change.
 * Add, rename, remove and move check their input, change m_names, then end in persist, which calls
 * the saver and picks the message. A refused edit returns before the list is touched: silently for
 * a bad index, a blank name or a locked method, with a message for a duplicate name. The
 * localizations are held by reference and must outlive the model.
 */
#include "payments/payment_methods_manager_model.h"

#include "l10n/app_localizations.h"
#include "state/payments/order_payment_rules.h"
#include "state/store/record_repositories.h"

#include <QDebug>
#include <exception>

namespace mesavo {

PaymentMethodsManagerModel::PaymentMethodsManagerModel(QStringList names, QString currencyCode,
                                                       const AppLocalizations& l10n, Saver save)
    : m_names(std::move(names)), m_currencyCode(std::move(currencyCode)), m_l10n(l10n), m_save(std::move(save))
{
}

bool PaymentMethodsManagerModel::isLocked(int index) const
{
    if (index < 0 || index >= m_names.size())
        return false;
    // Compared by methodKey, not by position, so a default method stays locked wherever it is
    // moved.
    const QString key = PaymentMethodsRepository::methodKey(m_names.at(index));
    for (const auto& name : PaymentMethodsRepository::defaultMethodsForCurrency(m_currencyCode))
        if (PaymentMethodsRepository::methodKey(name) == key)
            return true;
    return false;
}

QString PaymentMethodsManagerModel::displayName(int index) const
{
    return OrderPaymentRules::paymentMethodLabel(m_names.value(index), m_l10n);
}

PaymentMethodsManagerModel::Outcome PaymentMethodsManagerModel::persist(const QString& done)
{
    try {
        if (m_save)
            m_save(m_names);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[Payments] payment methods not saved:" << error.what();
        // changed stays true because m_names already holds the edit and is not rolled back; the
        // next save that succeeds writes it too, as the whole list is passed.
        return {true, m_l10n.uiErroSalvar(QString::fromUtf8(error.what()))};
    }
    return {true, done};
}

PaymentMethodsManagerModel::Outcome PaymentMethodsManagerModel::add(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString key = PaymentMethodsRepository::methodKey(trimmed);
    for (const auto& existing : m_names)
        if (PaymentMethodsRepository::methodKey(existing) == key)
            return {false, m_l10n.uiJaExisteMetodoEsseNome()};
    m_names.append(trimmed);
    return persist(m_l10n.paymentMethodAdded());
}

PaymentMethodsManagerModel::Outcome PaymentMethodsManagerModel::rename(int index, const QString& name)
{
    if (index < 0 || index >= m_names.size() || isLocked(index))
        return {};
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == m_names.at(index))
        return {};
    const QString key = PaymentMethodsRepository::methodKey(trimmed);
    // The row itself is skipped, so it may take a new spelling that has its own key.
    for (int i = 0; i < m_names.size(); ++i)
        if (i != index && PaymentMethodsRepository::methodKey(m_names.at(i)) == key)
            return {false, m_l10n.uiJaExisteOutroMetodoEsseNome()};
    m_names[index] = trimmed;
    return persist(m_l10n.paymentMethodRenamed());
}

PaymentMethodsManagerModel::Outcome PaymentMethodsManagerModel::remove(int index)
{
    if (index < 0 || index >= m_names.size() || isLocked(index))
        return {};
    m_names.removeAt(index);
    return persist(m_l10n.paymentMethodRemoved());
}

PaymentMethodsManagerModel::Outcome PaymentMethodsManagerModel::move(int from, int dropIndex)
{
    if (from < 0 || from >= m_names.size())
        return {};
    // The drop index counts the dragged row, so a move down loses one: with four rows, 0 to drop
    // index 3 ends at 2, while 3 to drop index 1 ends at 1. The check on from rules out an empty
    // list, which keeps the clamp's upper bound at 0 or more.
    int to = from < dropIndex ? dropIndex - 1 : dropIndex;
    to = std::clamp(to, 0, int(m_names.size()) - 1);
    m_names.move(from, to);
    return persist(m_l10n.uiOrdemAtualizada());
}

} // namespace mesavo
