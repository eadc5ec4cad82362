/*
 * Lets a test run order receivers against the fake server and read back what each one asked of the
 * application. OnlineReceiverDouble holds both the answers to give and the calls received, and
 * onlineCallbacksFor binds it by reference, so a test changes an answer by setting a field while
 * the receiver runs. A Device owns its receiver but only points to its menu service, so the
 * receiver has to go before that service is disposed. Tests get a Device from device or
 * receivingDevice and then drive it with syncNow.
 */
#pragma once

// Receivers of online orders over the loopback fake: each device has its own protected store and data
// folder, so two of them are two devices of one store. The callbacks into the application are recorded.

#include "core/online/online_service_fixture.h"

#include "online/online_orders_service.h"
#include "state/state_error.h"

#include <QDir>
#include <QFile>

#include <chrono>

namespace mesavo::test {

struct OnlineReceiverDouble {
    using Json = nlohmann::ordered_json;
    bool canAccept = true;
    QSet<QString> closed;
    // Counts the requests for the whole set, while closedLocallyAsked keeps each id asked one by
    // one, including those answered with false.
    int closedAsked = 0;
    QSet<QString> closedInTheStore; // closed long ago: memory does not tell them
    QStringList closedLocallyAsked;
    QStringList announced;
    QStringList ended;
    QStringList printed;
    QList<OnlineOrderSnapshot> imported;
    // A text here makes every import fail with it, as the state's rules refuse.
    QString importRefusal;
    // How many of the next announcements fail: with 2, the first two throw and the third is
    // recorded.
    int announceFailures = 0;
};

// The lambdas keep a reference to d, so the double must outlive the receiver that holds these
// callbacks.
inline online::OnlineOrdersCallbacks onlineCallbacksFor(OnlineReceiverDouble& d)
{
    using Json = nlohmann::ordered_json;
    online::OnlineOrdersCallbacks callbacks;
    callbacks.canAccept = [&d] { return d.canAccept; };
    callbacks.closedOrderIds = [&d] {
        ++d.closedAsked;
        return d.closed;
    };
    callbacks.closedLocally = [&d](const QString& id) {
        d.closedLocallyAsked << id;
        return d.closed.contains(id) || d.closedInTheStore.contains(id);
    };
    callbacks.printOrder = [&d](Json record) -> QCoro::Task<> {
        d.printed << QString::fromStdString(record.value("id", ""));
        co_return;
    };
    callbacks.importOrder = [&d](OnlineOrderSnapshot snapshot) -> QCoro::Task<> {
        // The refusal is thrown before the snapshot is stored, so imported lists only orders that
        // were taken.
        if (!d.importRefusal.isEmpty())
            throw StateError(d.importRefusal);
        d.imported << snapshot;
        co_return;
    };
    callbacks.announceOrder = [&d](Json record) -> QCoro::Task<> {
        if (d.announceFailures > 0) {
            --d.announceFailures;
            throw std::runtime_error("the alert service failed");
        }
        d.announced << QString::fromStdString(record.value("id", ""));
        co_return;
    };
    callbacks.endAlert = [&d](QString id) -> QCoro::Task<> {
        d.ended << id;
        co_return;
    };
    return callbacks;
}

// Passing false for delivery changes only the modality; the address and the fee of 500 cents stay
// in the record.
inline nlohmann::ordered_json onlineOrderRecord(const QString& id, const QString& status = QStringLiteral("awaiting_confirmation"),
                                                bool delivery = true)
{
    using Json = nlohmann::ordered_json;
    return Json{{"id", id.toStdString()},
                {"version", 1},
                {"status", status.toStdString()},
                {"modality", delivery ? "delivery" : "pickup"},
                {"customer", {{"name", "Ana Souza"}, {"phone", "11 98888-7777"}, {"address", "Rua das Flores, 10"}}},
                {"deliveryFeeCents", 500},
                {"totalCents", 3500},
                {"paymentMethod", "pix"},
                {"createdAt", "2026-12-16T08:00:00Z"},
                {"items",
                 Json::array({Json{{"productId", "p1"},
                                   {"name", "Pizza Margherita"},
                                   {"quantity", 1},
                                   {"unitPriceCents", 3000},
                                   {"note", "sem cebola"},
                                   {"additions", Json::array({Json{{"productId", "a1"}, {"name", "Borda"}, {"quantity", 2}, {"unitPriceCents", 250}}})}}})}};
}

class OnlineOrdersFixture : public OnlineServiceFixture {
protected:
    // Members are destroyed in reverse order, so receiver goes before calls, which its callbacks
    // refer to, and before secrets.
    struct Device {
        std::unique_ptr<cloud::MemorySecretStore> secrets = std::make_unique<cloud::MemorySecretStore>();
        QString folder;
        online::OnlineMenuService* menu = nullptr;
        OnlineReceiverDouble calls;
        std::unique_ptr<online::OnlineOrdersService> receiver;
    };

