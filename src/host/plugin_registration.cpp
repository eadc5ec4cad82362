/*
 * Holds one ordered table that pairs plug-in names with the functions that register them, and
 * walks it to attach the plug-ins to an engine. Fourteen of the fifteen rows use the same
 * template, which makes a channel that answers not implemented; the notification row calls the
 * function the toast plug-in exports. The list of names is read from the same table as the
 * registration, so the two cannot drift apart.
 */
#include "plugin_registration.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "toast_plugin/toastbridge_plugin.h"

namespace mesavo::host {

namespace {

// The native side of a plug-in whose facility the application reaches through Qt directly (sound, file
// dialogs, the keychain, printing, screens, the tray, …). It keeps its channel and answers every call as
// not implemented, so no caller is ever told of a success that did not happen.
class FacilityPlugin : public engine::Plugin {
public:
    FacilityPlugin(engine::Messenger* messenger, const char* channel) : m_channel(messenger, QString::fromLatin1(channel))
    {
        m_channel.setMethodCallHandler([](const engine::MethodCall&, engine::MethodResult result) { result.notImplemented(); });
    }
    ~FacilityPlugin() override { m_channel.setMethodCallHandler({}); }

private:
    engine::MethodChannel m_channel;
};

// The channel name is a template argument, so each instantiation is a plain function whose address
// fits the pointer in PluginRegistration. A lambda capturing the name would not convert to it.
template <const char* Channel>
void registerFacilityPlugin(engine::PluginRegistrar* registrar)
{
    registrar->addPlugin(std::make_unique<FacilityPlugin>(registrar->messenger(), Channel));
}

// Named arrays are needed because a string literal cannot itself be a template argument.
constexpr char kAudioPlayback[] = "mesavo/audio_playback";
constexpr char kCloudDocuments[] = "mesavo/cloud_document_database";
constexpr char kFileSelector[] = "mesavo/file_selector";
constexpr char kCloudAuthentication[] = "mesavo/cloud_authentication";
constexpr char kCloudCore[] = "mesavo/cloud_core";
constexpr char kSecureStorage[] = "mesavo/secure_storage";
constexpr char kTimeZone[] = "mesavo/time_zone";
constexpr char kPermissions[] = "mesavo/permissions";
constexpr char kPdfPrinting[] = "mesavo/pdf_printing";
constexpr char kScreenInfo[] = "mesavo/screen_info";
constexpr char kShare[] = "mesavo/share";
constexpr char kTrayIcon[] = "mesavo/tray_icon";
constexpr char kUrlLauncher[] = "mesavo/url_launcher";
constexpr char kWindowManager[] = "mesavo/window_manager";

} // namespace

const std::array<PluginRegistration, 15>& pluginRegistrations()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // size is part of the type: with too many rows it does not compile, while too few would leave
    // null pointers that registerPlugins would call.
    static const std::array<PluginRegistration, 15> table{{
        {"AudioPlaybackPlugin", &registerFacilityPlugin<kAudioPlayback>},
        {"CloudDocumentDatabasePlugin", &registerFacilityPlugin<kCloudDocuments>},
        {"FileSelectorPlugin", &registerFacilityPlugin<kFileSelector>},
        {"CloudAuthenticationPlugin", &registerFacilityPlugin<kCloudAuthentication>},
        {"CloudCorePlugin", &registerFacilityPlugin<kCloudCore>},
        {"WindowsNotificationPluginCApi", &WindowsNotificationPluginCApiRegisterWithRegistrar},
        {"SecureStoragePlugin", &registerFacilityPlugin<kSecureStorage>},
        {"TimeZonePlugin", &registerFacilityPlugin<kTimeZone>},
        {"PermissionsPlugin", &registerFacilityPlugin<kPermissions>},
        {"PdfPrintingPlugin", &registerFacilityPlugin<kPdfPrinting>},
        {"ScreenInfoPlugin", &registerFacilityPlugin<kScreenInfo>},
        {"SharePlugin", &registerFacilityPlugin<kShare>},
        {"TrayIconPlugin", &registerFacilityPlugin<kTrayIcon>},
        {"UrlLauncherPlugin", &registerFacilityPlugin<kUrlLauncher>},
        {"WindowManagerPlugin", &registerFacilityPlugin<kWindowManager>},
    }};
    return table;
}

QStringList pluginRegistrationNames()
{
    QStringList names;
    for (const PluginRegistration& registration : pluginRegistrations())
        names << QString::fromLatin1(registration.name);
    return names;
}

void registerPlugins(engine::Engine& engine)
{
    // The registrar is requested under the row's name just before that row's function runs.
    for (const PluginRegistration& registration : pluginRegistrations())
        registration.registerWithRegistrar(engine.registrarForPlugin(QString::fromLatin1(registration.name)));
}

} // namespace mesavo::host
