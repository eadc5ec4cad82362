/*
 * Keeps the device record as one text in the secret store under a fixed key, and makes the random
 * id and token of a new record. The JSON is neither read nor checked here.
 */
#include "online/online_device_record_store.h"

#include "online/company_account_port.h"

#include <QRandomGenerator>
#include <QUuid>

#include <array>
#include <stdexcept>

namespace mesavo::online {

cloud::SecretKey OnlineDeviceRecordStore::key()
{
    return cloud::SecretKey{QStringLiteral("mesavo_online_device_v1"), QStringLiteral("mesavo_online_device_v1")};
}

QCoro::Task<std::optional<QString>> OnlineDeviceRecordStore::read()
{
    auto task = m_secrets.read(key());
    co_return co_await std::move(task);
}

QCoro::Task<void> OnlineDeviceRecordStore::write(QString json)
{
    auto task = m_secrets.write(key(), std::move(json));
    co_await std::move(task);
}

QCoro::Task<void> OnlineDeviceRecordStore::remove()
{
    auto task = m_secrets.remove(key());
    co_await std::move(task);
}

QString newOnlineDeviceId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString newOnlineDeviceToken()
{
    std::array<quint32, 8> words{};
    // Eight 32-bit words from the system generator fill the 32 bytes that are written out as hex
    // below.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), 32).toHex());
}

QCoro::Task<QString> NullCompanyAccountPort::idToken(bool)
{
    throw std::runtime_error("no company account");
    // Never reached, but it makes the function a coroutine, so the exception arises when the task
    // is awaited.
    co_return QString();
}

} // namespace mesavo::online
