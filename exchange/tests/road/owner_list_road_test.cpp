// The road of one corporate action as the clerk drives it through the windows: the depository's
// notice received and looked at in the quick view; "Распоряжение по сбору списка" made from the
// corporate action, its owner chosen in the owner-list editor from the owner directory, the
// balance and the encumbrance typed on the client's page, "Закончить ввод", the check, signing
// and sending; the depository accepts the list and reports it registered. An amendment made
// from the main window removes the registered owner, picked from the registered list; the
// notice of consent goes too and comes back accepted. The notices are looked at in their quick
// view.

#include "owner_list_steps.h"
#include "road_child.h"
#include "road_orders.h"
#include "road_program.h"
#include "road_steps.h"

#include <exchange/importers/corp_action_reports.h>
#include <exchange/importers/doc_importers.h>
#include <exchange/importers/report_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/order_receiver.h>
#include <exchange/incoming/receive_run.h>
#include <exchange/widgets/dictionary/apply_update_form.h>
#include <exchange/widgets/outgoing/send_docs_dialog.h>

#include <crypto/crypto_services.h>
#include <crypto/tests/crypto_workstation_fixture.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <ownerlists/forms/ol_advice_pages.h>
#include <ownerlists/forms/ol_corpact_pages.h>
#include <ownerlists/forms/ol_order62_view.h>
#include <ownerlists/forms/ol_owner_list.h>
#include <ownerlists/forms/ol_pages.h>
#include <ownerlists/ownerlists.h>
#include <shell/doc_list/main_view.h>
#include <shell/doc_printing_hooks.h>
#include <shell/main_window.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/depository_peer.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <tests/support/build_paths.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The depositor, its inter-depository account and the corporate action of the road.
constexpr char16_t kDepositorCode[] = u"DEP000000001";
constexpr char16_t kDepositorAccount[] = u"ML0000000022";
constexpr char16_t kCorpActionReference[] = u"KD-2026-0042";
// The owner the list discloses, a client of the owner directory.
constexpr char16_t kOwnerCode[] = u"CL-0001";

// Categories of the document list: corporate actions and their notices.
constexpr int kCorpActionsCategory = 55;
constexpr int kNoticesCategory = 57;

// The depository's notice of the road's meeting: a voluntary list ("VOLU") of the owners of
// 100 shares RU0001 on the depositor's account, as the peer packs a report archive.
QJsonObject ownerListNoticeSpec()
{
    const QString fixing = u"2026-03-01"_s;
    const QString finish = QDate::currentDate().addDays(30).toString(Qt::ISODate);
    // Records are passed one by one: a braced single record would become the array itself.
    const auto table = [](const QString &name, const QString &fields,
                          std::initializer_list<QJsonArray> records) {
        QJsonArray rows;
        for (const QJsonArray &record : records)
            rows.append(record);
        return QJsonObject{{u"name"_s, name}, {u"fields"_s, fields}, {u"records"_s, rows}};
    };
    const QJsonArray tables{
        table(u"loadreg.dbf"_s,
              u"REFERENCE C(30); OUTER_REFE C(30); C_T_CODE C(4); C_T_NAME C(254); "
              "ISSUER_COD C(12); ISSUER_NAM C(254); FIXING_DAT D; FINISH_DAT D; TFINISH_DA C(8); "
              "PROVISION C(1); CURRENCY_C C(3); R_D_CODE C(4); R_D_NAME C(254); TRANSF_PRO C(1); "
              "CORP_ADD_T C(1); REGISTRAR C(254); MEET_DATE D; ADD_INFO C(254)"_s,
              {QJsonArray{QString::fromUtf16(kCorpActionReference), u"EXT-77"_s, u"XMET"_s,
                          u"Внеочередное общее собрание акционеров"_s, u"ISS001"_s,
                          u"ПАО «Эмитент»"_s, fixing, finish, u"15:30:00"_s, u"M"_s, u"RUB"_s,
                          u"VOLU"_s, u"Добровольное раскрытие"_s, u"N"_s, u"2"_s,
                          u"АО «Регистратор»"_s, u"2026-04-10"_s,
                          u"Список раскрывается по состоянию на дату фиксации"_s}}),
        table(u"crprests.dbf"_s,
              u"REST_TYPE C(1); DEPO_ACC_C C(12); SECURITY_C C(12); SHORT_NAME C(60); "
              "REST N(19,6); F_DATE D"_s,
              {QJsonArray{u"1"_s, QString::fromUtf16(kDepositorAccount), u"RU0001"_s, u"Акции А"_s,
                          100, fixing}}),
        table(u"crpsecur.dbf"_s, u"SECURITY_C C(12); SHORT_NAME C(60); ISIN_CODE C(12)"_s,
              {QJsonArray{u"RU0001"_s, u"Акции А"_s, u"RU000A0JX0J2"_s}}),
        table(u"crpfield.dbf"_s, u"BLOCK_NAME C(100); REG_FIELD_ C(100)"_s, {}),
        table(u"crpdetl.dbf"_s, u"EVENT_DATE D; DETAIL C(254)"_s,
              {QJsonArray{u"2026-04-10"_s, u"Собрание в форме совместного присутствия"_s}}),
    };
    const QJsonObject header{{u"OUT_FORM"_s, u"GS161"_s},
                             {u"REPORT_ID"_s, 4200},
                             {u"REG_NO"_s, u"У-4200"_s},
                             {u"REG_DATE"_s, QDate::currentDate().toString(Qt::ISODate)},
                             {u"TREG_DATE"_s, u"10:00:00"_s},
                             {u"MAKER_CODE"_s, u"QVT000000000"_s},
                             {u"PERSON_COD"_s, QString::fromUtf16(kDepositorCode)},
                             {u"RECIV_CODE"_s, QString::fromUtf16(kDepositorCode)}};
    return {{u"package"_s, u"N4200.CRY"_s},
            {u"zip"_s, u"rep4200.zip"_s},
            {u"header"_s, header},
            {u"tables"_s, tables},
            {u"files"_s, QJsonObject{{u"loadreg.rpt"_s, QString()}}}};
}

