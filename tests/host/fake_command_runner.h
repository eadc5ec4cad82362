/*
 * Plays the system for code that runs commands and reads files. A test scripts command answers,
 * file contents and file stamps, hands the object over, then looks at the recorded calls. run()
 * flattens a call into one line of text, which is both the key for its answer and what lines() and
 * linesOf() give back. One mutex guards lookups and the call log, because a service may call in
 * from a worker thread. The setters do not take it, so script the runner while no other thread is
 * using it.
 */
#pragma once

#include "firewall/command_runner.h"

#include <QHash>
#include <QMutex>
#include <vector>

namespace mesavo::test {

// A recorded stand-in for the system: answers each command line from a script and keeps every call.
// A command without a scripted answer is a program that is not installed.
class FakeCommandRunner : public host::firewall::CommandRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        int timeoutMs;
        // Arguments are not quoted, so one argument holding a space reads the same as two. Compare
        // the arguments list itself where the split matters.
        QString line() const { return (QStringList{program} + arguments).join(u' '); }
    };

    static host::firewall::CommandResult exited(int code, QByteArray output = {})
    {
        host::firewall::CommandResult result;
        result.started = true;
        result.exitCode = code;
        result.output = std::move(output);
        return result;
    }
    static host::firewall::CommandResult timedOut()
    {
        host::firewall::CommandResult result;
        result.started = true;
        result.timedOut = true;
        return result;
    }

    // line: the program and its arguments joined by single spaces.
    void on(const QString& line, host::firewall::CommandResult result) { m_answers.insert(line, std::move(result)); }
    void file(const QString& path, QByteArray contents) { m_files.insert(path, std::move(contents)); }
    // A file whose stamp shows even when its contents cannot be read.
    void stamp(const QString& path, QString stamp) { m_stamps.insert(path, std::move(stamp)); }
    void setPrivileged(bool privileged) { m_privileged = privileged; }

    host::firewall::CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) override
    {
        QMutexLocker lock(&m_mutex);
        // Logged before the lookup, so a call without an answer is recorded too. The lock spans
        // both steps, which keeps back() on this call.
        m_calls.push_back({program, arguments, timeoutMs});
        return m_answers.value(m_calls.back().line());
    }
    std::optional<QByteArray> readFile(const QString& path) override
    {
        QMutexLocker lock(&m_mutex);
        if (!m_files.contains(path))
            return std::nullopt;
        return m_files.value(path);
    }
    // Stamps and contents are separate maps: file() alone gives no stamp, and stamp() alone leaves
    // readFile() empty.
    std::optional<QString> fileStamp(const QString& path) override
    {
        QMutexLocker lock(&m_mutex);
        if (!m_stamps.contains(path))
            return std::nullopt;
        return m_stamps.value(path);
    }
    bool isPrivileged() override { return m_privileged; }

    std::vector<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Must not lock m_mutex itself: calls() locks it to take a copy, and a QMutex is not
    // recursive.
    QStringList lines() const
    {
        QStringList lines;
        for (const Call& call : calls())
            lines << call.line();
        return lines;
    }
    QStringList linesOf(const QString& program) const
    {
        QStringList lines;
        for (const Call& call : calls()) {
            if (call.program == program)
                lines << call.line();
        }
        return lines;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, host::firewall::CommandResult> m_answers;
    QHash<QString, QByteArray> m_files;
    QHash<QString, QString> m_stamps;
    std::vector<Call> m_calls;
    bool m_privileged = false;
};

} // namespace mesavo::test
