#include "agreement_page_fixture.h"

#include <transit/tranzit_pages.h>

#include <foundation/zip/zip_memory.h>
#include <tests/support/widget_shot.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void AgreementPageTest::SetUp()
{
    TranzitPageTest::SetUp();
    if (!m_ready)
        return;
    Exec(u"insert into persons (person_code, short_name, name, is_deponent) values "
         "('DEP000000001', 'Мы', 'Наш депозитарий', 'Y'), "
         "('DEP000000002', 'Соседи', 'Соседний депозитарий', 'Y'), "
         "('DEP000000003', 'Гарант', 'Гарантирующий банк', 'Y')"_s);
}

int AgreementPageTest::AddAgreement(int descriptor, TDocStatus status)
{
    const int docId = AddDoc(TDocType::dtTranzit, status, TDocKeepStatus::dksWork, u"A-1"_s);
    Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
         "recipient_code, contragent_code) values (:d, :od, 'Y', 'DEP000000001', "
         "'DEP000000002', 'DEP000000002')"_s,
         {{u"d"_s, docId}, {u"od"_s, descriptor}});
    return docId;
}

int AgreementPageTest::CurrentVersion(int docId) const
{
    return Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d and "
                 "is_current = 'Y'"_s,
                 {{u"d"_s, docId}})
        .toInt();
}

std::unique_ptr<TfrmEditOrder> AgreementPageTest::Edit(int docId)
{
    auto editor = std::make_unique<TfrmEditOrder>(ProgramOrderPages());
    editor->OpenDocument(docId);
    editor->ShowPage(0);
    return editor;
}

void AgreementPageTest::Shoot(QWidget &widget, const QString &name, QSize size)
{
    widget.resize(size);
    widget.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TShotFolder::HasContent(TShotFolder().Save(widget, name)));
}

QByteArray AgreementPageTest::Rtf(const QString &text)
{
    return "{\\rtf1\\ansi\\deff0\\pard " + text.toLatin1() + "\\par}";
}

QByteArray AgreementPageTest::ZippedRtf(const QString &text)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"agreement.rtf"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Rtf(text));
    file.close();
    return ZipFileToBytes(path);
}

} // namespace tarn::test
