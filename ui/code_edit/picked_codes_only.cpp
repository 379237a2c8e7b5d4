#include "picked_codes_only.h"

#include "code_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace tarn {

namespace {

// Watches one code edit: whatever would put a text of the user's own into it is eaten.
class TPickedCodesOnly final : public QObject
{
public:
    explicit TPickedCodesOnly(TCustomCodeEdit &edit)
        : QObject(&edit)
        , m_edit(edit)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_edit)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return refusedKey(*static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease: // else the edit's fast find would look the text up again
            return typed(*static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod:
            return !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
        default:
            return false;
        }
    }

private:
    bool refusedKey(const QKeyEvent &key)
    {
        for (const QKeySequence::StandardKey edit :
             {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo})
            if (key.matches(edit))
                return true;
        if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) {
            // As the user's own edit, so a bound edit writes the empty code on leaving.
            if (!m_edit.isReadOnly() && !m_edit.text().isEmpty()) {
                m_edit.selectAll();
                m_edit.del();
            }
            return true;
        }
        return typed(key);
    }

    // Printable text without Ctrl or Alt would be typed; keys like Enter, Tab and the arrows
    // carry none or control characters and go on.
    static bool typed(const QKeyEvent &key)
    {
        const QString text = key.text();
        const bool command = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        return !command && !text.isEmpty() && text.at(0).isPrint();
    }

    TCustomCodeEdit &m_edit;
};

} // namespace

void AllowOnlyPickedCodes(TCustomCodeEdit &edit)
{
    edit.installEventFilter(new TPickedCodesOnly(edit));
    edit.setAcceptDrops(false);
    // Its menu would paste, cut and undo.
    edit.setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace tarn
