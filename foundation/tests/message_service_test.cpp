/*
 * Drives the message functions, from plain warnings to questions, aborts and logged boxes, through
 * an exchangeable message service. Most tests install a scripted service that records texts and
 * flags and takes its answers from a queue, so no box has to be clicked; the WidgetMessages tests
 * that press buttons open real modal boxes and do it from a timer. The service, the application
 * title, the widget hooks and the program log are shared by the whole process, so tests that
 * replace one put it back or close it. Log checks close the log before they read its file.
 */
#include <foundation/services/message_service.h>

#include <foundation/log/tarn_log.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>
#include <tests/support/temp_program_dir.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A shown window with a tab widget: page 0 is current and its edit has the focus, page 1 is
// behind it with its edit inside a group box, page 2 has its tab hidden.
struct MsgTabWindow
{
    MsgTabWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        tabs = new QTabWidget(&window);
        layout->addWidget(tabs);
        front = addPage(u"Общие"_s);
        // Made without a parent: addTab hands the page to the tab widget, and the group and both
        // edits go with it.
        auto *behindPage = new QWidget;
        auto *group = new QGroupBox(u"Реквизиты"_s, behindPage);
        behind = new QLineEdit(group);
        behindDisabled = new QLineEdit(group);
        behindDisabled->setEnabled(false);
        tabs->addTab(behindPage, u"Реквизиты"_s);
        hiddenTab = addPage(u"Скрытая"_s);
        // Index 2 is the third page added, so the order of the addPage and addTab calls above
        // fixes the page numbers that the tests expect.
        tabs->setTabVisible(2, false);
        tabs->setCurrentIndex(0);
        window.show();
        window.activateWindow();
        front->setFocus();
    }

    // The new page goes to the end of the tabs and belongs to them; the edit belongs to the page,
    // so the returned pointer is only for looking.
    QLineEdit *addPage(const QString &caption)
    {
        auto *page = new QWidget;
        auto *edit = new QLineEdit(page);
        tabs->addTab(page, caption);
        return edit;
    }

    // Owns every widget that the pointers below refer to; they are valid as long as this struct
    // lives.
    QWidget window;
    QTabWidget *tabs = nullptr;
    QLineEdit *front = nullptr;
    QLineEdit *behind = nullptr;
    QLineEdit *behindDisabled = nullptr;
    QLineEdit *hiddenTab = nullptr;
};

