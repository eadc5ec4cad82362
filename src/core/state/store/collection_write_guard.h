#pragma once

#include "state/store/preference_store.h"

#include <QString>
#include <optional>

namespace mesavo {

// A save over a stored collection was refused because the main load failed: the empty state in memory must
// never overwrite what is stored.
class CollectionWriteRefused : public PreferenceError {
public:
    using PreferenceError::PreferenceError;
};

// Per store: set when the main load fails, lifted by a restore or a reset (they replace everything).
struct CollectionWriteGuard {
    std::optional<QString> loadFailure;

    void refuse(const QString& failure) { loadFailure = failure; }
    void lift() { loadFailure.reset(); }
    bool refused() const { return loadFailure.has_value(); }
    void check(const QString& key) const
    {
        if (loadFailure)
            throw CollectionWriteRefused(QString("preference store: save of " + key + " refused, the start-up load failed: " +
                                          *loadFailure).toStdString());
    }
};

inline CollectionWriteGuard& collectionWriteGuard(PreferenceStore& store)
{
    return *store.sharedState<CollectionWriteGuard>();
}

} // namespace mesavo
