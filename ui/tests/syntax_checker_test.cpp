/*
 * Follows the results of a data check from being added to being picked in the error window. The
 * first tests use a checker of their own and cover sorting, the highest level, remembered
 * positions, removal and rebinding. The dialog tests go through the shared SyntaxChecker(): a
 * dialog's CheckData adds results, the user is asked whether to fix or continue, and the error
 * window leads back to the control by showing its page, unfolding its block and blinking it. The
 * last test covers the blinker alone. Timing matters there, since a blink ends through the event
 * loop and the blinker then frees itself.
 */
#include <ui/checks/order_syntax_checker.h>

#include <foundation/data/memory_dataset.h>
#include <foundation/widgets/dialogs/ext_dialog.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <ui/checks/blinker.h>
#include <ui/checks/custom_error_list.h>
#include <ui/forms/base_dialog.h>
#include <ui/forms/data_block.h>
#include <ui/forms/page_switcher.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/ext_box_answers.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// An owner with the two sides a check run can use, a widget and a page switcher. Pages are not
// under test where it is used, so switching does nothing.
class TPagedWindow final : public QWidget, public IPageSwitcher
{
public:
    void ShowPage(int) override {}
};

TEST(SyntaxChecker, SortsErrorsFirstThenByPageThenInTheOrderAdded)
{
    // Added out of order on purpose: the errors on pages 3 and -1 must come out as -1, then 3,
    // ahead of both warnings, and the two warnings of page 2 must keep the order they were added
    // in.
    TOrderSyntaxChecker checker;
    checker.BeginCheck(nullptr);
    checker.AddError(lvWarning, u"w2"_s, nullptr, 2);
    checker.AddError(lvError, u"e3"_s, nullptr, 3);
    checker.AddError(lvError, u"e-1"_s, nullptr, -1);
    checker.AddError(lvWarning, u"w2 later"_s, nullptr, 2);
    EXPECT_EQ(checker.ErrorLines(),
              (QStringList{u"[Ошибка] e-1"_s, u"[Ошибка] e3"_s, u"[Предупреждение] w2"_s,
                           u"[Предупреждение] w2 later"_s}));
    // Sorting applies to the lines only. The positions in Results stay those of adding, which
    // calls taking an index, such as RemoveErrorsFrom, depend on.
    EXPECT_EQ(checker.Results().GetItem(0).Text, u"w2"_s) << "the results keep their order";
    EXPECT_EQ(checker.Results().GetItem(3).Index, 3);
}

TEST(SyntaxChecker, RunKeepsItsResultsAndHighestLevelUntilTheNextRun)
{
    TOrderSyntaxChecker checker;
    QWidget control;
    auto owner = std::make_unique<TPagedWindow>();
    checker.BeginCheck(owner.get());
    EXPECT_EQ(checker.Owner(), owner.get());
    EXPECT_EQ(checker.HighestLevel(), 0);
    // The return value is the level of the result just added, not the highest so far: the warning
    // added after the error below still returns lvWarning.
    EXPECT_EQ(checker.AddError(lvWarning, u"Поле не заполнено"_s, &control, 1), lvWarning);
    EXPECT_EQ(checker.AddErrorEx(lvError, u"Неверный счёт"_s, nullptr, -1, u"acc_id"_s, 7),
              lvError);
    EXPECT_EQ(checker.AddError(lvWarning, u"Ещё"_s, nullptr, -1), lvWarning);
    EXPECT_EQ(checker.HighestLevel(), lvError) << "a later warning does not lower it";
    const TRecError &keyed = checker.Results().GetItem(1);
    EXPECT_EQ(keyed.KeyField, u"acc_id"_s);
    EXPECT_EQ(keyed.KeyValue, QVariant(7));
    EXPECT_EQ(checker.Results().GetItem(2).KeyValue, QVariant()) << "no row: a null key";

    // The checker must notice that its owner is gone, since a dialog can be destroyed while the
    // results of its run are still kept.
    owner.reset();
    EXPECT_EQ(checker.Owner(), nullptr) << "a destroyed owner is not called";

    // Ending a run drops the results but keeps the highest level, so a caller can still ask how
    // the run went. Only BeginCheck sets it back to 0.
    checker.EndCheck();
    EXPECT_EQ(checker.Results().Count(), 0);
    EXPECT_EQ(checker.HighestLevel(), lvError) << "only the next run resets it";
    checker.BeginCheck(nullptr);
    EXPECT_EQ(checker.HighestLevel(), 0);
}

