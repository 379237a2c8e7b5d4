/*
 * Opens the combo box and radio button choice dialogs and checks the index each answers, with -1
 * for no choice. A modal dialog holds up its caller, so the tests first hand WhenModalShown a
 * callback and then call the choosing function; the callback inspects the dialog, acts as the user
 * and clicks OK or Cancel, which lets the call return. What the callback notes in captured
 * variables is compared afterwards.
 */
#include <ui/dialogs/choice_form.h>
#include <ui/dialogs/one_of_choice_form.h>

#include <ui/tests/modal_dialog.h>
#include <tests/support/widget_shot.h>

#include <foundation/services/message_service.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

const QStringList kAccountKinds = {u"Владелец"_s, u"Номинальный держатель"_s,
                                   u"Доверительный управляющий"_s};

// What the user does in the combo dialog before the dialog ends.
enum class ComboAction { Ok, Cancel, SelectLastThenOk, TypeThenOk };

TEST(ChooseOneOfCombo, AnswersTheChosenEntryAndShowsItsHint)
{
    // Matched to the entries by position, so hint 1 belongs to entry 1.
    const QStringList threeHints = {u"Собственник бумаг"_s, u"Учет прав клиентов"_s,
                                    u"Управление по договору"_s};
    struct Case
    {
        const char *name;
        QStringList variants;
        int defaultIndex;
        QStringList hints;
        ComboAction action;
        QString typed;
        QString hintShownFirst; // null: the hint line is hidden
        int expected;
    };
    // Four entries against three hints: the hint line stays hidden even for entry 2, which has a
    // hint at its position.
    const QStringList fourKinds = kAccountKinds + QStringList{u"Эмитент"_s};
    // A default outside the list falls back to the first entry: 5 with three entries selects 0 and
    // shows the first hint.
    const Case cases[] = {
        {"default beyond the list",
         kAccountKinds,
         5,
         threeHints,
         ComboAction::Ok,
         {},
         threeHints[0],
         0},
        {"default within the list",
         kAccountKinds,
         1,
         threeHints,
         ComboAction::Ok,
         {},
         threeHints[1],
         1},
        {"hint follows the selection",
         kAccountKinds,
         0,
         threeHints,
         ComboAction::SelectLastThenOk,
         {},
         threeHints[0],
         2},
        {"fewer hints than entries", fourKinds, 2, threeHints, ComboAction::Ok, {}, {}, 2},
        {"no hints", kAccountKinds, 0, {}, ComboAction::Ok, {}, {}, 0},
        {"typed text of no entry", kAccountKinds, 0, threeHints, ComboAction::TypeThenOk,
         u"Брокер"_s, threeHints[0], -1},
        {"typed entry in other case", kAccountKinds, 0, threeHints, ComboAction::TypeThenOk,
         u"номинальный держатель"_s, threeHints[0], 1},
        {"cancel", kAccountKinds, 1, threeHints, ComboAction::Cancel, {}, threeHints[1], -1},
    };
    const test::TShotFolder shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the callback because they are read after the dialog has closed.
        bool hintVisible = false;
        QString hintFirst;
        QString hintLast;
        test::WhenModalShown([&](QDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), u"Тип счета"_s);
            EXPECT_EQ(dialog->findChild<QLabel *>(u"lbPromt"_s)->text(), u"Выберите тип счета:"_s);
            EXPECT_FALSE(dialog->findChild<QWidget *>(u"lbVariants"_s)->isVisible());
            auto *combo = dialog->findChild<QComboBox *>(u"cbVariants"_s);
            auto *hint = dialog->findChild<QLineEdit *>(u"edHint"_s);
            hintVisible = hint->isVisible();
            // Read before the user's action, so it shows the hint of the default entry; hintLast
            // is read after it.
            hintFirst = hint->text();
            if (c.action == ComboAction::SelectLastThenOk)
                combo->setCurrentIndex(combo->count() - 1);
            // Setting the edit text does not move the combo's current index, which stays 0 here.
            // The expected 1 and -1 therefore show that the answer comes from matching the text,
            // without regard to case.
            if (c.action == ComboAction::TypeThenOk)
                combo->setEditText(c.typed);
            hintLast = hint->text();
            // Only the first case has default 5, so a single picture is saved for the whole table.
            if (c.defaultIndex == 5) {
                EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"choice"_s)));
            }
            dialog
                ->findChild<QPushButton *>(c.action == ComboAction::Cancel ? u"btnCancel"_s
                                                                           : u"btnOk"_s)
                ->click();
        });
        EXPECT_EQ(ChooseOneOfCombo(c.variants, u"Тип счета"_s, u"Выберите тип счета:"_s,
                                   c.defaultIndex, c.hints),
                  c.expected);
        // A null expected hint means a hidden line, which must also be empty.
        EXPECT_EQ(hintVisible, !c.hintShownFirst.isNull());
        EXPECT_EQ(hintFirst, c.hintShownFirst.isNull() ? QString() : c.hintShownFirst);
        if (c.action == ComboAction::SelectLastThenOk) {
            EXPECT_EQ(hintLast, c.hints.constLast());
        }
    }
}

