#include "log_viewer_form.h"

#include "ui_log_viewer_form.h"

#include <platform/core/exceptions.h>
#include <foundation/services/message_service.h>

#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TLogViewerForm::TLogViewerForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TLogViewerForm>())
{
    ui->setupUi(this);
    // A line indented with a tab (the folder a refused file went to, under its error) reads as
    // indented, not as a run of blanks.
    ui->reLog->setTabStopDistance(4 * ui->reLog->fontMetrics().horizontalAdvance(u' '));
    // The close button hides the window; QDialog's close does the same, so the text is kept.
    connect(ui->btnClose, &QPushButton::clicked, this, &TLogViewerForm::reject);
}

TLogViewerForm::~TLogViewerForm() = default;

// The colour of a line by its kind, which long operations mark at its beginning.
static QTextCharFormat logViewerLineFormat(const QString &text)
{
    QTextCharFormat format;
    const auto startsWith = [&text](const QString &mark) {
        return text.startsWith(mark, Qt::CaseInsensitive);
    };
    if (startsWith(u"[ошибка]"_s) || startsWith(u"[error]"_s)) {
        format.setFontWeight(QFont::Bold);
        format.setForeground(QColor(Qt::red));
    } else if (startsWith(u"[предупреждение]"_s) || startsWith(u"[warning]"_s)) {
        format.setFontWeight(QFont::Bold);
        format.setForeground(QColor(Qt::blue));
    }
    return format;
}

void TLogViewerForm::AddLine(const QString &text, bool closeEnabled)
{
    SetCloseEnabled(closeEnabled);
    // The program's texts break lines with CR, which the text widget does not take for one.
    appendLine(MessageDisplayText(text), true);
    if (isHidden())
        show();
    // The operation writing here runs on this thread: the window paints its new line at once,
    // without running the event loop (which would let other work start in the middle).
    repaint();
}

void TLogViewerForm::Clear()
{
    ui->reLog->clear();
    m_hasLines = false;
}

void TLogViewerForm::SetCloseEnabled(bool enabled)
{
    ui->btnClose->setEnabled(enabled);
}

// An empty text and one holding a single empty line look alike: the flag tells them apart.
int TLogViewerForm::Count() const
{
    return m_hasLines ? ui->reLog->document()->blockCount() : 0;
}

void TLogViewerForm::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EArgumentError(
            u"Строка %1 протокола действий вне диапазона 0..%2"_s.arg(index).arg(Count() - 1));
}

QString TLogViewerForm::Get(int index) const
{
    checkIndex(index);
    return ui->reLog->document()->findBlockByNumber(index).text();
}

void TLogViewerForm::Put(int index, const QString &line)
{
    checkIndex(index);
    QTextCursor cursor(ui->reLog->document()->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line, QTextCharFormat());
    widenForLines();
}

void TLogViewerForm::Add(const QString &line)
{
    appendLine(line, false);
}

void TLogViewerForm::appendLine(const QString &text, bool colouredByKind)
{
    QTextDocument *document = ui->reLog->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (Count() > 0)
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(text, colouredByKind ? logViewerLineFormat(text) : QTextCharFormat());
    m_hasLines = true;
    widenForLines();
    ui->reLog->moveCursor(QTextCursor::End);
    // Following the last line must not scroll the start of the lines out of sight.
    ui->reLog->horizontalScrollBar()->setValue(0);
}

// Lines are long (paths, package names, the texts of refusals) and unwrapped: the window
// grows to show the widest whole, as far as the screen allows, and never shrinks by itself.
void TLogViewerForm::widenForLines()
{
    QTextEdit &log = *ui->reLog;
    QTextDocument &document = *log.document();
    document.size(); // lays the lines out
    qreal widest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (const QTextLayout *layout = block.layout()) {
            for (int i = 0; i < layout->lineCount(); ++i)
                widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
        }
    }
    // The text between the document's margins, the edit's frame and its vertical scroll bar,
    // the window's margins, and the cursor's pixel at a line's end.
    const QMargins margins = layout()->contentsMargins();
    const int needed = qCeil(widest + 2 * document.documentMargin()) + 2 * log.frameWidth() +
                       log.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &log) +
                       margins.left() + margins.right() + 1;
    if (needed <= width())
        return;
    const QScreen *screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int wanted = available.isValid() ? std::min(needed, available.width()) : needed;
    if (wanted <= width())
        return;
    resize(wanted, height());
    // A shown window that now reaches past the screen's edge moves back inside it.
    if (isVisible() && available.isValid() && frameGeometry().right() > available.right())
        move(std::max(available.left(), x() - (frameGeometry().right() - available.right())), y());
}

} // namespace tarn