TEST(MessageService, FocusGoesBackToTheControlSwitchingToItsTabPage)
{
    struct Case
    {
        const char *name;
        // A pointer to member, since the table is built before any window exists; each case
        // applies it to its own window with w.*c.control.
        QLineEdit *MsgTabWindow::*control;
        std::function<void(QWidget *)> show;
        int expectedPage;
        // null: anything but the control (switching pages moves Qt's focus off a hidden edit)
        QLineEdit *MsgTabWindow::*expectedFocus;
    };
    const auto warning = [](QWidget *control) { ShowWarning(u"Не заполнено поле"_s, control); };
    const auto toAll = [](QWidget *control) { ShowYesNoToAllDialog(u"Заменить?"_s, control); };
    const Case cases[] = {
        {"edit behind the current page", &MsgTabWindow::behind, warning, 1, &MsgTabWindow::behind},
        {"yes/no-to-all box", &MsgTabWindow::behind, toAll, 1, &MsgTabWindow::behind},
        {"edit on the current page", &MsgTabWindow::front, warning, 0, &MsgTabWindow::front},
        {"page whose tab is hidden", &MsgTabWindow::hiddenTab, warning, 0, &MsgTabWindow::front},
        {"disabled edit: page only", &MsgTabWindow::behindDisabled, warning, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new service and a new window for each case, so the count of shown boxes starts from
        // zero and the focus from the front edit.
        const test::ScopedScriptedMessages messages;
        MsgTabWindow w;
        // QWidget::focusWidget gives the child that last took the focus inside this window, even
        // when the window itself is not active, so the check does not depend on the desktop.
        ASSERT_EQ(w.window.focusWidget(), w.front);

        c.show(w.*c.control);

        EXPECT_EQ(messages->Shown().size(), 1);
        // A hidden tab is not switched to, so that case stays on page 0; a disabled edit still
        // brings its page 1 to the front, though it cannot take the focus.
        EXPECT_EQ(w.tabs->currentIndex(), c.expectedPage);
        if (c.expectedFocus)
            EXPECT_EQ(w.window.focusWidget(), w.*c.expectedFocus);
        else
            EXPECT_NE(w.window.focusWidget(), w.*c.control);
    }
}

// The control is any object: one that is no widget has no focus to get back, and nothing moves.
TEST(MessageService, AControlThatIsNoWidgetLeavesTheFocusWhereItWas)
{
    const test::ScopedScriptedMessages messages;
    MsgTabWindow w;
    QObject notAWidget;
    ShowWarning(u"Не заполнено поле"_s, &notAWidget);
    EXPECT_EQ(messages->Shown().size(), 1);
    EXPECT_EQ(w.tabs->currentIndex(), 0);
    EXPECT_EQ(w.window.focusWidget(), w.front);
}

TEST(MessageService, BoxesCarryTheirFlagsAndFormattedTexts)
{
    struct Case
    {
        const char *name;
        std::function<void()> show;
        unsigned flags;
    };
    // Every row ends up with the same text, whether "a.xml" is put in for %1 or written out, so
    // one expected string serves them all. MB_OK is zero, which is why the information and warning
    // rows need only their icon. MB_DEFBUTTON2 makes the second button, No, the default of
    // Confirm.
    const Case cases[] = {
        {"MsgBoxFmt", [] { MsgBoxFmt(u"Файл %1"_s, nullptr, MB_OK | MB_ICONERROR, u"a.xml"_s); },
         MB_OK | MB_ICONERROR},
        {"ShowInfoFmt", [] { ShowInfoFmt(u"Файл %1"_s, nullptr, u"a.xml"_s); }, MB_ICONINFORMATION},
        {"ShowWarningFmt", [] { ShowWarningFmt(u"Файл %1"_s, nullptr, u"a.xml"_s); },
         MB_ICONWARNING},
        {"AskYesFmt", [] { AskYesFmt(u"Файл %1"_s, nullptr, MB_YESNO, u"a.xml"_s); }, MB_YESNO},
        {"AskYes default", [] { AskYes(u"Файл a.xml"_s); }, MB_YESNO | MB_ICONQUESTION},
        {"Confirm default", [] { Confirm(u"Файл a.xml"_s); },
         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedScriptedMessages messages;
        c.show();
        EXPECT_EQ(messages->Shown(), QStringList{u"Файл a.xml"_s});
        EXPECT_EQ(messages->ShownFlags(), QList<unsigned>{c.flags});
    }
}

TEST(MessageService, OnlyYesAnswersAQuestionWithTrue)
{
    const test::ScopedScriptedMessages messages;
    // The answers are used up in queue order, one for each question: Yes, then No, then Cancel.
    // Cancel must count as a refusal too, not as a third result.
    messages->QueueAnswer(IDYES);
    messages->QueueAnswer(IDNO);
    messages->QueueAnswer(IDCANCEL);
    EXPECT_TRUE(AskYes(u"Продолжить?"_s));
    EXPECT_FALSE(Confirm(u"Продолжить?"_s));
    EXPECT_FALSE(AskYes(u"Продолжить?"_s, nullptr, MB_YESNOCANCEL | MB_ICONQUESTION));
}

TEST(MessageService, YesNoToAllBoxTakesScriptedAnswers)
{
    const test::ScopedScriptedMessages messages;
    // Only one answer is queued: the first call takes it, and the second finds the queue empty and
    // gets mrNo.
    messages->QueueAnswer(mrYesToAll);
    EXPECT_EQ(ShowYesNoToAllDialog(u"Заменить файл a.xml?"_s), mrYesToAll);
    EXPECT_EQ(ShowYesNoToAllDialog(u"Заменить файл b.xml?"_s), mrNo);
    EXPECT_EQ(messages->Shown(),
              (QStringList{u"Заменить файл a.xml?"_s, u"Заменить файл b.xml?"_s}));
    // This box has no MB_ flags of its own, so the scripted service records a marker in their
    // place, and a test can tell it from an ordinary box.
    EXPECT_EQ(messages->ShownFlags(), (QList<unsigned>{TScriptedMessageService::YesNoToAllBox,
                                                       TScriptedMessageService::YesNoToAllBox}));
}

TEST(MessageService, AbortWithoutFatalFlagThrowsExactlyTheText)
{
    const test::ScopedScriptedMessages messages;
    // The lone \r must come back untouched: the exception carries the raw text, not the form that
    // MessageDisplayText makes for showing.
    const QString text = u"Неверный вызов: пустой список\rдокументов"_s;
    // FAIL returns from the test, so the checks after the try block run only when the general
    // handler was reached. The class name is compared there as well, because that handler would
    // also accept a derived exception.
    try {
        AbortWithMessage(text, false);
        FAIL() << "no exception";
    } catch (const EAbort &) {
        FAIL() << "a silent abort hides the program error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), text);
        EXPECT_EQ(e.ClassName(), u"Exception"_s);
    }
    // Without the fatal flag the exception is the only report: no box, and no request to quit.
    EXPECT_TRUE(messages->Shown().isEmpty());
    EXPECT_EQ(messages->QuitRequests(), 0);
}

TEST(MessageService, FatalAbortWarnsAsksToQuitAndAbortsSilently)
{
    const test::ScopedScriptedMessages messages;
    // By the time EAbort gets here the box has been shown and the quit requested once, so whoever
    // catches it has nothing left to tell the user.
    EXPECT_THROW(AbortWithMessage(u"База данных повреждена"_s, true), EAbort);
    EXPECT_EQ(messages->Shown(), QStringList{u"База данных повреждена"_s});
    EXPECT_EQ(messages->ShownFlags(), QList<unsigned>{MB_OK | MB_ICONWARNING});
    EXPECT_EQ(messages->QuitRequests(), 1);
}

TEST(MessageService, WarnAndAbortFocusesTheControlThenAbortsSilently)
{
    const test::ScopedScriptedMessages messages;
    MsgTabWindow w;
    // The edit is on the page behind, so the focus can reach it only if the page is switched
    // before the exception leaves the call. Unlike a fatal abort, this one leaves the program
    // running.
    EXPECT_THROW(WarnAndAbort(u"Не указан счёт"_s, w.behind), EAbort);
    EXPECT_EQ(messages->Shown(), QStringList{u"Не указан счёт"_s});
    EXPECT_EQ(messages->ShownFlags(), QList<unsigned>{MB_ICONWARNING});
    EXPECT_EQ(w.window.focusWidget(), w.behind);
    EXPECT_EQ(messages->QuitRequests(), 0);
}

TEST(MessageService, DisplayTextTurnsEveryLineBreakIntoOneLineFeed)
{
    struct Case
    {
        QString text;
        QString shown;
    };
    // A \r and a \n side by side, in either order, make one break, while two equal characters make
    // two. Pairs are taken from the left: in "a\r\n\rb" the \r\n goes first and the last \r stands
    // alone, which gives two line feeds.
    const Case cases[] = {
        {u"одна строка"_s, u"одна строка"_s},
        {u"a\rb"_s, u"a\nb"_s},
        {u"a\r\nb"_s, u"a\nb"_s},
        {u"a\n\rb"_s, u"a\nb"_s},
        {u"a\nb"_s, u"a\nb"_s},
        {u"a\r\rb"_s, u"a\n\nb"_s},
        {u"a\r\n\rb"_s, u"a\n\nb"_s},
        {u"a\r\n\r\nb"_s, u"a\n\nb"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(MessageDisplayText(c.text), c.shown);
    }
}

// Clicks a button of the modal box once its event loop runs; the box is found by what it is,
// since the widget service makes it itself.
void MsgClickInModalBox(const QString &buttonName, const QString &buttonText = {})
{
    // The strings are captured by value because this function has returned long before the timer
    // fires.
    QTimer::singleShot(0, qApp, [buttonName, buttonText] {
        QWidget *box = QApplication::activeModalWidget();
        // Inside the lambda a failed ASSERT_NE leaves only the lambda; the test itself goes on.
        ASSERT_NE(box, nullptr);
        for (auto *button : box->findChildren<QAbstractButton *>()) {
            // An empty argument is left out of the match; otherwise the default empty text or name
            // would fit the first button that has none. The & that marks the shortcut letter is
            // removed, so "&Нет" matches "Нет".
            if ((!buttonName.isEmpty() && button->objectName() == buttonName) ||
                (!buttonText.isEmpty() && button->text().remove(u'&') == buttonText)) {
                button->click();
                return;
            }
        }
        // Has to come before FAIL, which returns at once: with the box left open, its event loop
        // would keep the test hanging.
        box->close();
        FAIL() << "no such button";
    });
}

// The texts of the program log's entries (after the time stamp and its TAB).
QStringList MsgLogEntryTexts(const QString &path)
{
    QFile file(path);
    // A log that cannot be opened gives an empty list, so the callers' contains checks fail
    // instead of passing unnoticed.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    // Entries are split at \r\n only, so a lone \n inside an entry, as between a question and its
    // answer, does not cut it in two.
    for (const QString &line : FromWin1251(file.readAll()).split(u"\r\n"_s)) {
        const qsizetype tab = line.indexOf(u'\t');
        // An entry has its first TAB right after 19 characters of time stamp; lines with it
        // elsewhere, or with none (-1), are skipped.
        if (tab == 19)
            texts.append(line.mid(tab + 1));
    }
    return texts;
}

// The widget service for one test, with the program's title.
class WidgetMessages : public ::testing::Test
{
protected:
    void SetUp() override { SetApplicationTitle(u"ПО \"Тивер\""_s); }
    void TearDown() override
    {
        SetApplicationTitle(m_oldTitle);
        SetMessageService(std::move(m_previous));
    }

    // Initialised while the fixture is constructed, before SetUp: the installed service is taken
    // out and kept, and the old title is read before SetUp changes it. With null installed, the
    // boxes of these tests are real widgets.
    std::unique_ptr<TMessageService> m_previous = SetMessageService(nullptr);
    const QString m_oldTitle = ApplicationTitle();
};

TEST_F(WidgetMessages, ReturnsTheButtonPressed)
{
    // The to-all box is searched by object name and the ordinary one below by caption. Each click
    // is scheduled just before its own box opens.
    MsgClickInModalBox(u"btnNoToAll"_s);
    EXPECT_EQ(ShowYesNoToAllDialog(u"Заменить?"_s), mrNoToAll);
    MsgClickInModalBox({}, u"Нет"_s);
    EXPECT_EQ(MsgBox(u"Продолжить?"_s, nullptr, MB_YESNO | MB_ICONQUESTION), IDNO);
}

// The captions are the program's own, not Qt's English ones. The box is saved as a picture
// in the test's folder (kept with TARN_KEEP_SHOTS) for a look.
TEST_F(WidgetMessages, ButtonsReadInRussian)
{
    struct Case
    {
        unsigned flags;
        QStringList captions;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, {u"Да"_s, u"Нет"_s}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {u"Да"_s, u"Нет"_s, u"Отмена"_s}},
        {MB_OKCANCEL | MB_ICONWARNING, {u"ОК"_s, u"Отмена"_s}},
        {MB_OK | MB_ICONINFORMATION, {u"ОК"_s}},
    };
    const test::TShotFolder shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.captions.join(u'/').toStdString());
        QStringList captions;
        // Capturing by reference is fine here because MsgBox does not return until the box is
        // closed, so the locals outlive the callback.
        QTimer::singleShot(0, qApp, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *button : box->buttons())
                captions.append(button->text());
            // The flags in hexadecimal name the picture, so each case gets its own: MB_YESNO with
            // MB_ICONQUESTION is 0x4 | 0x20 and gives box_24.
            EXPECT_TRUE(test::TShotFolder::HasContent(
                shots.Save(*box, u"box_%1"_s.arg(c.flags, 0, 16))));
            // Any button will do: the click only ends the modal loop, and the answer is not looked
            // at.
            box->buttons().constLast()->click();
        });
        MsgBox(u"Сохранить изменения в документе 15?"_s, nullptr, c.flags);
        // Both lists are sorted because the test is about the captions, not about the order in
        // which the box lists its buttons.
        captions.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(captions, expected);
    }
}

