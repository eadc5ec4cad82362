/*
 * Forwards the registrar from a function with C linkage to the notification plug-in's class.
 */
#include "toast_plugin/toastbridge_plugin.h"

#include "toast_plugin/windows_notification_plugin.h"

extern "C" void WindowsNotificationPluginCApiRegisterWithRegistrar(mesavo::engine::PluginRegistrar* registrar)
{
    mesavo::toast::WindowsNotificationPlugin::registerWithRegistrar(registrar);
}
