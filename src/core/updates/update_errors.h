#pragma once

// The kinds of updater failure. The kind decides the handling (the download's telemetry category, what the
// dialog shows); the text is the one the user-facing layers may log, never show.

#include <QString>
#include <stdexcept>

namespace mesavo::updates {

class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// An address, a redirect, a manifest or a digest that breaks the rules.
class UpdateFormatError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

// An operation asked for at the wrong time (a second download while one runs, a refused hand-off).
class UpdateStateError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

// The server answered, but not with what was asked for.
class UpdateHttpError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

// A folder or file could not be made, written, renamed or deleted.
class UpdateFileSystemError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

class UpdateTimeoutError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

// No answer at all: refused, unresolved, TLS, cut off.
class UpdateNetworkError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

// The user cancelled the download; callers tell it from a failure by its type.
class UpdateCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "update cancelled"; }
};

} // namespace mesavo::updates