// A worker thread's box is refused and logged, and no widget is made off the GUI thread.
TEST_F(WidgetMessages, WorkerThreadBoxIsLoggedNotShown)
{
    const test::TempProgramDir dir;
    // The log in use is closed before the name is set, so the entries of this test go to the
    // temporary folder.
    FreeTarnLogFile();
    GetTarnLogFile().SetFileName(dir.filePath(u"tarn.log"_s));
    QThread *guiThread = QThread::currentThread();
    // Counted before the edit is made, so exactly one more widget is expected at the end: the edit
    // itself.
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    QLineEdit control;
    control.show();
    // Filled by the worker alone and read only after join, so it needs no lock.
    QList<int> answers;
    std::thread worker([&] {
        answers.append(MsgBox(u"Вопрос из потока"_s, &control, MB_YESNO | MB_ICONQUESTION));
        answers.append(MsgBox(u"Отправлено 3"_s, nullptr, MB_OK));
        answers.append(MsgBox(u"Прервать?"_s, nullptr, MB_YESNOCANCEL));
        answers.append(ShowYesNoToAllDialog(u"Заменить файл a.xml?"_s));
    });
    worker.join();
    // A refused box answers as if it had been closed: No for yes/no, OK when that is the only
    // button, and Cancel where the box offers it.
    EXPECT_EQ(answers, (QList<int>{IDNO, IDOK, IDCANCEL, mrCancel}));
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore + 1);
    for (QWidget *widget : QApplication::allWidgets())
        EXPECT_EQ(widget->thread(), guiThread);
    // Closes the log so that its entries can be read back from the file.
    FreeTarnLogFile();
    const QStringList entries = MsgLogEntryTexts(dir.filePath(u"tarn.log"_s));
    EXPECT_TRUE(entries.contains(u"Сообщение из фонового потока не показано: Вопрос из потока"_s))
        << entries.join(u" | "_s).toStdString();
}

