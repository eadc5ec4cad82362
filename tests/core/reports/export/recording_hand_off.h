/*
 * Test double for sharing that touches no disk, clipboard or chat: flags set beforehand pick the
 * save's outcome.
 */
#pragma once

#include "share/share_hand_off.h"

namespace mesavo::test {

// Keeps what an export handed over; can answer "dismissed" or fail instead.
class RecordingHandOff final : public ShareHandOff {
public:
    QList<ShareSaveRequest> saved;
    bool dismiss = false;
    bool fail = false;
    QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest request) override
    {
        // Thrown inside a coroutine, so it reaches the caller on awaiting the task; nothing is
        // recorded.
        if (fail)
            throw ShareError("disco cheio");
        // A dismissed request is recorded too, answered with saved false.
        saved.append(request);
        ShareSaveResult result;
        result.saved = !dismiss;
        co_return result;
    }
    bool openFile(const QString&) override { return true; }
    void copyText(const QString&) override {}
    ChatLinkResult openChatLink(const QString&) override { return ChatLinkResult::opened; }
};

} // namespace mesavo::test
