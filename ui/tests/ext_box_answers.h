#pragma once

#include <foundation/services/message_service.h>
#include <foundation/widgets/dialogs/ext_dialog.h>
#include <ui/checks/custom_error_list.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace tarn::test {

// The lines of an error window, as the list shows them.
inline QStringList ErrorListLines(const TfrmCustomErrorList *window)
{
    using namespace Qt::Literals::StringLiterals;
    QStringList lines;
    if (const auto *list = window ? window->findChild<QListWidget *>(u"lbErrorList"_s) : nullptr) {
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
    }
    return lines;
}

// Answers the extended message boxes that come up while it lives, one answer each (IDYES: the
// OK button, "Исправить" in the syntax checker's box; IDNO: the cancel one, "Продолжить"), and
// records their texts and embedded error lines.
class TExtBoxAnswers final
{
public:
    explicit TExtBoxAnswers(QList<int> answers)
        : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answerVisible(); });
        m_timer.start(0);
    }
    Q_DISABLE_COPY_MOVE(TExtBoxAnswers)

    QStringList texts;
    QList<QStringList> lines;

private:
    void answerVisible()
    {
        using namespace Qt::Literals::StringLiterals;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<TfrmExtDialog *>(window);
            if (!box || !box->isVisible() || m_answers.isEmpty())
                continue;
            texts.append(box->findChild<QLabel *>(u"lbText"_s)->text());
            lines.append(ErrorListLines(box->findChild<TfrmCustomErrorList *>()));
            const bool yes = m_answers.takeFirst() == IDYES;
            box->findChild<QPushButton *>(yes ? u"OKBtn"_s : u"CancelBtn"_s)->click();
            return;
        }
    }

    QList<int> m_answers;
    QTimer m_timer;
};

} // namespace tarn::test
