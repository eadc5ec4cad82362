#pragma once

#include "models/json_read.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace mesavo {
class AppState;
class PreferenceStore;
}

namespace mesavo::backup {

class BackupLog;

// How categories are written: the package keeps their pizza configuration; the cloud copy once left it out.
enum class CategoryForm { full, plain };

// The backup payload: every business record of the store as one JSON object, keys in the writer's order.
// Changes nothing, except that a store without an id gets one (and stores it).
class BackupPayloadBuilder {
public:
    // Where the payload goes, member by member; an array member may come element by element.
    class Writer {
    public:
        virtual ~Writer() = default;
        virtual void member(const char* key, Json value) = 0;
        virtual void beginArray(const char* key) = 0;
        virtual void element(Json value) = 0;
        virtual void endArray() = 0;
    };

    // The payload's compact text, written as it is built: the whole payload as one document takes many times
    // its text in memory. `kept` holds the members the package's manifest reads ("createdAt", "catalog",
    // "storeInfo", "menuCoverPath").
    struct Text {
        QByteArray text;
        Json kept = Json::object();
    };

    BackupPayloadBuilder(PreferenceStore& store, BackupLog& log) : m_store(store), m_log(log) {}
    // Preference store and identity failures, and a stored fee configuration that is not JSON, reach the caller.
    QCoro::Task<Json> build(AppState& state, CategoryForm form = CategoryForm::full);
    // The same payload as text, byte for byte the compact form of what build() gives.
    QCoro::Task<Text> buildText(AppState& state, CategoryForm form = CategoryForm::full);
    // The same text handed to `sink` in pieces as it is written, for a package that deflates it as it goes;
    // answers the kept members.
    QCoro::Task<Json> streamText(AppState& state, CategoryForm form, std::function<void(const QByteArray&)> sink);

private:
    QCoro::Task<void> write(AppState& state, CategoryForm form, Writer& out);

    PreferenceStore& m_store;
    BackupLog& m_log;
};

} // namespace mesavo::backup
