#include "engine/app_entry.h"
#include "engine/application_messenger.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// The application library's entry. For now it only keeps the engine's messenger for the application's
// channels and shows a placeholder; the start-up of the state and the shell replaces the placeholder.
extern "C" __attribute__((visibility("default"))) int mesavo_app_main(const MesavoAppContext* context)
{
    if (!context || context->abiVersion != MESAVO_APP_ABI_VERSION || !context->content)
        return 1;
    mesavo::engine::setApplicationMessenger(context->messenger);

    auto* layout = new QVBoxLayout(context->content);
    auto* label = new QLabel(QStringLiteral("Mesavo Desktop"), context->content);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return 0;
}