// The clerk at the boxes that come on their own (a check's list of findings, a run's closing
// box): each is read, with the findings of the last check, and closed, which goes on, or, while
// StopToFix is set, answered "Исправить" where it offers that. Watches the whole application
// while it lives.
class TBoxReader final : public QObject
{
public:
    TBoxReader() { qApp->installEventFilter(this); }
    ~TBoxReader() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(TBoxReader)

    // The texts of the boxes read, the details after the message.
    const QStringList &Boxes() const { return m_boxes; }
    bool StopToFix = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || watched->objectName() != u"frmExtDialog"_s)
            return false;
        auto *box = static_cast<QDialog *>(watched);
        QTimer::singleShot(0, box, [this, box] {
            const auto *text = box->findChild<QLabel *>(u"lbText"_s);
            const auto *details = box->findChild<QPlainTextEdit *>(u"mmText"_s);
            m_boxes << (text ? text->text() : QString()) + u'\n' +
                           (details ? details->toPlainText() : QString()) +
                           SyntaxChecker().ErrorLines().join(u'\n');
            auto *fix = box->findChild<QPushButton *>(u"OKBtn"_s);
            if (StopToFix && fix && fix->text() == u"Исправить"_s)
                fix->click();
            else
                box->reject();
        });
        return false;
    }

private:
    QStringList m_boxes;
};

// One workstation of the depositor with the order catalog as shipped, beside the depository
// over the exchange folder, on both databases: the program's services with the owner lists'
// pages and windows, the folder transport, a receive registry with the program's importers,
// and the main window whose "Получить документы" runs it.
class OwnerListRoadTest : public CryptoWorkstationTest
{
protected:
    OwnerListRoadTest() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override
    {
        CryptoWorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetRoadSettings(m_env->Dir());
        for (const QString &folder : {u"in"_s, u"out"_s})
            QDir().mkpath(File(folder));
        seed();

        RegisterProgramServices();
        RegisterOwnerListPages();
        RegisterOwnerListAdvicePages();
        RegisterCorpActionPages();
        RegisterNewOrderDialog();
        RegisterDocPrintingHooks();
        RegisterCorpActionReportForms();
        m_env->InstallInProgram();
        m_folderSender = std::make_unique<TProgramFolderSender>(m_env->Manager());
        RegisterDocImporters(m_importers);
        TOrderReceiver &receiver = m_receivers.Add(std::make_unique<TDirOrderReceiver>());
        receiver.SetCryptoManager(&m_env->Manager());
        receiver.SetImporters(&m_importers);
        receiver.ShowResults = false;

        m_peer = std::make_unique<TDepositoryPeer>(m_env->Pki(), File(u"out"_s), File(u"in"_s));
        m_peer->ParticipantCode = QString::fromUtf16(kDepositorCode);
        m_peer->RegisterReport = true;
        m_peer->RegisterXsd =
            SourcePath(u"xml/tests/data/register/owner_register.xsd");

        // Input, checking and signing as separate steps.
        SettingsStore()->SetStr(u"SIMPLE_PROCESS"_s, u"no"_s);
        m_window = std::make_unique<TfrmMain>(nullptr, std::make_unique<TRoadExchange>(*this));
        m_window->show();
        m_window->showNormal();
        m_window->resize(1280, 600);
        QCoreApplication::processEvents();
        m_steps = std::make_unique<TOrderListSteps>(*m_window);
        m_lists = std::make_unique<TOwnerListSteps>(*m_window, m_shots, [this] { return Shown(); });
    }

