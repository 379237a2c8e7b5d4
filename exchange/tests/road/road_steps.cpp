/*
 * Plays the clerk at the program's own windows, finding edits, buttons and actions by object name
 * and working them as a user would. A modal dialog holds up the call that opens it, so each
 * handler is queued before that call and closes the dialog itself. FillOrder10Page enters a table
 * of inputs and then one securities line, while EnterFirstSettings and TOrderListSteps work from
 * the main window. Failures are reported through gtest, where a fatal one leaves only the function
 * or handler it occurs in.
 */
#include "road_steps.h"

#include <crypto/widgets/certlist/validata_cert_list.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/edit_order.h>
#include <orders/edit_sec_line.h>
#include <orders/order_view_list.h>
#include <orders/pages/order10_base_view.h>
#include <orders/sec_list.h>
#include <shell/doc_list/main_view.h>
#include <shell/main_window.h>
#include <shell/settings/global_props_form.h>
#include <tests/support/scripted_messages.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/select_code_form.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Grabs the window as it stands, so callers let pending events run first. A picture that can't be
// saved fails the test but does not stop it.
void WriteDocShot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARN_WRITE_DOC_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + u".png"_s);
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

namespace {

struct TRoadInput
{
    const char *Edit;
    const char16_t *Value;
    bool Receiving;
    bool Section = false;
};
// Rows are entered from top to bottom, and the order matters: depositor code, account, then
// section, because the section lookup depends on the account before it. Without the receiving side
// three of the eight rows are skipped and five are entered.
const TRoadInput kRoadInputs[] = {
    {"edDeponent1_code", u"DEP000000001", false},
    {"edDeponent1", u"MS0000000022", false},
    {"edAccount1_part2", u"10000000000000001", false, true},
    {"edBase", u"Договор купли-продажи № 5", false},
    {"edDeponent2_code", u"DEP000000002", true},
    {"edDeponent2", u"MS0000000044", true},
    {"edAccount2_part2", u"20000000000000002", true, true},
    {"DBEdit1", u"Д-15/3", false},
};

void EnterRoadInput(QLineEdit *input, const QString &text)
{
    // Selecting the whole text first makes insert replace the old value instead of adding to it.
    input->setFocus();
    input->selectAll();
    input->insert(text);
    // The exit check and the record update are called directly, so the value is settled before the
    // next input without relying on focus events.
    if (auto *code = qobject_cast<TCustomCodeEdit *>(input))
        code->CheckExit();
    TFieldBinder::Of(input)->UpdateRecord();
}

// "..." beside the edit, the focus left where it is; the dialog must offer code alone, which
// is picked. The picture of the first one goes to the README's folder.
void ChooseRoadInputThroughLookup(TCustomCodeEdit &edit, const QString &code)
{
    // Stays false when the button opens no dialog, which the check after the trigger then reports.
    bool shown = false;
    WhenModalShown([&](QDialog *dialog) {
        shown = true;
        auto *select = qobject_cast<Tfrm_SelectCode *>(dialog);
        ASSERT_NE(select, nullptr) << "the lookup opened no selection dialog";
        QCoreApplication::processEvents();
        auto *grid = select->findChild<TFiltereddxDBGrid *>(u"grdCodes"_s);
        ASSERT_NE(grid, nullptr);
        // Rows are read from the model, so the grid's column position is first turned into the
        // model's own.
        const int column = grid->ModelColumnOf(grid->ColumnOfField(edit.FieldCode()));
        QStringList offered;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            offered << grid->model()->index(row, column).data().toString().trimmed();
        EXPECT_EQ(offered, QStringList{code}) << edit.objectName().toStdString();
        WriteDocShot(*select, u"first_order_section_lookup"_s);
        select->LocateCode(edit.FieldCode(), code);
        select->accept();
    });
    // Returns once the handler has accepted the dialog, so the edit's text can be compared
    // straight away.
    edit.findChild<QAction *>(u"btnSelect"_s)->trigger();
    EXPECT_TRUE(shown) << edit.objectName().toStdString();
    EXPECT_EQ(edit.text(), code);
    TFieldBinder::Of(&edit)->UpdateRecord();
}

// Unlike the page's inputs, the line's edits are filled key by key, so their key handling takes
// part too.
void AddRoadSecurity(TfrmSecList &list, const QString &code, const QString &quantity)
{
    WhenModalShown([&](QDialog *dialog) {
        auto &line = *qobject_cast<TfrmEditSecLine *>(dialog);
        QTest::keyClicks(line.Edit(u"edSecCode"_s), code);
        QTest::keyClicks(line.Edit(u"edSecQuantity"_s), quantity);
        dialog->findChild<QPushButton *>(u"BitBtn1"_s)->click();
    });
    list.bt_AddClick();
}

} // namespace

