// Transit documents of the types shown as XML open and print through the XML formats' print
// view when the program has it, and are named as not viewable without it.

#include "doc_manager_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class DocManagerXmlView : public test::DocManagerTest
{
};

TEST_P(DocManagerXmlView, XmlViewedTypesGoToThePrintViewWhenItIsThere)
{
    const int statement = AddDoc(TDocType::dtTranzit, TDocStatus::dsReceived);
    AddTranzitRow(statement, u"5CUST06"_s);
    const int untyped = AddDoc(TDocType::dtTranzit, TDocStatus::dsReceived);
    AddTranzitRow(untyped, u"QVT0STND"_s);

    EXPECT_TRUE(m_manager.OpenDocument(statement));
    EXPECT_TRUE(m_manager.PrintDocument(statement, false, false));
    EXPECT_EQ(m_messages->Shown(),
              (QStringList{u"Этот тип документов пока не поддерживает просмотр ;("_s,
                           u"Этот тип документов пока не поддерживает печать ;("_s}));

    QStringList shown;
    m_manager.Parts().Presenter.ShowXMLDocument = [&shown](int docId, bool preview) {
        shown << QString::number(docId) + (preview ? u" preview"_s : u" print"_s);
    };
    EXPECT_TRUE(m_manager.OpenDocument(statement));
    EXPECT_TRUE(m_manager.PrintDocument(statement, false, false));
    EXPECT_TRUE(m_manager.PrintDocument(statement, true, false));
    EXPECT_EQ(shown, (QStringList{QString::number(statement) + u" preview"_s,
                                  QString::number(statement) + u" print"_s,
                                  QString::number(statement) + u" preview"_s}));
    EXPECT_EQ(m_messages->Shown().size(), 2);
    // Other transit types still open in the order editor.
    EXPECT_TRUE(m_manager.OpenDocument(untyped));
    EXPECT_EQ(m_editor->Edited, (QList<std::pair<int, bool>>{{untyped, false}}));
    EXPECT_EQ(shown.size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Db, DocManagerXmlView,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