// Remembered counts form a stack. A container remembers how many results exist, lets its parts add
// theirs, and then claims everything from that count on for its own control or page.
TEST(SyntaxChecker, RememberedCountsClaimTheResultsAddedSince)
{
    TOrderSyntaxChecker checker;
    QWidget before;
    QWidget frame;
    checker.BeginCheck(nullptr);
    checker.AddError(lvError, u"до"_s, &before, 0);
    checker.RememberErrorIndex();
    checker.AddError(lvError, u"в рамке"_s, &before, 0);
    checker.RememberErrorIndex();
    checker.AddError(lvWarning, u"без поля"_s, nullptr, -1);
    // The counts pushed are 1 and 2. With 2 on top, page 4 goes to result 2 alone; after one
    // ForgetErrorIndex the top is 1, so the frame becomes the control of results 1 and 2, while
    // result 0 keeps its own.
    EXPECT_EQ(checker.GetRememberedErorrIndex(), 2);
    checker.SetRememberedErrorsPage(4);
    checker.ForgetErrorIndex();
    EXPECT_EQ(checker.GetRememberedErorrIndex(), 1);
    checker.SetRememberedErrorsControl(&frame);
    checker.ForgetErrorIndex();

    const TListError &results = checker.Results();
    EXPECT_EQ(results.GetItem(0).Control, &before);
    EXPECT_EQ(results.GetItem(0).PageIndex, 0);
    EXPECT_EQ(results.GetItem(1).Control, &frame);
    EXPECT_EQ(results.GetItem(2).Control, &frame) << "a result without control is claimed too";
    EXPECT_EQ(results.GetItem(1).PageIndex, 0);
    EXPECT_EQ(results.GetItem(2).PageIndex, 4);

    const QString remember = u": before must execute RememberErrorIndex"_s;
    // Both setters are expected to fail with the message of the getter, and only ForgetErrorIndex
    // names itself. The spelling of the method name is part of the text compared.
    const struct
    {
        const char *what;
        std::function<void()> call;
        QString message;
    } emptyStack[] = {
        {"get", [&] { checker.GetRememberedErorrIndex(); },
         u"TOrderSyntaxChecker.GetRememberedErorrIndex"_s + remember},
        {"control", [&] { checker.SetRememberedErrorsControl(&frame); },
         u"TOrderSyntaxChecker.GetRememberedErorrIndex"_s + remember},
        {"page", [&] { checker.SetRememberedErrorsPage(1); },
         u"TOrderSyntaxChecker.GetRememberedErorrIndex"_s + remember},
        {"forget", [&] { checker.ForgetErrorIndex(); },
         u"TOrderSyntaxChecker.ForgetErrorIndex"_s + remember},
    };
    for (const auto &c : emptyStack) {
        SCOPED_TRACE(c.what);
        // Caught by hand rather than with EXPECT_THROW, because the message is compared as well.
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The highest level has to be worked out again from the results that remain: it falls to a warning
// when the only error goes, to 0 when nothing is left, and stays when an earlier error survives.
TEST(SyntaxChecker, RemovingResultsFromAnIndexKeepsTheEarlierOnesAndLowersTheLevel)
{
    struct Case
    {
        const char *name;
        std::vector<quint8> levels; // added in this order
        int from;
        QStringList left;
        quint8 level;
    };
    const Case cases[] = {
        {"an error after a warning", {lvWarning, lvError}, 1, {u"r0"_s}, lvWarning},
        {"everything", {lvError, lvWarning}, 0, {}, 0},
        {"from past the end", {lvError}, 5, {u"r0"_s}, lvError},
        {"a negative index takes all", {lvWarning}, -1, {}, 0},
        {"an error before stays", {lvError, lvWarning, lvError}, 1, {u"r0"_s}, lvError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderSyntaxChecker checker;
        checker.BeginCheck(nullptr);
        // The texts r0, r1 and so on record the order of adding, so the list left over shows which
        // results survived.
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            checker.AddError(c.levels[i], u"r"_s + QString::number(i), nullptr, int(i));
        checker.RemoveErrorsFrom(c.from);
        QStringList left;
        for (int i = 0; i < checker.Results().Count(); ++i)
            left << checker.Results().GetItem(i).Text;
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(checker.HighestLevel(), c.level);
        // Results added afterwards are numbered after the ones left.
        checker.AddError(lvWarning, u"после"_s, nullptr, -1);
        // Numbering goes on from the count that remains, without gaps: after removal from index 1
        // the next result gets Index 1 again.
        EXPECT_EQ(checker.Results().GetItem(checker.Results().Count() - 1).Index,
                  int(c.left.size()));
    }
}

TEST(SyntaxChecker, RebindMovesOnlyResultsWithAControl)
{
    TOrderSyntaxChecker checker;
    QWidget grid;
    QWidget page;
    checker.BeginCheck(nullptr);
    checker.AddError(lvError, u"0"_s, &grid, 1);
    checker.AddError(lvError, u"1"_s, &grid, 1);
    checker.AddError(lvError, u"2"_s, nullptr, 1);
    // Each call covers the results from the given index on. The first gives result 1 a new control
    // but must pass over result 2, which has none; the second passes a null control, which leaves
    // the controls as they are and changes just the page.
    checker.RebindErrors(1, &page, -1);
    checker.RebindErrors(0, nullptr, 3);
    const TListError &results = checker.Results();
    EXPECT_EQ(results.GetItem(0).Control, &grid);
    EXPECT_EQ(results.GetItem(1).Control, &page);
    EXPECT_EQ(results.GetItem(2).Control, nullptr);
    EXPECT_EQ(results.GetItem(0).PageIndex, 3);
    EXPECT_EQ(results.GetItem(1).PageIndex, 3);
    EXPECT_EQ(results.GetItem(2).PageIndex, 1) << "no control: left alone";
}

// A block of the second page that folds its fields away.
class TFoldingFrame final : public QWidget, public IExpandableBlock
{
public:
    explicit TFoldingFrame(QWidget *parent)
        : QWidget(parent)
        , edAccount(new QLineEdit(this))
    {
        edAccount->setObjectName(u"edAccount"_s);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edAccount);
        // Hidden explicitly, so showing the dialog or switching to the page does not reveal it.
        // Only ExpandBlock does, and this lets the test tell unfolding from a mere change of page.
        edAccount->hide();
    }
    void ExpandBlock() override
    {
        ++expands;
        edAccount->show();
    }
    QLineEdit *edAccount;
    // Counts the calls, so that a pick that unfolds the block twice would be noticed.
    int expands = 0;
};

// An order-like dialog with two pages; the account lies folded in a block of the second.
class TfrmPagedDialog final : public TfrmBaseDialog
{
public:
    // The base class is constructed before the members, so pnBody() can already serve as the
    // parent of the tabs. The comment edit starts without a parent and gets one from addTab.
    TfrmPagedDialog()
        : pcPages(new QTabWidget(pnBody()))
        , edComment(new QLineEdit)
    {
        auto *layout = new QVBoxLayout(pnBody());
        layout->addWidget(pcPages);
        pcPages->addTab(edComment, u"Основные"_s);
        auto *second = new QWidget;
        frame = new TFoldingFrame(second);
        (new QVBoxLayout(second))->addWidget(frame);
        pcPages->addTab(second, u"Счета"_s);
        // Comes last, when both pages and their fields exist.
        FormCreate();
    }
    // Page numbers of results are tab indexes here: 0 for the comment, 1 for the accounts.
    void ShowPage(int pageIndex) override { pcPages->setCurrentIndex(pageIndex); }

    QTabWidget *pcPages;
    QLineEdit *edComment;
    TFoldingFrame *frame = nullptr;
    int saves = 0;

protected:
    // Adds one result of each sort: a warning on page 0, an error on a folded field of page 1 and
    // an error with neither control nor page. The base class then decides, from the results
    // gathered, whether the data may be saved.
    bool CheckData() override
    {
        SyntaxChecker().AddError(lvWarning, u"Не указан комментарий"_s, edComment, 0);
        SyntaxChecker().AddError(lvError, u"Неверный счёт"_s, frame->edAccount, 1);
        SyntaxChecker().AddError(lvError, u"Нет получателя"_s, nullptr, -1);
        return TfrmBaseDialog::CheckData();
    }
    // Saving is only counted, which is enough to see whether the check let the dialog through.
    void SaveData() override { ++saves; }
};

// The order differs from that of adding: errors first, the one of page -1 ahead of page 1, then
// the warning.
const QStringList kPagedLines = {u"[Ошибка] Нет получателя"_s, u"[Ошибка] Неверный счёт"_s,
                                 u"[Предупреждение] Не указан комментарий"_s};

TEST(SyntaxChecker, PickingAResultShowsItsPageUnfoldsItsBlockAndBlinksTheControl)
{
    const test::TempProgramDir programDir; // the error window keeps its place there
    // Declared before the dialog, so that it outlives the dialog and is still in place for
    // anything shown while that closes.
    test::ScopedScriptedMessages messages;
    TfrmPagedDialog dialog;
    dialog.show();
    dialog.VerifyData();

    // A guarded pointer, because the window deletes itself on closing and the end of the test
    // watches for that.
    const QPointer<TfrmCustomErrorList> window = SyntaxChecker().ErrorWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible()) << "shown without waiting for it";
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->windowTitle(), u"Список ошибок"_s);
    EXPECT_EQ(test::ErrorListLines(window), kPagedLines);
    auto *list = window->findChild<QListWidget *>(u"lbErrorList"_s);

    // The result without a control leads nowhere.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(dialog.pcPages->currentIndex(), 0);

    // Taken before the pick, as the colour the control must come back to.
    const QColor color = ControlColor(dialog.frame->edAccount);
    // The clock ticks only while events are processed. No tick right after the click means the
    // pick returned without running an event loop of its own; more than five ticks by the time the
    // colour is back mean the loop kept running during the blink.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(20);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(dialog.pcPages->currentIndex(), 1);
    EXPECT_EQ(dialog.frame->expands, 1);
    EXPECT_TRUE(dialog.frame->edAccount->isVisible());
    EXPECT_EQ(ControlColor(dialog.frame->edAccount), QColor(Qt::red));
    EXPECT_EQ(ticks, 0) << "the blink does not hold the GUI up";
    QTRY_COMPARE_WITH_TIMEOUT(ControlColor(dialog.frame->edAccount), color, 3000);
    EXPECT_GT(ticks, 5) << "the GUI ran while the control was red";

    window->close();
    // Deletion may wait for the event loop, so the check retries instead of looking once.
    QTRY_VERIFY(window.isNull());
    EXPECT_EQ(SyntaxChecker().ErrorWindow(), nullptr) << "freed on close";
    dialog.reject();
}

