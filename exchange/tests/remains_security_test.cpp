// The securities rests window against the SOAP peer: the depositor lookups follow the
// depository, a search sends empty texts for what is not filled, a second search replaces the
// rows, and the export carries the window's caption.

#include "transport_test_fixture.h"

#include <exchange/incoming/ws_receiver.h>
#include <exchange/widgets/webservice/remains_security_form.h>
#include <foundation/data/memory_dataset.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/soap_peer.h>
#include <tests/support/widget_shot.h>

#include <QJsonArray>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds a GetRests answer with one <rest> per given section. The rows differ only in
// section_code, so a test can tell by that field which answer a row came from: {"S1", "S2"} gives
// two rows, and an empty list gives a bare <rests></rests>.
QString restsXml(const QStringList &sections)
{
    QString rows;
    for (const QString &section : sections)
        rows += u"<rest><section_code>%1</section_code><section_type>T</section_type>"
                "<section_state>A</section_state><section_status>O</section_status>"
                "<security_code>SEC</security_code><security_name>Облигация</security_name>"
                "<security_reg_num>4-02</security_reg_num><value>1500</value></rest>"_s.arg(section);
    return u"<rests>"_s + rows + u"</rests>"_s;
}

class RemainsSecurityTest : public TransportFixture
{
protected:
    void SetUp() override
    {
        // Checked before the base SetUp, so nothing else is prepared when the peer cannot run.
        if (const QString reason = SoapPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        TransportFixture::SetUp();
        // GTEST_SKIP in the base class returns only from the base SetUp, so the skip has to be
        // tested again here.
        if (IsSkipped())
            return;
        // This code is the first value of each GetRests request, and choosing it as the depository
        // switches the depositor lookup to the clients.
        TCryptoTestEnv::SetSysParam(u"OWN_CODE"_s, u"ДЕП01"_s);
        // The peer has to be running before the settings below are stored, as its URL and CA file
        // are read from the object.
        m_peer = std::make_unique<SoapPeer>();
        ASSERT_EQ(m_peer->Error(), QString());
        SettingsStore()->SetStr(u"WS_URL"_s, m_peer->Url());
        SettingsStore()->SetStr(u"TLS_CAFILE"_s, m_peer->CaFile());
        m_receiver.SetCryptoManager(&m_env->Manager());
        // QVT000000000 is the depository the form opens with, ДЕП01 is the own code set above, and
        // ФИЛ01 is the one row here that meets IS_ENTRUSTOR = 'Y'.
        ExecSQL(u"insert into persons (person_code, short_name, is_entrustor) values "
                "('QVT000000000', 'Депозитарий', 'N'), ('ДЕП01', 'Свой', 'N'), "
                "('ФИЛ01', 'Филиал', 'Y')"_s);
    }

    // GoogleTest calls TearDown after a skipped SetUp too, so m_peer may still be null here;
    // reset() accepts that.
    void TearDown() override
    {
        m_peer.reset();
        TransportFixture::TearDown();
    }

    // Finds a widget by its object name. ASSERT_TRUE cannot be used in a function that returns a
    // value, so a wrong name is recorded as a failure and the null pointer still goes back to the
    // caller.
    template <class T> T *child(QWidget &form, const QString &name)
    {
        T *found = form.findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    std::unique_ptr<SoapPeer> m_peer;
    TWSReceiver m_receiver;
    TShotFolder m_shots;
};

TEST_P(RemainsSecurityTest, SearchesReplaceTheRowsAndTheExportCarriesTheCaption)
{
    // Declared before the form, so it is destroyed after it and covers the form's whole life.
    ScopedScriptedMessages messages;
    TfRemainsSecurity form(m_receiver);
    auto *depository = child<TCodeEdit>(form, u"edREESTR_COD"_s);
    auto *depositor = child<TCodeEdit>(form, u"edDeponentC"_s);
    auto *account = child<TCodeEdit>(form, u"edDepoAccC"_s);
    auto *gotoExcel = child<QPushButton>(form, u"btGotoExcel"_s);
    EXPECT_EQ(depository->text(), u"QVT000000000"_s);
    EXPECT_FALSE(gotoExcel->isEnabled());

    // The depositors offered follow the depository.
    EXPECT_TRUE(depositor->GetSQLText().contains(u"IS_ENTRUSTOR = 'Y'"_s));
    EXPECT_EQ(depositor->CaptionDialog(), u"Филиалы и доверители"_s);
    depository->SetCode(u"ДЕП01"_s);
    EXPECT_EQ(depositor->GetSQLText(), u"select person_code, short_name from q_clients"_s);
    EXPECT_EQ(depositor->CaptionDialog(), u"Клиенты и инвесторы"_s);
    // Back to the initial depository, which the request checked below expects as its second value.
    depository->SetCode(u"QVT000000000"_s);

    // Required fields first.
    form.btFindClick();
    EXPECT_EQ(messages->Shown(), QStringList{u"Не заполнены обязательные поля!"_s});
    // The refusal comes from the form itself: with depositor and account empty, no request reaches
    // the peer.
    EXPECT_TRUE(m_peer->Calls(u"GetRests"_s).isEmpty());

    depositor->SetCode(u"ФИЛ01"_s);
    account->SetCode(u"ACC-1"_s);
    EXPECT_EQ(account->CaptionDialog(), u"Счета депонента ФИЛ01"_s);
    m_peer->SetRests(restsXml({u"S1"_s, u"S2"_s}));
    form.btFindClick();
    ASSERT_TRUE(form.Result());
    EXPECT_EQ(form.Result()->RecordCount(), 2);
    EXPECT_TRUE(gotoExcel->isEnabled());
    const QList<QJsonObject> calls = m_peer->Calls(u"GetRests"_s);
    ASSERT_EQ(calls.size(), 1);
    // Own code, depository, depositor, account, then the empty section and security.
    EXPECT_EQ(calls[0][u"values"_s].toArray().toVariantList(),
              (QVariantList{u"ДЕП01"_s, u"QVT000000000"_s, u"ФИЛ01"_s, u"ACC-1"_s, QString(),
                            QString()}));

    // One row after two: a count of 1 rather than 3 shows that the rows were replaced, not
    // appended, and S9 that they come from the new answer.
    m_peer->SetRests(restsXml({u"S9"_s}));
    form.btFindClick();
    ASSERT_TRUE(form.Result());
    EXPECT_EQ(form.Result()->RecordCount(), 1);
    EXPECT_EQ(form.Result()->FieldByName(u"section_code"_s).AsString(), u"S9"_s);
    auto *grid = child<TFiltereddxDBGrid>(form, u"grdSecurity"_s);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    m_shots.Save(form, u"remains_security"_s);

    const QString file = File(u"rests.xlsx"_s);
    form.ExportTo(file);
    // A1 holds the caption and row 3 the first record. section_code is the first of the eight
    // fields and value the eighth, hence columns A and H; print joins them as "S9 1500".
    const QByteArray cells = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws["A1"].value)
print(ws["A3"].value, ws["H3"].value)
)",
                                       {file});
    EXPECT_EQ(QString::fromUtf8(cells).trimmed(), u"Остатки ценных бумаг\nS9 1500"_s);

    // "Очистить поля" empties the fields and the grid.
    form.btClearClick();
    EXPECT_EQ(depositor->text(), QString());
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

// A refusal of the service is shown, and the grid shows nothing of the earlier answer.
TEST_P(RemainsSecurityTest, AServiceErrorIsShownAndLeavesNoRows)
{
    ScopedScriptedMessages messages;
    TfRemainsSecurity form(m_receiver);
    child<TCodeEdit>(form, u"edDeponentC"_s)->SetCode(u"ФИЛ01"_s);
    child<TCodeEdit>(form, u"edDepoAccC"_s)->SetCode(u"ACC-1"_s);
    // A successful search comes first, so that there is a row for the failed one to clear.
    m_peer->SetRests(restsXml({u"S1"_s}));
    form.btFindClick();
    ASSERT_TRUE(form.Result());
    m_peer->SetFailure({u"error"_s, u"GetRests"_s, 0, 405, u"Нет доступа"_s});
    form.btFindClick();
    EXPECT_FALSE(form.Result());
    // The message joins the service's text with its code, here 405.
    EXPECT_EQ(messages->Shown().last(), u"Нет доступа (код ошибки: 405)"_s);
    EXPECT_EQ(child<TFiltereddxDBGrid>(form, u"grdSecurity"_s)->model()->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, RemainsSecurityTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
