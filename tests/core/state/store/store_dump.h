/*
 * Flattens a preference store into one string, so that a test can compare two states of a store
 * with a single equality check.
 */
#pragma once

#include "state/store/preference_store.h"

#include <QString>
#include <QStringList>

namespace mesavo::test {

// Every key of the store with its value, in key order, as comparable text.
inline QString storeText(const PreferenceStore& store)
{
    QString out;
    QStringList keys = store.keys();
    // Sorting makes the text independent of the order in which the store lists its keys.
    keys.sort();
    for (const auto& key : keys) {
        out += key + QLatin1Char('=');
        // Each value is read with the getter of its stored type; a key without a known type is
        // read as text. A list of a and b becomes "a|b".
        switch (store.typeOf(key).value_or(PreferenceType::text)) {
        case PreferenceType::textList:
            out += store.getStringList(key).value_or(QStringList()).join(QLatin1Char('|'));
            break;
        case PreferenceType::integer:
            out += QString::number(store.getInt(key).value_or(0));
            break;
        case PreferenceType::real:
            out += QString::number(store.getDouble(key).value_or(0));
            break;
        case PreferenceType::boolean:
            out += store.getBool(key).value_or(false) ? QStringLiteral("true") : QStringLiteral("false");
            break;
        default:
            out += store.getString(key).value_or(QString());
        }
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace mesavo::test
