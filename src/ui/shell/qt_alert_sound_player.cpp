/*
 * Plays a sound given as bytes through QSoundEffect, which loads from a URL and not from memory.
 * The bytes go to a temporary file, and file and effect are kept so that the same sound plays
 * again without another load.
 */
#include "shell/qt_alert_sound_player.h"

#include "state/signal_wait.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace mesavo::ui {

QtAlertSoundPlayer::QtAlertSoundPlayer() = default;

QtAlertSoundPlayer::~QtAlertSoundPlayer()
{
    if (m_effect)
        m_effect->stop();
}

QCoro::Task<> QtAlertSoundPlayer::play(QByteArray bytes)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        throw std::runtime_error("nenhuma saída de áudio");
    if (!m_effect || bytes != m_loaded) {
        // The sound effect reads a file; the chime is written once to a private temporary one.
        m_file = std::make_unique<QTemporaryFile>(QStringLiteral("mesavo-chime-XXXXXX.wav"));
        // The flush matters because the effect opens the file by name and would miss bytes still
        // in this object's write buffer.
        if (!m_file->open() || m_file->write(bytes) != bytes.size() || !m_file->flush())
            throw std::runtime_error("não foi possível preparar o toque");
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(m_file->fileName()));
        m_loaded = bytes;
    }
    QSoundEffect* effect = m_effect.get();
    // Loading may take more than one status change, such as Null, Loading, Ready, so the status is
    // read again after each signal. The 3000 ms limit applies to each wait, not to the whole load.
    while (effect->status() == QSoundEffect::Loading || effect->status() == QSoundEffect::Null) {
        // Nothing: the limit passed, or the effect went with this player.
        if (!co_await awaitSignal(effect, &QSoundEffect::statusChanged, {.limit = std::chrono::milliseconds(3000)}))
            throw std::runtime_error("o toque não carregou");
    }
    if (effect->status() != QSoundEffect::Ready)
        throw std::runtime_error("o toque não pôde ser carregado");
    // Returns at once: the task completes when playback is started, not when the sound has ended.
    effect->play();
}

QCoro::Task<> QtAlertSoundPlayer::stop()
{
    if (m_effect)
        m_effect->stop();
    co_return;
}

} // namespace mesavo::ui