// Without the widgets nothing can be shown, on the GUI thread either: every message is logged
// and answered as a closed box, and no widget is made.
TEST(MessageService, WithoutWidgetsMessagesAreLoggedAndAnsweredAsClosed)
{
    const test::TempProgramDir dir;
    FreeTarnLogFile();
    GetTarnLogFile().SetFileName(dir.filePath(u"tarn.log"_s));
    // Three things are taken away in turn: the installed service, the default one and the widget
    // hooks. Each old value is kept for the guard below.
    std::unique_ptr<TMessageService> installed = SetMessageService(nullptr);
    std::unique_ptr<TMessageService> boxes = SetDefaultMessageService(nullptr);
    const TMessageWidgetHooks hooks = std::exchange(MessageWidgetHooks(), {});
    // Runs however the test is left and puts the three back in reverse order; later tests in the
    // same process need their boxes again.
    const auto restore = qScopeGuard([&] {
        MessageWidgetHooks() = hooks;
        SetDefaultMessageService(std::move(boxes));
        SetMessageService(std::move(installed));
    });
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    QLineEdit control;
    // A braced list is evaluated from left to right, so the answers stand in the order of the
    // calls.
    const QList<int> answers = {
        MsgBox(u"Продолжить?"_s, &control, MB_YESNO | MB_ICONQUESTION),
        MsgBox(u"Принято 3"_s, nullptr, MB_OK),
        MsgBox(u"Прервать?"_s, nullptr, MB_YESNOCANCEL),
        ShowYesNoToAllDialog(u"Заменить файл a.xml?"_s, &control),
        ShowExtDialog(u"Обработка завершена"_s, u"Принято 3"_s, MB_ICONINFORMATION, false, true),
    };
    EXPECT_EQ(answers, (QList<int>{IDNO, IDOK, IDCANCEL, mrCancel, IDOK}));
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore + 1);
    FreeTarnLogFile();
    const QStringList entries = MsgLogEntryTexts(dir.filePath(u"tarn.log"_s));
    // The wording depends on the kind of box: a to-all question is logged as not asked, and the
    // extended dialog's two texts are joined by a line feed into one entry.
    for (const QString &entry :
         {u"Сообщение не показано (окна сообщений не подключены): Продолжить?"_s,
          u"Сообщение не показано (окна сообщений не подключены): Прервать?"_s,
          u"Вопрос не задан (окна сообщений не подключены): Заменить файл a.xml?"_s,
          u"Сообщение не показано: Обработка завершена\nПринято 3"_s}) {
        EXPECT_TRUE(entries.contains(entry)) << entries.join(u" | "_s).toStdString();
    }
}

