#pragma once

#include "printing/bluetooth_printer_client.h"
#include "printing/print_facade.h"
#include "printing/printer_platform.h"

#include <QByteArray>
#include <QSet>
#include <mutex>
#include <stdexcept>

namespace mesavo::test {

// Printers that keep what they are sent. Called from worker threads, as the real ones are.
class FakePrinterPlatform : public PrinterPlatform {
public:
    struct Sent {
        QString printerId;
        QString jobName;
        QByteArray pdf;
    };

    explicit FakePrinterPlatform(QList<SystemPrinter> printers = {{"front", "Front", {}, {}, {}, true, true}})
        : m_printers(std::move(printers))
    {
    }

    QList<SystemPrinter> printers() override
    {
        std::lock_guard lock(m_mutex);
        if (m_listFails)
            throw std::runtime_error("print system down");
        return m_printers;
    }

    PrintSubmission submitPdf(const QString& printerId, const QString& jobName, const QByteArray& pdf) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.append({printerId, jobName, pdf});
        if (m_refusing.contains(printerId))
            return {false, 0, "not accepting jobs"};
        return {true, int(m_sent.size()), {}};
    }

    void refuse(const QString& printerId)
    {
        std::lock_guard lock(m_mutex);
        m_refusing.insert(printerId);
    }
    void failListing()
    {
        std::lock_guard lock(m_mutex);
        m_listFails = true;
    }
    void setPrinters(QList<SystemPrinter> printers)
    {
        std::lock_guard lock(m_mutex);
        m_printers = std::move(printers);
    }
    QList<Sent> sent()
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    QStringList sentTo()
    {
        QStringList ids;
        for (const Sent& s : sent())
            ids << s.printerId;
        return ids;
    }

private:
    std::mutex m_mutex;
    QList<SystemPrinter> m_printers;
    QList<Sent> m_sent;
    QSet<QString> m_refusing;
    bool m_listFails = false;
};

// A Bluetooth client with paired devices, recording whom it was asked to connect to.
class FakeBluetoothClient : public BluetoothPrinterClient {
public:
    QList<BluetoothDevice> devices;
    QList<BluetoothDevice> connectAttempts;
    bool connected = false;

    bool isConnected() override { return connected; }
    QList<BluetoothDevice> bondedDevices() override { return devices; }
    void connectTo(const BluetoothDevice& device) override
    {
        connectAttempts.append(device);
        connected = true;
    }
    void disconnect() override { connected = false; }
};

class RecordingSentSink : public ProductionSentSink {
public:
    QString orderId;
    QList<GenericOrderItem> items;
    int calls = 0;
    void markProductionItemsSent(const QString& id, const QList<GenericOrderItem>& sent) override
    {
        orderId = id;
        items = sent;
        ++calls;
    }
};

} // namespace mesavo::test
