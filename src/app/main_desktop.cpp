#include "engine/app_entry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int mesavo_app_main(QWidget* content, int argc,
                                                                        const char* const* argv)
{
    auto* layout = new QVBoxLayout(content);
    auto* label = new QLabel(QStringLiteral("Mesavo Desktop"), content);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return 0;
}
