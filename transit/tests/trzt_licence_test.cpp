// The licence list of a subscription list's side and its dialog: added, edited, cancelled and
// deleted licences stay pending until the page saves them.

#include <transit/trzt_licence_frames.h>
#include <transit/trzt_side_rows.h>

#include <orders/tests/order_page_fixture.h>

#include <foundation/data/field.h>
#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The dialogs here are modal, so each click needs its reply prepared in advance: Answer for the
// dialog and a queued answer for a message. The expected lists check the tables separately from
// the frame's pending rows.
class TrztLicenceTest : public test::OrderPageTest
{
protected:
    TrztLicenceTest() { m_catalog = test::TestCatalog::AsShipped; }

    // The next modal dialog is filled by fill and accepted (or rejected).
    static void Answer(const std::function<void(QDialog &)> &fill, bool accept)
    {
        // The lambda runs after Answer has returned, inside the dialog's event loop, so it holds
        // copies of both arguments.
        QTimer::singleShot(0, qApp, [fill, accept] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            fill(*dialog);
            if (accept)
                dialog->accept();
            // An accepted dialog is already hidden and is left alone. One that is still open,
            // because accept is false or because it did not close, is rejected so that its loop
            // ends and the test can go on.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    // Fills the dialog's edits as a user leaving each of them (Enter would close the dialog).
    static void Fill(QDialog &dialog, const QString &number, const QString &organ)
    {
        // The title ends in a space, and the comparison is exact.
        EXPECT_EQ(dialog.windowTitle(), u"Лицензия "_s);
        const std::pair<const char16_t *, QString> texts[] = {
            {u"edLicenceNum", number},
            {u"edLicenceSort", u"Брокерская"_s},
            {u"edLicenceOrg", organ},
            {u"edLicenceDate", u"15.03.2021"_s}};
        for (const auto &[name, text] : texts) {
            auto *edit = dialog.findChild<QLineEdit *>(QString::fromUtf16(name));
            // Selecting the old text first lets insert replace it, so the same helper works for a
            // new licence and for one being edited.
            edit->setFocus();
            edit->selectAll();
            edit->insert(text);
            // The signal is sent by hand for each edit, which stands for leaving it without
            // pressing a key.
            Q_EMIT edit->editingFinished();
        }
        dialog.resize(520, dialog.sizeHint().height());
        EXPECT_TRUE(test::TShotFolder::HasContent(
            test::TShotFolder().Save(dialog, u"trzt_licence_dialog"_s)));
    }
    // Gives one line per licence of document 4, ordered by number, and then the number of rows in
    // the whole table. A licence stored under another document would be missing from the lines but
    // still counted in the last item.
    QStringList Stored() const
    {
        QStringList rows;
        const QString all = Value(u"select count(*) from licence"_s).toString();
        // Value returns a single value, so the rows are fetched one at a time by offset. The fixed
        // order by number keeps the offsets consistent between queries.
        for (int i = 0; i < Value(u"select count(*) from licence where tranzit_doc_id = 4"_s).toInt();
             ++i)
            rows << Value(u"select licence_num || '|' || side_no || '|' || licence_org from "
                          "licence where tranzit_doc_id = 4 order by licence_num limit 1 "
                          "offset :i"_s,
                          {{u"i"_s, i}})
                        .toString();
        return rows << all;
    }
};

TEST_P(TrztLicenceTest, LicencesAreEditedInTheDialogAndSavedWithThePage)
{
    // A licence of side 2 in the same document is there to show that the frame, set up for side 1,
    // neither lists nor changes it.
    Exec(u"insert into licence (tranzit_doc_id, side_no, licence_num, licence_org) values "
         "(4, '2', 'L-OTHER', 'ФКЦБ')"_s);
    TTrzt_LicencePropsF frame;
    frame.Setup(4, u"1"_s, false);
    EXPECT_TRUE(frame.Rows().IsEmpty()) << "the other side's licence is not listed";

    Answer([](QDialog &d) { Fill(d, u"L-1"_s, u"ФСФР"_s); }, true);
    frame.bt_AddClick();
    // This dialog is filled and then rejected. The changed data raises a question, and the IDNO
    // queued below answers it.
    Answer([](QDialog &d) { Fill(d, u"L-2"_s, u"Банк России"_s); }, false);
    (*m_messages)->QueueAnswer(IDNO); // "Данные были изменены. Сохранить?"
    frame.bt_AddClick();
    EXPECT_EQ(frame.Rows().RecordCount(), 1) << "a cancelled new licence is dropped";
    // The date was typed as 15.03.2021 and is held in the row as a real date.
    EXPECT_EQ(frame.Rows().FieldByName(u"licence_date"_s).AsDateTime().date(),
              QDate(2021, 3, 15));
    EXPECT_TRUE(frame.IsModified());
    // The single row is the seeded one of side 2. The new licence exists just in the frame so far.
    EXPECT_EQ(Value(u"select count(*) from licence"_s).toInt(), 1) << "nothing written yet";

    frame.resize(860, 160);
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        test::TShotFolder::HasContent(test::TShotFolder().Save(frame, u"trzt_licences"_s)));
    frame.Save();
    frame.SaveCommitted();
    EXPECT_FALSE(frame.IsModified());
    // L-1 received the side number 1 from the frame's set-up, since the dialog was given none. The
    // final 2 is the count of all rows.
    EXPECT_EQ(Stored(), (QStringList{u"L-1|1|ФСФР"_s, u"L-OTHER|2|ФКЦБ"_s, u"2"_s}));

    // Editing, then deleting after the question.
    Answer([](QDialog &d) { Fill(d, u"L-1A"_s, u"ФСФР России"_s); }, true);
    // The frame holds one licence, so that is the one the edit applies to.
    frame.bt_EditClick();
    frame.Save();
    frame.SaveCommitted();
    // The total is still 2, so the edit changed the stored row and did not add another.
    EXPECT_EQ(Stored(), (QStringList{u"L-1A|1|ФСФР России"_s, u"L-OTHER|2|ФКЦБ"_s, u"2"_s}));
    (*m_messages)->QueueAnswer(IDNO);
    frame.bt_DelClick();
    EXPECT_EQ(frame.Rows().RecordCount(), 1);
    (*m_messages)->QueueAnswer(IDYES);
    // After IDYES the licence leaves the list, and its row leaves the table with the save that
    // follows.
    frame.bt_DelClick();
    EXPECT_EQ((*m_messages)->Shown().last(),
              u"Вы действительно хотите удалить данную лицензию?"_s);
    frame.Save();
    frame.SaveCommitted();
    EXPECT_EQ(Stored(), (QStringList{u"L-OTHER|2|ФКЦБ"_s, u"1"_s}));

    // A read-only list offers no buttons.
    frame.Setup(4, u"2"_s, true);
    // The same frame is set up again for side 2 and now lists the licence it left out before.
    EXPECT_FALSE(frame.findChild<QPushButton *>(u"bt_Add"_s)->isEnabled());
    EXPECT_EQ(frame.Rows().RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TrztLicenceTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
