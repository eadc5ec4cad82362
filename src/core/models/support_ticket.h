#pragma once

#include <QString>

namespace mesavo {

// A support ticket of the store, in the minimal form the operational alerts carry (they read no field). The
// support subsystem grows it.
struct SupportTicket {
    QString id;
};

} // namespace mesavo
