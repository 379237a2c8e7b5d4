/*
 * Drives the import dialog through its pages without a user: a DBF file is written, its columns
 * are mapped to the fields of an owner list, the rows are converted, and accepting the dialog puts
 * them into the list's model. The answers to message boxes are scripted beforehand, and the number
 * of boxes shown is part of what is checked. One test follows an import to its end. The other has
 * it refused because of the depositor code, then goes back and offers a file that cannot be read.
 * The order matters, since columns can be dropped only after a file has been read, and the
 * converted rows exist only after the mapping.
 */
#include <ownerlists/forms/ol_import_dialog.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/tests/owner_list_dbf_fixture.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/dataset.h>
#include <tests/support/qt_printers.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/widget_shot.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// Names are put in capitals so that the checks do not depend on how the file or the dialog spells
// them.
QStringList names(const QTreeWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result << list->topLevelItem(i)->text(0).toUpper();
    return result;
}

// Returns null when no column has that name. A column that has already been mapped is no longer
// found in the left list.
QTreeWidgetItem *item(const QTreeWidget *list, const QString &name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            return list->topLevelItem(i);
    return nullptr;
}

// Reads the owners from the model rather than from the dialog, as "code name". Sorting frees the
// checks from the order in which the import adds rows.
QStringList shareholderCodes(TDBOrder62 &model)
{
    QStringList codes;
    model.ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
        codes << set.RowValue(row, set.FieldByName(u"sh_dtl_code"_s).Index()).toString() + u" "_s +
                     set.RowValue(row, set.FieldByName(u"name"_s).Index()).toString();
    });
    codes.sort();
    return codes;
}

} // namespace

class OwnerListImportDialog : public test::ImportOrderTest
{
protected:
    // A DOS file whose owner column is called "KOD" (not mapped by name).
    QString writeDosFile()
    {
        const QString path = m_files.filePath(u"spisok.dbf"_s);
        // OW1 has two rows with different securities, so three rows of the file stand for two
        // owners. The letters Ё and Щ show whether the cp866 bytes were decoded properly.
        test::WriteDbfWithPython(
            path, u"cp866"_s,
            u"kod C(20); name C(60); securityid C(15); quantity N(12,2); fixdate D; firmid C(12); "
            "pledge C(5)"_s,
            {{u"OW1"_s, u"Ёлкина Юлия"_s, u"SEC1"_s, u"10"_s, u"2024-05-01"_s, u"DEP01"_s, u""_s},
             {u"OW1"_s, u"Ёлкина Юлия"_s, u"SEC2"_s, u"5"_s, u"2024-05-01"_s, u"DEP01"_s, u"да"_s},
             {u"OW2"_s, u"Щукин Пётр"_s, u"SEC1"_s, u"1"_s, u"2024-05-01"_s, u"DEP01"_s, u""_s}});
        return path;
    }

    QTemporaryDir m_files;
    test::TShotFolder m_shots;
};

