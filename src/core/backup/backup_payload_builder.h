#pragma once

#include "models/json_read.h"

#include <qcoro/qcorotask.h>

namespace mesavo {
class AppState;
class PreferenceStore;
}

namespace mesavo::backup {

class BackupLog;

// How categories are written: the package keeps their pizza configuration; the cloud copy once left it out.
enum class CategoryForm { full, plain };

// The backup payload: every business record of the store as one JSON object, keys in the writer's order.
// Changes nothing, except that a store without an id gets one (and stores it).
class BackupPayloadBuilder {
public:
    BackupPayloadBuilder(PreferenceStore& store, BackupLog& log) : m_store(store), m_log(log) {}
    // Preference store and identity failures, and a stored fee configuration that is not JSON, reach the caller.
    QCoro::Task<Json> build(AppState& state, CategoryForm form = CategoryForm::full);

private:
    PreferenceStore& m_store;
    BackupLog& m_log;
};

} // namespace mesavo::backup