// A program log in a temporary program folder and a scripted message service.
class LoggedMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeTarnLogFile();
        GetTarnLogFile().SetFileName(m_dir.filePath(u"tarn.log"_s));
    }
    // Runs before the members are destroyed, so the log is closed by the time its temporary folder
    // goes away.
    void TearDown() override { FreeTarnLogFile(); }

    // The log's entries once it has been closed.
    QStringList Entries()
    {
        // This ends the test's log, so ask for the entries after the last message has been logged.
        FreeTarnLogFile();
        return MsgLogEntryTexts(m_dir.filePath(u"tarn.log"_s));
    }

    const test::TempProgramDir m_dir;
    const test::ScopedScriptedMessages m_messages;
};

TEST_F(LoggedMessages, QuestionAnsweredNoIsLoggedWithTheAnswer)
{
    m_messages->QueueAnswer(IDNO);
    EXPECT_FALSE(LogYesNoMsg(u"Удалить документ 15?"_s));
    EXPECT_EQ(m_messages->Shown(), QStringList{u"Удалить документ 15?"_s});
    // Question and answer make a single entry, with the answer on a second line after a line feed.
    EXPECT_TRUE(Entries().contains(u"Удалить документ 15?\nОтвет: Нет"_s));
}

TEST_F(LoggedMessages, QuestionsLogTheirAnswers)
{
    struct Case
    {
        const char *name;
        std::function<bool()> ask;
        int answer;
        bool expected;
        QString entry;
    };
    // The second row guards against filling in the arguments one after another: "№ %2" put in for
    // %1 would leave a new %2, and the 7 would then replace both, giving "№ 7 из 7". The inserted
    // %2 has to stay as it is.
    const Case cases[] = {
        {"LogConfirmMsg yes", [] { return LogConfirmMsg(u"Подписать?"_s); }, IDYES, true,
         u"Подписать?\nОтвет: Да"_s},
        {"LogYesNoMsgFmt no",
         [] { return LogYesNoMsgFmt(u"Удалить %1 из %2?"_s, nullptr, MB_YESNO, u"№ %2"_s, 7); },
         IDNO, false, u"Удалить № %2 из 7?\nОтвет: Нет"_s},
        {"LogYesNoMsgFmt yes",
         [] { return LogYesNoMsgFmt(u"Отправить %1?"_s, nullptr, MB_YESNO, 3); }, IDYES, true,
         u"Отправить 3?\nОтвет: Да"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_messages->QueueAnswer(c.answer);
        EXPECT_EQ(c.ask(), c.expected);
    }
    // Read once, after all the questions: the first loop asks them and the second looks for each
    // one's entry in the closed log.
    const QStringList entries = Entries();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(entries.contains(c.entry)) << entries.join(u" | "_s).toStdString();
    }
}