// The three steps: the DOS file read right, the mapping made by name and by a drop (a lossy
// drop asks first), the converted rows, and OK importing them into the list.
TEST_P(OwnerListImportDialog, TheWizardMapsConvertsAndImports)
{
    test::ScopedScriptedMessages messages;
    test::TImportOrderList list = test::OpenImportOrderList();
    TfrmO62_ImportDialog dialog(nullptr, list.Model.get(), u"RUB"_s, false);
    // The code equals the FIRMID of the file's rows. With a different one the import is refused,
    // as the next test shows.
    dialog.SetInitiatorCode(u"DEP01"_s);
    dialog.findChild<QComboBox *>(u"cbCod"_s)->setCurrentIndex(2);
    dialog.SetFileName(writeDosFile());
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), u"Импорт информации о Списке владельцев - Выбор файла"_s);
    m_shots.SaveWithTitleBar(dialog, u"ol_import_file"_s);

    dialog.GoNext();
    EXPECT_EQ(dialog.CurrentStep(), 1);
    EXPECT_EQ(names(dialog.lvLeft()), QStringList{u"KOD"_s}) << "no namesake";
    // Six of the seven columns find a field of the same name. KOD is the one left over, and it has
    // to be dropped by hand.
    EXPECT_EQ(names(dialog.lvBottom()), (QStringList{u"NAME"_s, u"SECURITYID"_s, u"QUANTITY"_s,
                                                     u"PLEDGE"_s, u"FIRMID"_s, u"FIXDATE"_s}));
    // From here an unexpected question is answered with "no", so a drop that asks without need
    // also fails by returning false.
    messages->SetDefaultAnswer(IDNO);
    EXPECT_FALSE(dialog.DropMapping(item(dialog.lvLeft(), u"KOD"_s), item(dialog.lvRight(), u"INN"_s)))
        << "a text into a shorter one asks";
    EXPECT_EQ(messages->Shown().size(), 1);
    // The reverse drop is turned down without a question: the count of messages is still one after
    // the next drop.
    EXPECT_FALSE(dialog.DropMapping(item(dialog.lvRight(), u"INN"_s),
                                    item(dialog.lvLeft(), u"KOD"_s)))
        << "only from the file's list onto the list's";
    EXPECT_TRUE(dialog.DropMapping(item(dialog.lvLeft(), u"KOD"_s),
                                   item(dialog.lvRight(), u"OwnerID"_s)));
    EXPECT_EQ(messages->Shown().size(), 1) << "a text of the same size does not ask";
    EXPECT_TRUE(names(dialog.lvLeft()).isEmpty());
    m_shots.SaveWithTitleBar(dialog, u"ol_import_mapping"_s);

    dialog.GoNext();
    EXPECT_EQ(dialog.CurrentStep(), 2);
    ASSERT_EQ(dialog.ConvertedRows().size(), 3);
    // Index 1 is the second row of OW1, so conversion keeps one row per line of the file and does
    // not merge owners yet.
    EXPECT_EQ(dialog.ConvertedRows().at(1).Value(u"Name"_s), u"Ёлкина Юлия"_s);
    EXPECT_EQ(dialog.ConvertedRows().at(1).Value(u"FIXDATE"_s), u"2024-05-01"_s);
    EXPECT_TRUE(dialog.findChild<QPushButton *>(u"btOk"_s)->isEnabled());
    m_shots.SaveWithTitleBar(dialog, u"ol_import_result"_s);

    // The answer is switched before accepting, so that questions asked during the import do not
    // stop it.
    messages->SetDefaultAnswer(IDYES);
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << messages->Shown().join(u"\n"_s).toStdString();
    // The two rows of OW1 have become one owner. OLD1, who was in the list when it was opened, is
    // gone, so the import replaces the list instead of adding to it.
    EXPECT_EQ(shareholderCodes(*list.Model),
              (QStringList{u"OW1 Ёлкина Юлия"_s, u"OW2 Щукин Пётр"_s}));
}

// A refused import keeps the dialog open on its last page and the list as it was; a file that
// is no table is reported and forgotten.
TEST_P(OwnerListImportDialog, ARefusalKeepsTheDialogOpenAndABadFileIsForgotten)
{
    test::ScopedScriptedMessages messages;
    messages->SetDefaultAnswer(IDYES);
    test::TImportOrderList list = test::OpenImportOrderList();
    TfrmO62_ImportDialog dialog(nullptr, list.Model.get(), u"RUB"_s, false);
    // The file says DEP01, and this mismatch is what gets the import refused.
    dialog.SetInitiatorCode(u"OTHER"_s);
    dialog.findChild<QComboBox *>(u"cbCod"_s)->setCurrentIndex(2);
    dialog.SetFileName(writeDosFile());
    dialog.open();
    dialog.GoNext();
    // KOD is mapped just as in the successful run, which leaves the depositor code as the
    // difference between the two.
    dialog.DropMapping(item(dialog.lvLeft(), u"KOD"_s), item(dialog.lvRight(), u"OwnerID"_s));
    dialog.GoNext();
    // Accepting normally closes a dialog. Here it must stay visible, because the import did not
    // take place.
    dialog.done(QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messages->Shown().contains(
        u"Код депонента в импортируемом файле отличен от указанного в поручении"_s));
    EXPECT_EQ(shareholderCodes(*list.Model), QStringList{u"OLD1 Старый"_s});

    const QString bad = m_files.filePath(u"bad.dbf"_s);
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a table");
    file.close();
    // Two steps back lead from the result page, step 2, to the file page, step 0.
    dialog.GoBack();
    dialog.GoBack();
    // The file is read as soon as its name is set, so the error appears without going to the next
    // page. Both the edit field and the stored name must then be empty.
    dialog.SetFileName(bad);
    EXPECT_TRUE(messages->Shown().last().startsWith(u"Ошибка при чтении файла «"_s + bad));
    EXPECT_TRUE(dialog.findChild<QLineEdit *>(u"edtFileName"_s)->text().isEmpty());
    EXPECT_TRUE(dialog.FileName().isEmpty());
}

// The suite runs once for each of the two database kinds.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerListImportDialog,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