    void TearDown() override
    {
        m_lists.reset();
        m_steps.reset();
        m_window.reset();
        for (const QString &form : {u"GS062"_s, u"GS070"_s, u"GS610"_s, u"IS062"_s})
            TReportImporter::SetFormStep(form, {});
        TReportImporter::SetLoadXmlRegister({});
        m_folderSender.reset();
        CryptoServices().CryptoManager.reset();
        CryptoWorkstationTest::TearDown();
    }

    // What the road finds in place: the own depositor and the depository, the security, the
    // owner directory's client with its registration document (an id clear of the counter's
    // first values) and its one owner account, the depository's dictionaries the pages look
    // codes up in (as its directory updates bring them), and the clerk's rights.
    void seed()
    {
        SetControlVar(u"SYS"_s, u"OWN_CODE"_s, QString::fromUtf16(kDepositorCode));
        ExecSQL(u"insert into persons (person_code, short_name, is_deponent) values "
                "('QVT000000000', 'Депозитарий', 'N'), ('DEP000000001', 'Свой депонент', 'Y')"_s);
        ExecSQL(u"insert into accounts (person_code, account_type, account_code) values "
                "('DEP000000001', 'L', 'ML0000000022')"_s);
        ExecSQL(u"insert into securities (security_c, short_name, dc) values "
                "('RU0001', 'Акции А', 'QVT')"_s);
        ExecSQL(u"insert into rd_owner_list (owner_list_id, person_code, state, person_type, "
                "name, short_name, inn, ogrn, reg_country, reg_index, reg_address) values "
                "(1, 'CL-0001', 'A', 'LEGL', 'ООО «Владелец один»', 'Владелец один', "
                "'7700000001', '1027700000001', 'RU', '101000', 'Москва, ул. Первая, 1')"_s);
        ExecSQLFmt(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                   "doc_type, doc_num, doc_date, org) values (900, 1, 'DO', 'OGRN', "
                   "'1027700000001', :issued, 'Межрайонная ИФНС № 46')"_s,
                   {{u"issued"_s, QDateTime(QDate(2002, 7, 1), QTime(0, 0))}});
        ExecSQL(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
                "account_code) values (1, 1, '01', 'A-0001')"_s);
        ExecSQL(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
                "fixed_name, display_order, in_use) values "
                "('MESF', 'NEWM', 'NEWM', 'Новый список', 'Y', 1, 'Y'), "
                "('MESF', 'AMND', 'AMND', 'Изменения к списку', 'Y', 2, 'Y'), "
                "('ACCT', '01', '01', 'Счет владельца', 'Y', 1, 'Y'), "
                "('LEGL', 'OGRN', 'OGRN', 'Свидетельство о присвоении ОГРН', 'Y', 1, 'Y'), "
                "('BLOK', 'PLDG', 'PLDG', 'Залог', 'Y', 1, 'Y'), "
                "('INFR', 'VOLU', 'VOLU', 'Добровольное раскрытие', 'Y', 1, 'Y'), "
                "('EVNT', 'XMET', 'XMET', 'Внеочередное общее собрание акционеров', 'Y', 1, "
                "'Y')"_s);
        GrantOrderRoadRights();
        ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                "values (1, 'CREATE', 1)"_s);
    }

    // "Получить документы" of the main window; the run's protocol is kept.
    void Receive()
    {
        m_receiveLog.clear();
        for (TOrderReceiver *receiver : ConfiguredReceivers(m_receivers))
            m_receiveLog += ReceiveDocuments(*receiver).LogLines;
    }

    QVariant Value(const QString &sql, const QVariantMap &binds = {}) const
    {
        return GetSQLValueFmt(sql, binds);
    }
    QString Shown() const { return (m_messages->Shown() + m_boxes.Boxes()).join(u'\n'); }
    QString ReceiveLog() const { return m_receiveLog.join(u'\n'); }

    // The document picked in the list of its category.
    void Pick(int docId, int category)
    {
        TfrmMainView &view = *m_window->GetMainView();
        view.LocateDocument(docId, category);
        view.SelectDocument(docId);
        m_window->UpdateActionAvailability(docId, true);
    }

    // The document picked in the list of its category, with the quick view open, shown in a
    // picture of the window; the quick view is closed afterwards.
    void ShowInQuickView(int docId, int category, const QString &shot)
    {
        QAction &pane = m_steps->Action(u"acViewPreview"_s);
        if (!pane.isChecked())
            pane.trigger();
        Pick(docId, category);
        TfrmMainView &view = *m_window->GetMainView();
        view.RefreshDocSt();
        QCoreApplication::processEvents();
        auto *box = view.findChild<QScrollArea *>(u"sbPreview"_s);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(*m_window, shot)));
        // Looked at, the pane is closed again: an owner list shown there holds the open list
        // that an editor opened meanwhile would take for its own.
        pane.trigger();
    }

    // Step 1: the depository's notice arrives and is received from the main window; the new
    // corporate action's document.
    int ReceiveTheNotice()
    {
        const QString spec = File(u"notice.json"_s);
        QFile out(spec);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(ownerListNoticeSpec()).toJson());
        out.close();
        EXPECT_TRUE(m_peer->SendReport(spec)) << m_peer->Error().toStdString();
        m_steps->Action(u"acReceiveDocs"_s).trigger();
        return Value(u"select doc_id from ol_corp_actions where reference = :r"_s,
                     {{u"r"_s, QString::fromUtf16(kCorpActionReference)}})
            .toInt();
    }

    // The corporate action opened from its list ("Открыть"); in its editor the clerk presses
    // what press names, and the document that makes opens in an editor of its own, where fill
    // works; then it is saved and closed. The new document's id.
    int MakeFromTheCorpAction(int actionDoc, const std::function<void(TfrmEditOrder &)> &press,
                              const std::function<void(TfrmEditOrder &)> &fill)
    {
        int made = 0;
        WhenModalOf<TfrmEditOrder>(m_window.get(), [&, actionDoc](TfrmEditOrder &action) {
            EXPECT_EQ(action.DocID(), actionDoc);
            WhenEditorOtherThan(actionDoc, [&](TfrmEditOrder &editor) {
                made = editor.DocID();
                editor.resize(1100, 700);
                fill(editor);
                EXPECT_TRUE(editor.Save(true)) << Shown().toStdString();
                editor.accept();
            });
            press(action);
        });
        Pick(actionDoc, kCorpActionsCategory);
        m_steps->Action(u"acOpenDoc"_s).trigger();
        return made;
    }

    // Runs act on the order editor shown next for another document than docId: the editor
    // that made the document closes before the new one opens.
    void WhenEditorOtherThan(int docId, std::function<void(TfrmEditOrder &)> act)
    {
        QTimer::singleShot(0, m_window.get(), [this, docId, act = std::move(act)]() mutable {
            auto *editor = qobject_cast<TfrmEditOrder *>(QApplication::activeModalWidget());
            if (editor && editor->DocID() != docId)
                act(*editor);
            else
                WhenEditorOtherThan(docId, std::move(act));
        });
    }

    // "Новый" under "Распоряжение по сбору списка" of the corporate action's editor: the list
    // made for the action, its account taken from it, and the directory's owner with its
    // balance of quantity and a pledge of 10 put into the list's folder. The list's id.
    int MakeTheList(int actionDoc, const QString &quantity = u"100"_s,
                    const QString &shot = u"ol_road_new_list"_s)
    {
        const auto pressNew = [](TfrmEditOrder &action) {
            auto *menu = action.findChild<QMenu *>(u"pmCreateOrder62"_s);
            ASSERT_NE(menu, nullptr);
            menu->actions().first()->trigger();
        };
        const auto fill = [this, quantity, shot](TfrmEditOrder &editor) {
            TfrmOrder62View *page = TOwnerListSteps::ListPage(editor);
            if (!page)
                return;
            EXPECT_EQ(page->edReferenceKD()->text(), QString::fromUtf16(kCorpActionReference));
            EXPECT_EQ(page->edDepoAcc()->text(), QString::fromUtf16(kDepositorAccount));
            m_lists->EditTheList(*page, TfrmO62_OwnerList::nkAddFolder, shot, [this, quantity] {
                m_lists->ChooseFromTheDirectory({QString::fromUtf16(kOwnerCode), u"01"_s,
                                                 u"A-0001"_s, quantity, u"PLDG"_s, u"10"_s});
            });
        };
        return MakeFromTheCorpAction(actionDoc, pressNew, fill);
    }

    // The owner's rows in the list of docId as "category quantity pledged".
    QString OwnerInList(int docId) const
    {
        return Value(u"select sh.shareholder_category || ' ' || cast(sb.total_quantity as "
                     "integer) || ' ' || cast(coalesce(sum(bl.blocked_quantity), 0) as integer) "
                     "from ol_shareholders sh inner join ol_register_list rl on "
                     "sh.ol_register_id = rl.ol_register_id inner join ol_sec_balances sb on "
                     "sb.ol_shareholder_id = sh.ol_shareholder_id left join ol_blocked bl on "
                     "bl.ol_sec_balance_id = sb.ol_sec_balance_id and bl.blocked_category = "
                     "'BLK' where rl.doc_id = :d and sh.sh_dtl_code = :owner group by "
                     "sh.shareholder_category, sb.total_quantity"_s,
                     {{u"d"_s, docId}, {u"owner"_s, QString::fromUtf16(kOwnerCode)}})
            .toString();
    }

    // "Распоряжение по сбору списка" of the main window: operation 62 in the new-document
    // dialog, then in the editor the destination "AMND", the reference typed, and the
    // registered owner put into "Удаление". The amendment's id.
    int MakeTheAmendment()
    {
        int made = 0;
        WhenModalOf<TfrmNewOrder>(m_window.get(), [&](TfrmNewOrder &dialog) {
            auto *code = dialog.findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
            code->SetCode(u"62"_s);
            code->CheckExit();
            WhenModalOf<TfrmEditOrder>(m_window.get(), [&](TfrmEditOrder &editor) {
                made = editor.DocID();
                editor.resize(1100, 700);
                if (TfrmOrder62View *page = TOwnerListSteps::ListPage(editor)) {
                    TOwnerListSteps::TypeInto(*page->edDestination(), u"AMND"_s);
                    TOwnerListSteps::TypeInto(*page->edReferenceKD(),
                                              QString::fromUtf16(kCorpActionReference));
                    EXPECT_EQ(page->edDepoAcc()->text(), QString::fromUtf16(kDepositorAccount));
                    m_lists->EditTheList(
                        *page, TfrmO62_OwnerList::nkDelFolder, u"ol_road_amendment"_s, [this] {
                            m_lists->PickFromTheRegisteredList(QString::fromUtf16(kOwnerCode));
                        });
                }
                EXPECT_TRUE(editor.Save(true)) << Shown().toStdString();
                editor.accept();
            });
            dialog.accept();
        });
        m_steps->Action(u"acCreateNewDirection"_s).trigger();
        return made;
    }

    // "Закончить ввод", "Закончить проверку", "Подписать" and "Отправить" of the main window:
    // the order waits for the depository's answer.
    void SendThroughTheWindow(int docId)
    {
        EXPECT_EQ(m_steps->ListedStatus(docId), u"EDIT"_s) << Shown().toStdString();
        const struct
        {
            const char16_t *action;
            const char16_t *status;
        } steps[] = {
            {u"acEditDone", u"CHECK"},
            {u"acCheckDone", u"SIGN"},
            {u"acSignDoc", u"SEND"},
        };
        for (const auto &step : steps) {
            m_steps->Click(docId, QString::fromUtf16(step.action));
            ASSERT_EQ(m_steps->ListedStatus(docId), QString::fromUtf16(step.status))
                << QString::fromUtf16(step.action).toStdString() << " " << Shown().toStdString();
        }
        WhenModalOf<TSendDocsForm>(m_window.get(), [](TSendDocsForm &dialog) {
            dialog.findChild<QPushButton *>(u"btnSend"_s)->click();
        });
        m_steps->Click(docId, u"acSendDoc"_s);
        EXPECT_EQ(m_steps->ListedStatus(docId), u"WCONF"_s) << Shown().toStdString();
    }

    // The depository answers what was sent and "Получить документы" takes the answers in:
    // the order accepted, and for an owner list the depository's report of the registered
    // list. The peer's lines.
    QStringList AnswerAndReceive(int docId)
    {
        EXPECT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
        m_steps->Click(docId, u"acReceiveDocs"_s);
        EXPECT_EQ(m_steps->ListedStatus(docId), u"ACCEPT"_s)
            << ReceiveLog().toStdString() << Shown().toStdString();
        return m_peer->Lines();
    }

    class TRoadExchange final : public IExchangeCommands
    {
    public:
        explicit TRoadExchange(OwnerListRoadTest &road)
            : m_road(road)
        {}
        void ReceiveDocuments(const std::function<void()> &received) override
        {
            m_road.Receive();
            if (received)
                received();
        }
        void ShowSendForm(QWidget *parent) override { ShowSendDocsForm(parent); }
        void ShowApplyUpdateForm(std::function<void()> onApplied) override
        {
            tarn::ShowApplyUpdateForm(std::move(onApplied));
        }
        // Not on this road.
        void SendOrderStateRequest() override {}
        void ToggleOnlineMode() override {}
        bool OnlineModeRunning() const override { return false; }
        void ShowSecurityRemains() override {}

    private:
        OwnerListRoadTest &m_road;
    };

    std::unique_ptr<TDepositoryPeer> m_peer;
    TDocImporters m_importers;
    TReceiverCollection m_receivers;
    std::unique_ptr<TProgramFolderSender> m_folderSender;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TOrderListSteps> m_steps;
    std::unique_ptr<TOwnerListSteps> m_lists;
    TShotFolder m_shots;
    TBoxReader m_boxes;
    QStringList m_receiveLog;
};

