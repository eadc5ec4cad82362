#pragma once

#include "notifications/desktop_order_alert_service.h"

#include <QPointer>
#include <QTemporaryFile>
#include <memory>

class QSoundEffect;

namespace mesavo::ui {

// Plays the chime through the system's default audio output. Fails (and the alert service logs it) when
// there is no output device or the sound cannot be loaded.
class QtAlertSoundPlayer final : public notifications::AlertSoundPlayer {
public:
    QtAlertSoundPlayer();
    ~QtAlertSoundPlayer() override;

    QCoro::Task<> play(QByteArray bytes) override;
    QCoro::Task<> stop() override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_loaded;
};

} // namespace mesavo::ui