void FillOrder10Page(TfrmEditOrder &editor, bool receivingSide, TSectionEntry sections)
{
    editor.ShowPage(1);
    auto *page = qobject_cast<TfrmOrder10BaseView *>(editor.Views()->GetView(1));
    ASSERT_NE(page, nullptr) << "the order's second page is no transfer page";
    for (const TRoadInput &input : kRoadInputs) {
        if (input.Receiving && !receivingSide)
            continue;
        auto *edit = page->findChild<QLineEdit *>(QString::fromLatin1(input.Edit));
        // A missing edit fails the test without ending the loop, so one run names every input that
        // can't be found.
        EXPECT_NE(edit, nullptr) << input.Edit;
        if (!edit)
            continue;
        if (input.Section && sections == TSectionEntry::ThroughLookup)
            ChooseRoadInputThroughLookup(*qobject_cast<TCustomCodeEdit *>(edit),
                                         QString::fromUtf16(input.Value));
        else
            EnterRoadInput(edit, QString::fromUtf16(input.Value));
    }
    AddRoadSecurity(page->SecList(), u"RU0001"_s, u"10"_s);
}

void EnterFirstSettings(TfrmMain &window, const TFirstSettings &settings,
                        ScopedScriptedMessages &messages)
{
    // The handler runs inside the trigger at the end of this function. It holds its own copy of
    // settings but only a reference to messages, which must outlive the dialog.
    WhenModalOf<TGlobalPropsForm>(&window, [&window, settings, &messages](TGlobalPropsForm &form) {
        if (!settings.OwnCode.isEmpty())
            form.findChild<TCodeEdit *>(u"OwnDepCode"_s)->setText(settings.OwnCode);
        form.findChild<QRadioButton *>(u"cbxUseFolders"_s)->click();
        form.findChild<QLineEdit *>(u"deExportDir"_s)->setText(settings.OutgoingDir);
        form.findChild<QLineEdit *>(u"deImportDir"_s)->setText(settings.IncomingDir);
        const QString certificate = settings.DepositoryCertificate;
        // Queued from within the settings handler, before the click that opens the picker. While
        // the settings form is still the active modal window the cast fails and the wait queues
        // itself again.
        WhenModalOf<TfrmValidataCertList>(&window, [certificate](TfrmValidataCertList &picker) {
            auto *list = picker.findChild<QTreeWidget *>(u"tlCertList"_s);
            // Setting every row, not just the match, also clears a selection the list came up
            // with.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) == certificate);
            picker.findChild<QPushButton *>(u"btnOk"_s)->click();
        });
        form.findChild<QToolButton *>(u"btnSelectQVTKeys"_s)->click();
        form.Tabs().setCurrentWidget(&form.Page(TGlobalPropsForm::pgCrypto));
        QCoreApplication::processEvents();
        if (!settings.KeyListShot.isEmpty())
            WriteDocShot(form, settings.KeyListShot);
        // "Перезагрузить ключи сейчас?": yes.
        messages->QueueAnswer(IDYES);
        // The answer has to be queued before this click, since pressing OK is what brings up the
        // question.
        form.findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    QAction &props = TOrderListSteps(window).Action(u"acProgramProps"_s);
    ASSERT_TRUE(props.isEnabled());
    props.trigger();
}

QAction &TOrderListSteps::Action(const QString &name) const
{
    auto *found = m_window.findChild<QAction *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return *found;
}

void TOrderListSteps::Click(int docId, const QString &actionName) const
{
    // Selection comes first because the action's enabled state is worked out for the selected
    // order.
    SelectInList(docId);
    QAction &action = Action(actionName);
    ASSERT_TRUE(action.isEnabled()) << actionName.toStdString();
    action.trigger();
}

void TOrderListSteps::SelectInList(int docId) const
{
    TfrmMainView &view = *m_window.GetMainView();
    view.LocateDocument(docId, kOrdersCategory);
    view.SelectDocument(docId);
    // Refreshes the actions at once, so a caller that checks isEnabled next sees the state for
    // this order and not for the one selected before.
    m_window.UpdateActionAvailability(docId, true);
}

// Reading the status also moves the list's selection to the order, although the method is const.
QString TOrderListSteps::ListedStatus(int docId) const
{
    SelectInList(docId);
    TQVTADOQuery &rows = m_window.GetMainView()->Orders();
    // The current row may belong to another order when this one isn't listed, so its id is
    // compared: asked for 7 with the row on 5, the answer is empty. The count is tested first, as
    // an empty list has no row to read.
    if (rows.RecordCount() == 0 ||
        rows.RowValue(rows.CurrentRow(), rows.FieldByName(u"doc_id"_s).Index()).toInt() != docId)
        return {};
    return rows.RowValue(rows.CurrentRow(), rows.FieldByName(u"doc_status"_s).Index()).toString();
}

} // namespace tarn::test