TEST_P(OwnerListRoadTest, FromTheNoticeToTheRegisteredListAndTheConsent)
{
    const int actionDoc = ReceiveTheNotice();
    ASSERT_GT(actionDoc, 0) << ReceiveLog().toStdString() << Shown().toStdString();
    EXPECT_EQ(GetDocStatusName(actionDoc), u"OLNEW"_s);
    const int noticeDoc = Value(u"select doc_id from ol_advice where reference = :r"_s,
                                {{u"r"_s, QString::fromUtf16(kCorpActionReference)}})
                              .toInt();
    ASSERT_GT(noticeDoc, 0);
    EXPECT_EQ(GetDocTypeName(noticeDoc), u"OLADVICE"_s);
    ShowInQuickView(noticeDoc, kNoticesCategory, u"ol_road_notice_quick_view"_s);
    ShowInQuickView(actionDoc, kCorpActionsCategory, u"ol_road_corpact_quick_view"_s);

    const int listDoc = MakeTheList(actionDoc);
    ASSERT_GT(listDoc, 0) << Shown().toStdString();
    EXPECT_EQ(OwnerInList(listDoc), u"ADD 100 10"_s);
    SendThroughTheWindow(listDoc);
    const QStringList listAnswers = AnswerAndReceive(listDoc);
    EXPECT_EQ(listAnswers.size(), 2) << listAnswers.join(u'\n').toStdString();
    EXPECT_TRUE(
        listAnswers.last().endsWith(u"REPORT GS062 "_s + QString::fromUtf16(kCorpActionReference)))
        << listAnswers.join(u'\n').toStdString();
    // The depository's report brought the registered list to the corporate action.
    EXPECT_EQ(OwnerInList(actionDoc), u"ADD 100 10"_s) << ReceiveLog().toStdString();

    // The amendment made from the main window takes the registered owner off the list.
    const int amendmentDoc = MakeTheAmendment();
    ASSERT_GT(amendmentDoc, 0) << Shown().toStdString();
    EXPECT_EQ(OwnerInList(amendmentDoc), u"DEL 100 10"_s);
    SendThroughTheWindow(amendmentDoc);
    AnswerAndReceive(amendmentDoc);

    // The notice of consent: "Уведомление о согласии" of the corporate action's editor.
    const int consentDoc = MakeFromTheCorpAction(
        actionDoc,
        [](TfrmEditOrder &action) { action.findChild<QToolButton *>(u"btnAsAdvice"_s)->click(); },
        [](TfrmEditOrder &editor) { EXPECT_NE(editor.findChild<TfrmAsAdviceView *>(), nullptr); });
    ASSERT_GT(consentDoc, 0) << Shown().toStdString();
    EXPECT_EQ(GetOrderTypeId(consentDoc), u"ASADVICE"_s);
    SendThroughTheWindow(consentDoc);
    AnswerAndReceive(consentDoc);
    ShowInQuickView(consentDoc, TOrderListSteps::kOrdersCategory, u"ol_road_consent_quick_view"_s);
    ShowInQuickView(noticeDoc, kNoticesCategory, u"ol_road_notice_after_the_road"_s);
    // The owner came complete from the directory: no check on the way found a fault.
    EXPECT_TRUE(m_boxes.Boxes().isEmpty()) << m_boxes.Boxes().join(u'\n').toStdString();
}

