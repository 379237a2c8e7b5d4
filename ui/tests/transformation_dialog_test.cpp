// The choice of a stored transform and of the file a document is saved to.

#include <ui/dialogs/transformation_dialog.h>

#include <foundation/services/message_service.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Runs each test on both kinds of database, with two stored transforms of type TRANZIT and one of
// type ORDER. The tests drive the real dialog, finding its widgets by object name, while message
// boxes are answered from a script.
class TransformationDialog : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before the database is used.
        if (IsSkipped())
            return;
        // Id 5 goes in before id 3, yet the list is expected to show 3 first, so neither insertion
        // order nor the alphabet would satisfy the test. The null extension and the foreign type
        // are each needed by a check.
        exec(u"insert into transforms (transform_id, description, doc_type, ext, dos) values "
             "(5, 'В HTML', 'TRANZIT', 'htm', 'N'), (3, 'Печатная форма', 'TRANZIT', null, 'N'), "
             "(7, 'Чужое', 'ORDER', 'txt', 'N')"_s);
        ASSERT_TRUE(m_dir.isValid());
    }
    static QLineEdit &NameEdit(QDialog &dialog)
    {
        return *dialog.findChild<QLineEdit *>(u"FNEdit"_s);
    }
    static QListWidget &List(QDialog &dialog)
    {
        return *dialog.findChild<QListWidget *>(u"lbTransformations"_s);
    }

    // Holds the queued answers and keeps a record of the messages shown during the test.
    test::ScopedScriptedMessages m_messages;
    QTemporaryDir m_dir;
};

TEST_P(TransformationDialog, ListsTheTypesTransformsAndFollowsTheirExtension)
{
    TfrmTransformationDialog dialog(u"TRANZIT"_s);
    EXPECT_EQ(dialog.windowTitle(), u"Сохранить, используя преобразование"_s);
    // The row for no transform plus the two of type TRANZIT; the ORDER one must not appear.
    ASSERT_EQ(List(dialog).count(), 3);
    EXPECT_EQ(List(dialog).item(0)->text(), u"Без преобразований"_s);
    EXPECT_EQ(List(dialog).item(1)->text(), u"Печатная форма"_s);
    EXPECT_EQ(List(dialog).item(2)->text(), u"В HTML"_s);
    EXPECT_EQ(dialog.SelectedTransformId(), -1);
    // The name is set before a row is chosen, because choosing is what changes the extension: row
    // 2 turns doc.xml into doc.htm, and row 1, stored without an extension, brings back doc.xml.
    NameEdit(dialog).setText(m_dir.filePath(u"doc.xml"_s));
    List(dialog).setCurrentRow(2);
    EXPECT_EQ(dialog.SelectedTransformId(), 5);
    EXPECT_EQ(dialog.FileName(), m_dir.filePath(u"doc.htm"_s));
    List(dialog).setCurrentRow(1);
    EXPECT_EQ(dialog.FileName(), m_dir.filePath(u"doc.xml"_s));
    EXPECT_TRUE(test::TShotFolder::HasContent(
        test::TShotFolder().SaveWithTitleBar(dialog, u"transformation_dialog"_s)));
}

// OK checks the name: what it refuses keeps the dialog open with the reason, what it takes
// is given back with the chosen transform.
TEST_P(TransformationDialog, OkTakesOnlyAUsableFileName)
{
    // Opening the file for writing is enough to create it, empty, for the two overwrite cases. The
    // IDNO case has to leave it in place for the IDYES case after it.
    const QString existing = m_dir.filePath(u"old.htm"_s);
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *name;
        QString typed;
        int answer; // to the overwrite question; 0: none is asked
        bool accepted;
        QString fileName;
        QStringList shown;
    } cases[] = {
        {"a forbidden character", m_dir.filePath(u"a<b.htm"_s), 0, false, {},
         {u"Неверно указано имя файла"_s}},
        {"a folder", m_dir.path(), 0, false, {}, {u"Неверно указано имя файла"_s}},
        {"quotes are dropped", u"\""_s + m_dir.filePath(u"new.htm"_s) + u"\""_s, 0, true,
         m_dir.filePath(u"new.htm"_s), {}},
        {"an existing file kept", existing, IDNO, false, {},
         {u"Файл «%1» уже существует.\rПерезаписать?"_s.arg(existing)}},
        {"an existing file replaced", existing, IDYES, true, existing,
         {u"Файл «%1» уже существует.\rПерезаписать?"_s.arg(existing)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The record of messages grows over all the cases, so each one compares only what was
        // added after this point.
        const qsizetype before = m_messages->Shown().size();
        if (c.answer != 0)
            m_messages->QueueAnswer(c.answer);
        QString fileName;
        int transformId = 0;
        // Set up before the call, because ChooseTransformation does not return until its modal
        // dialog closes. The row is chosen before the name is typed, since choosing it may rewrite
        // the extension.
        test::WhenModalShown([&](QDialog *shown) {
            List(*shown).setCurrentRow(2);
            NameEdit(*shown).setText(c.typed);
            shown->accept();
            // A refused name leaves the dialog open, and without reject() the modal loop would
            // never end.
            if (shown->isVisible())
                shown->reject();
        });
        const bool ok = ChooseTransformation(u"TRANZIT"_s, fileName, transformId);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(fileName, c.fileName);
        if (ok) {
            EXPECT_EQ(transformId, 5);
        }
        EXPECT_EQ(m_messages->Shown().mid(before), c.shown);
    }
}

// Without stored transforms only the save dialog runs, and the file is written untransformed.
TEST_P(TransformationDialog, WithoutTransformsOnlyTheSaveDialogRuns)
{
    const QString target = m_dir.filePath(u"plain.xml"_s);
    // No transform has type REPORT, so the first modal dialog must be the file dialog. The
    // assertion leaves only this callback, not the test. accept() is protected in QFileDialog,
    // hence the call by name through the meta-object.
    test::WhenModalShown([&](QDialog *shown) {
        auto *files = qobject_cast<QFileDialog *>(shown);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), u"Сохранение документа"_s);
        files->selectFile(target);
        QMetaObject::invokeMethod(files, "accept");
    });
    QString fileName;
    int transformId = 0;
    ASSERT_TRUE(ChooseTransformation(u"REPORT"_s, fileName, transformId));
    EXPECT_EQ(fileName, target);
    // The same value that the list's row for no transform gives.
    EXPECT_EQ(transformId, -1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TransformationDialog,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
