#pragma once

#include <foundation/log/log_viewer.h>

#include <QStringList>

namespace tarn::test {

// The action log window as a list of lines the test owns, without a window: install it with
// SetLogViewerWindow and read the lines. Counts the closings and waits the code asked for.
class TRecordedLogViewer final : public TLogViewerWindow, public TLogViewerLines
{
public:
    explicit TRecordedLogViewer(QStringList &lines)
        : m_lines(lines)
    {}
    void AddLine(const QString &text) override { m_lines << text; }
    void Close() override { ++Closes; }
    void Clear() override { m_lines.clear(); }
    TLogViewerLines *Lines() override { return this; }
    void WaitClosed() override { ++Waits; }
    void Free() override {}
    int Count() const override { return int(m_lines.size()); }
    QString Get(int index) const override { return m_lines.at(index); }
    void Put(int index, const QString &line) override { m_lines[index] = line; }
    void Add(const QString &line) override { m_lines << line; }

    int Closes = 0;
    int Waits = 0;

private:
    QStringList &m_lines; // the test's
};

} // namespace tarn::test
