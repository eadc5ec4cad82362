#pragma once

#include "reports/export/report_exports.h"

#include <functional>
#include <memory>

namespace mesavo::ui {

struct DesktopScope;

// A new export service for each export, as the report screens ask for one.
using ReportExportsFactory = std::function<std::unique_ptr<reports::ReportExports>()>;

// Bound to the scope's share hand-off and preference store, which outlive every screen.
ReportExportsFactory reportExportsFactory(const DesktopScope& scope);

} // namespace mesavo::ui
