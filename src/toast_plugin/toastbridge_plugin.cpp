#include "toast_plugin/toastbridge_plugin.h"

namespace mesavo::toast {

void registerToastBridgePlugin() {}

} // namespace mesavo::toast