const QString kAskText = u"При проверке обнаружены ошибки, без устранения которых документ может "
                         u"быть не принят к исполнению."_s;

TEST(SyntaxChecker, ContinueSavesAndFixKeepsTheDialogOpenWithTheErrorsShown)
{
    // IDNO stands for continuing and IDYES for fixing. A dialog's own question comes before the
    // standard one and does not replace it: continuing there leads to the standard question, so
    // two answers are needed, while fixing skips it.
    const struct
    {
        const char *what;
        QString question;
        QList<int> answers;
        bool saved;
        QStringList texts;
    } cases[] = {
        {"Продолжить saves", {}, {IDNO}, true, {kAskText}},
        {"Исправить keeps it open", {}, {IDYES}, false, {kAskText}},
        {"a question answered Продолжить asks the standard one too",
         u"Документ уже подписан. Исправить?"_s,
         {IDNO, IDNO},
         true,
         {u"Документ уже подписан. Исправить?"_s, kAskText}},
        {"a question answered Исправить shows the errors at once",
         u"Документ уже подписан. Исправить?"_s,
         {IDYES},
         false,
         {u"Документ уже подписан. Исправить?"_s}},
    };
    const test::TempProgramDir programDir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedScriptedMessages messages;
        TfrmPagedDialog dialog;
        dialog.open();
        // Set for each case after the dialog is open and before OK, since that click runs the
        // check that uses them.
        SyntaxChecker().SetErrorWindow(TErrorWindowKind::List, u"ORDER"_s);
        SyntaxChecker().SetConfirmQuestion(c.question);
        // The answers must be ready before the click, because the boxes open and are answered
        // within it. By the time click returns, the texts can be compared.
        test::TExtBoxAnswers answers(c.answers);

        dialog.findChild<QPushButton *>(u"btOk"_s)->click();

        EXPECT_EQ(answers.texts, c.texts);
        // The error list is looked for only where the standard question was the last one asked; a
        // dialog's own question, answered with fixing, ends the asking before that box appears.
        if (c.texts.last() == kAskText) {
            EXPECT_EQ(answers.lines.last(), kPagedLines) << "the window embedded in the box";
        }
        EXPECT_EQ(dialog.saves, c.saved ? 1 : 0);
        EXPECT_EQ(dialog.isVisible(), !c.saved);
        TfrmCustomErrorList *window = SyntaxChecker().ErrorWindow();
        // Saving closes the dialog and leaves no error window. Otherwise both stay open, and the
        // dialog is rejected here so that the next case starts without it.
        if (c.saved) {
            EXPECT_EQ(window, nullptr);
        } else {
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(test::ErrorListLines(window), kPagedLines);
            dialog.reject();
        }
    }
}