// A list that discloses 150 shares against the account's rest of 100: the list's window, the
// order's save, "Проверка заполнения" and "Закончить ввод" each find the excess, and the clerk
// who stops to fix it keeps the order in input, the order open before him.
TEST_P(OwnerListRoadTest, AListBeyondTheRestIsFoundAndStopsTheInput)
{
    const int actionDoc = ReceiveTheNotice();
    ASSERT_GT(actionDoc, 0) << ReceiveLog().toStdString() << Shown().toStdString();
    const QString excess = u"Превышен остаток ценных бумаг RU0001 Акции А на междепозитарном "
                           "счете депо "_s +
                           QString::fromUtf16(kDepositorAccount);
    const auto boxesFinding = [&] { return m_boxes.Boxes().filter(excess).size(); };

    // The list's window checks it at "OK", the editor as it saves; the clerk goes on both times.
    const int listDoc = MakeTheList(actionDoc, u"150"_s, u"ol_road_list_beyond_rest"_s);
    ASSERT_GT(listDoc, 0) << Shown().toStdString();
    EXPECT_EQ(OwnerInList(listDoc), u"ADD 150 10"_s);
    EXPECT_EQ(boxesFinding(), 2) << m_boxes.Boxes().join(u'\n').toStdString();

    // "Проверка заполнения" of the main window: the order's pages opened for the check.
    m_steps->Click(listDoc, u"acSyntaxCheck"_s);
    EXPECT_EQ(boxesFinding(), 3) << m_boxes.Boxes().join(u'\n').toStdString();
    EXPECT_EQ(m_steps->ListedStatus(listDoc), u"EDIT"_s);

    // "Закончить ввод", and "Подготовить к отправке" of the simple process, which runs the
    // input, the check and the signing as one batch: the clerk answers "Исправить"; the order
    // opens on its findings and stays in input.
    int found = boxesFinding();
    for (const auto &[action, simple] :
         {std::pair{u"acEditDone"_s, false}, std::pair{u"acProcessingDone"_s, true}}) {
        SCOPED_TRACE(action.toStdString());
        m_window->ApplySimpleProcess(simple);
        m_boxes.StopToFix = true;
        bool openedToFix = false;
        WhenModalOf<TfrmEditOrder>(m_window.get(), [&](TfrmEditOrder &editor) {
            openedToFix = editor.DocID() == listDoc;
            editor.resize(1100, 700);
            QCoreApplication::processEvents();
            EXPECT_TRUE(TShotFolder::HasContent(
                m_shots.SaveWithTitleBar(editor, u"ol_road_fix_the_list"_s)));
            editor.reject();
        });
        m_steps->Click(listDoc, action);
        m_boxes.StopToFix = false;
        EXPECT_EQ(boxesFinding(), ++found) << m_boxes.Boxes().join(u'\n').toStdString();
        EXPECT_TRUE(openedToFix);
        EXPECT_EQ(m_steps->ListedStatus(listDoc), u"EDIT"_s) << Shown().toStdString();
        SyntaxChecker().EndCheck();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, OwnerListRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