TEST_F(LoggedMessages, InformationAndWarningsAreLoggedAsShown)
{
    // No answer is queued here, and a box with only an OK button gives IDOK.
    EXPECT_EQ(LogMsgBoxFmt(u"Принято %1 из %2"_s, nullptr, MB_OK, 5, 6), IDOK);
    LogInfoMsg(u"Готово"_s);
    LogInfoMsgFmt(u"Файл %1"_s, nullptr, u"a.xml"_s);
    LogWarningMsg(u"Нет связи\rс сервером"_s);
    LogWarningMsgFmt(u"Нет файла %1"_s, nullptr, u"b.xml"_s);

    // The texts as the service receives them: the lone \r in the fourth is still there.
    const QStringList shown{u"Принято 5 из 6"_s, u"Готово"_s, u"Файл a.xml"_s,
                            u"Нет связи\rс сервером"_s, u"Нет файла b.xml"_s};
    EXPECT_EQ(m_messages->Shown(), shown);
    EXPECT_EQ(m_messages->ShownFlags(),
              (QList<unsigned>{MB_OK, MB_ICONINFORMATION, MB_ICONINFORMATION, MB_ICONWARNING,
                               MB_ICONWARNING}));
    const QStringList entries = Entries();
    for (const QString &text : shown) {
        SCOPED_TRACE(text.toStdString());
        // The log holds the display form, so the \r of "Нет связи\rс сервером" is looked for as
        // \n; the other texts have no line break and stay the same.
        EXPECT_TRUE(entries.contains(MessageDisplayText(text)));
    }
}

} // namespace
} // namespace tarn