// Blinks control as a picked result does and waits until its look is back.
template <class Highlighted> void expectBlink(QWidget *control, Highlighted highlighted)
{
    // The blinker frees itself once the look is restored, so a guarded pointer turning null marks
    // the end of the blink. The highlight is checked before any event is processed, which means
    // Blink must apply it at once.
    const QPointer<TBlinker> blinker = MakeBlinker(control, false, {}, {});
    blinker->Blink();
    EXPECT_TRUE(highlighted());
    QTRY_VERIFY_WITH_TIMEOUT(blinker.isNull(), 3000);
    EXPECT_FALSE(highlighted());
}

TEST(Blinker, EachKindOfControlBlinksAndComesBack)
{
    QWidget window;
    auto *button = new QPushButton(u"Счёт"_s, &window);
    expectBlink(button, [button] {
        return button->font().bold() &&
               button->palette().color(QPalette::ButtonText) == QColor(Qt::red);
    });

    TMemoryDataSet rows;
    rows.AddField(u"acc_id"_s, TFieldType::Integer);
    rows.AddField(u"acc_code"_s, TFieldType::String, 20);
    rows.AppendRecord({1, u"40701"_s});
    rows.AppendRecord({2, u"40702"_s});
    rows.AppendRecord({3, u"40703"_s});
    // The cursor starts on acc_id 1, so finding it on 40702 afterwards proves that the blinker
    // moved it.
    rows.First();
    auto *grid = new TFiltereddxDBGrid(&window);
    grid->SetDataSet(&rows);
    // The key field and value make the blinker look for the row as it is created, before Blink.
    // What turns red is then the selection colour and not the grid as a whole.
    const QPointer<TBlinker> rowBlinker = MakeBlinker(grid, false, u"acc_id"_s, 2);
    EXPECT_EQ(rows.FieldByName(u"acc_code"_s).AsString(), u"40702"_s) << "the row is found";
    rowBlinker->Blink();
    // The window is never shown and so is not active, hence the inactive colour group.
    EXPECT_EQ(grid->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(Qt::red));
    QTRY_VERIFY_WITH_TIMEOUT(rowBlinker.isNull(), 3000);
    EXPECT_NE(grid->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(Qt::red));

    // Without the row the grid blinks as a whole.
    expectBlink(grid, [grid] { return ControlColor(grid) == QColor(Qt::red); });

    // A control destroyed while it is red takes its blinker along.
    auto *edit = new QLineEdit(&window);
    const QPointer<TBlinker> orphan = MakeBlinker(edit, true, {}, {});
    orphan->Blink();
    delete edit;
    EXPECT_TRUE(orphan.isNull());
    // Waits past the length of a blink, so that a timer left behind by the destroyed blinker would
    // fire within this test and not in a later one.
    QTest::qWait(TBlinker::blinkMs + 100);
}

} // namespace
} // namespace tarn