    online::OnlineServiceConfig receiverConfig(const QString& folder) const
    {
        online::OnlineServiceConfig c = onlineConfig();
        c.dataFolder = folder;
        // Tests tick by hand; the reconnect stays quick.
        c.receiverTick = std::chrono::hours(1);
        c.receiverReconnectDelay = reconnectDelay;
        return c;
    }

    // A linked device; its receiver is made but not started.
    Device& device(const QString& name = QStringLiteral("one"))
    {
        // Signs in only when nobody is signed in, so a second device shares the owner and a user
        // set by the test is kept.
        if (!account.user)
            account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
        auto made = std::make_unique<Device>();
        made->folder = data.filePath(name);
        QDir().mkpath(made->folder);
        made->menu = &makeService(made->secrets.get(), receiverConfig(made->folder));
        waitOrThrow(made->menu->initialize());
        rememberTokens(*made->secrets);
        devices.push_back(std::move(made));
        Device& d = *devices.back();
        remake(d);
        return d;
    }

    // The new receiver is built before the assignment destroys an old one; restart resets the old
    // one first so that the two never overlap.
    void remake(Device& d) { d.receiver = std::make_unique<online::OnlineOrdersService>(*d.menu, onlineCallbacksFor(d.calls)); }

    // Another client over the same record and folder, as after a restart.
    void restart(Device& d)
    {
        // The old receiver works on the old menu service, so it is dropped before that service is
        // disposed and replaced. The recorded calls stay and keep growing across the restart.
        d.receiver.reset();
        d.menu->dispose();
        d.menu = &makeService(d.secrets.get(), receiverConfig(d.folder));
        waitOrThrow(d.menu->initialize());
        remake(d);
    }

    static bool settle(online::OnlineOrdersService& r) { return waitForOnline([&r] { return !r.busy(); }); }

    // Lets socket messages already sent arrive and their syncs end.
    static void quiet(online::OnlineOrdersService& r, int ms = 150)
    {
        // The condition never holds, so this runs the full ms instead of ending early.
        waitForOnline([] { return false; }, ms);
        settle(r);
    }


    // One sync of ours after any that a socket message started.
    static void syncNow(online::OnlineOrdersService& r)
    {
        settle(r);
        waitOrThrow(r.sync());
        settle(r);
    }

    // A started receiver that is the store's receiver.
    Device& receivingDevice(bool autoAccept = false, const QString& name = QStringLiteral("one"))
    {
        Device& d = device(name);
        waitOrThrow(d.receiver->initialize());
        settle(*d.receiver);
        waitOrThrow(d.receiver->configure(true, std::nullopt, autoAccept));
        syncNow(*d.receiver);
        return d;
    }

    static QByteArray readFile(const QString& path)
    {
        // A missing file and an empty one both read as empty bytes.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // Opening with WriteOnly truncates, so the bytes replace what the file held.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void TearDown() override
    {
        // Receivers go first, while the menu services they refer to still exist.
        for (auto& d : devices)
            d->receiver.reset();
        devices.clear();
        OnlineServiceFixture::TearDown();
    }

    // Copied into the config when a device is made or restarted; a later change does not reach a
    // running receiver.
    std::chrono::milliseconds reconnectDelay{60};
    // Held by pointer, so a Device& given to a test stays valid when the vector grows.
    std::vector<std::unique_ptr<Device>> devices;
};

} // namespace mesavo::test
