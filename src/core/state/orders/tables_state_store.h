#pragma once

#include "models/legacy_records.h"
#include "state/app_state_persistence_service.h"

#include <QList>

namespace mesavo {

// The tables and table orders of the first storage format.
struct TablesStateStore {
    QList<DiningTable> tables;
    LegacyOrdersByTable orders; // table id → order
};

} // namespace mesavo
