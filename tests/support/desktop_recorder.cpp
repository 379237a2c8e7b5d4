/*
 * Installs a hand-over that notes each file and runs the callback, and puts the previous one back
 * at destruction.
 */
#include "desktop_recorder.h"

namespace tarn::test {

DesktopRecorder::DesktopRecorder(TOnOpen onOpen)
    : m_onOpen(std::move(onOpen))
    , m_previous(SetDesktopHandOver([this](const QString &fileName) { return open(fileName); }))
{}

DesktopRecorder::~DesktopRecorder()
{
    SetDesktopHandOver(std::move(m_previous));
}

bool DesktopRecorder::open(const QString &fileName)
{
    if (!m_taking)
        return false;
    // Noted before the callback, which thus already finds it in opened().
    m_opened << fileName;
    if (m_onOpen)
        m_onOpen(fileName);
    return true;
}

} // namespace tarn::test