// Five entries in two columns fill the first column with three and the second with two, every
// button wholly inside the group; OK waits for a choice.
TEST(ChooseOneOf, AnswersTheChosenRadioEntry)
{
    // The title is shared by the whole program, so the old one is kept and put back at the end for
    // the tests that run later.
    const QString oldTitle = ApplicationTitle();
    SetApplicationTitle(u"ПО \"Тивер\""_s);
    const test::TShotFolder shots;
    const QStringList items = {u"Зачисление"_s, u"Списание"_s, u"Перевод"_s,
                               u"Блокирование ценных бумаг"_s, u"Снятие блокирования"_s};
    test::WhenModalShown([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"ПО \"Тивер\""_s);
        auto *message = dialog->findChild<QLabel *>(u"lblMessage"_s);
        EXPECT_TRUE(message->font().bold());
        EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        auto *ok = dialog->findChild<QPushButton *>(u"btnOk"_s);
        EXPECT_GE(dialog->width(), 3 * ok->width());
        EXPECT_FALSE(ok->isEnabled());

        auto *group = dialog->findChild<QGroupBox *>(u"rgVariants"_s);
        // The buttons come in the order of the items, so places[3] is the position of items[3].
        const QList<QRadioButton *> radios = group->findChildren<QRadioButton *>();
        ASSERT_EQ(radios.size(), items.size());
        QList<QPoint> places;
        for (QRadioButton *radio : radios) {
            EXPECT_TRUE(group->rect().contains(radio->geometry())) << radio->text().toStdString();
            // A button narrower than its size hint would cut off its caption.
            EXPECT_GE(radio->width(), radio->sizeHint().width()) << radio->text().toStdString();
            places.append(radio->pos());
        }
        // Entries run down the columns: 0, 1 and 2 share the left edge, 3 starts the second column
        // level with 0, and 4 stands level with 1.
        EXPECT_EQ(places[1].x(), places[0].x());
        EXPECT_EQ(places[2].x(), places[0].x());
        EXPECT_GT(places[3].x(), places[0].x());
        EXPECT_EQ(places[3].y(), places[0].y());
        EXPECT_EQ(places[4].y(), places[1].y());
        radios[4]->click();
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*dialog, u"one_of_choice"_s)));
        ok->click();
    });
    // The same five entries given as a braced list; the second argument is the number of columns.
    EXPECT_EQ(ChooseOneOf({items[0], items[1], items[2], items[3], items[4]}, 2,
                          u"Выберите операцию, которую нужно выполнить со счетом депо"_s),
              4);

    // An entry is chosen before Cancel, so the -1 shows that cancelling discards a choice already
    // made instead of answering 0.
    test::WhenModalShown([](QDialog *dialog) {
        dialog->findChildren<QRadioButton *>().constFirst()->click();
        dialog->findChild<QPushButton *>(u"btnCancel"_s)->click();
    });
    EXPECT_EQ(ChooseOneOfList(items, 1, u"Операция"_s), -1);
    SetApplicationTitle(oldTitle);
}

} // namespace
} // namespace tarn
