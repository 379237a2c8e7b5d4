/*
 * Builds the read-only pages that show a depository's notice (table ol_advice) and the editable
 * notice of consent (as_advice), and registers them by page code. The title page must open first
 * when the document is a corporate action: it finds the newest notice and stores its id as the
 * parameter AdviceDocID, from which the sibling pages learn what to show. A page loads the
 * notice's row into tblOrder, passes it to the caption frame, and then fills its grids from
 * queries run by VisitAdviceRows. Balances go through virtual hooks, so a derived page can supply
 * other rows or react to added ones. The consent page stands apart: it keeps corp_action_id in
 * step with the chosen reference and refuses a save unless the list type is VOLU.
 */
#include "ol_advice_pages.h"

#include "ui_ol_advice_caption.h"
#include "ui_ol_advice_format.h"
#include "ui_ol_advice_page.h"
#include "ui_ol_advice_reqv.h"
#include "ui_ol_advice_rest.h"
#include "ui_ol_advice_title.h"
#include "ui_ol_as_advice.h"

#include <ownerlists/lookups/corp_action_lookups.h>

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <orders/order_editor_factory.h>
#include <ui/checks/check_kind.h>
#include <ui/code_edit/code_edit.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- Texts

QString AdviceRequirementText(const QString &code)
{
    // Built once, on the first call. The comparison below is exact, so a code in lower case or
    // with a trailing space finds no text.
    static const std::array<std::pair<QString, QString>, 5> texts{{
        {u"M"_s, u"Обязательно"_s},
        {u"B"_s, u"В блоке обязательно"_s},
        {u"D"_s, u"Желательно"_s},
        {u"O"_s, u"Необязат."_s},
        {u"N"_s, u"Запрещено"_s},
    }};
    for (const auto &[known, text] : texts)
        if (code == known)
            return text;
    return {};
}

QString AdviceProfitText(const QString &pattern, const QString &docNum, const QString &docDate)
{
    // The arguments go in as number, then date, so a pattern must name them in that order: "№ %s
    // от %s" takes the number first.
    return FormatCheckMessage(pattern, {docNum, docDate});
}

QString AdviceRestsTitle(const QDate &fDate, const QString &tfDate)
{
    // Without balances there is no date: the title names no moment rather than end in "на".
    if (!fDate.isValid())
        return u"Остатки по ценным бумагам"_s;
    // Trimmed first, so that a text of blanks counts as empty and means the end of the day.
    const QString time = tfDate.trimmed();
    bool number = false;
    const double value = time.toDouble(&number);
    // "0" and "0.0" parse to zero and mean the end of the day. "14:30" does not parse as a number,
    // so it goes into the title as it stands.
    const bool endOfDay = time.isEmpty() || (number && value == 0);
    // Both values go into one arg call, which fills them in a single pass: a "%1" inside the time
    // text would not be replaced.
    return u"Остатки по ценным бумагам по состоянию на %1 %2"_s.arg(
        fDate.toString(u"dd.MM.yyyy"_s), endOfDay ? u"(на конец операционного дня)"_s : time);
}

QString AsAdviceRefusal(const QString &listType)
{
    // An empty result means consent may be sent; CanSave relies on this and treats any other text
    // as a refusal.
    if (listType == u"VOLU"_s)
        return {};
    // An empty type also stands for a reference that matches no corporate action, because
    // firstText gives an empty text when there is no row.
    if (listType.isEmpty())
        return u"Не определен тип списка КД. Отправка Уведомления о согласии, возможна только "
               "для списка типа VOLU."_s;
    return u"Для КД с типом списка %1 не требуется отправка Уведомления о согласии, которое "
           "отправляется только для списка типа VOLU."_s.arg(listType);
}

// ---- Helpers

void VisitAdviceRows(const QString &sql, const QVariantMap &binds,
                     const std::function<void(const TQVTADOQuery &row)> &visit)
{
    // The query lives for this call alone, so a visitor must copy what it needs and keep no
    // reference to the row.
    TQVTADOQuery query;
    // DU() is used without a check here: the data module must exist before a page runs a query.
    query.SetConnectionName(DU()->Connection());
    query.SetSQL(sql);
    // Keys are the parameter names without the colon: "d" fills ":d".
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.Params().Set(it.key(), it.value());
    query.Open();
    // The visitor gets the query itself, standing on the current row. It has no way to stop the
    // loop, so a caller that wants one row has to ignore the rest.
    for (query.First(); !query.Eof(); query.Next())
        visit(query);
    query.Close();
}

namespace {

QString textOfField(const TDataSet &set, const QString &name)
{
    // A missing column, a null and a blank value all give an empty text. The trim also lets codes
    // be compared exactly, as fill does with "1", "2" and "3".
    const TField *field = set.FindField(name);
    return field && !field->IsNull() ? field->AsString().trimmed() : QString();
}

QString dateText(const QVariant &value)
{
    // The time of day is dropped. A value that is not a date is shown as its raw text, and a null
    // one comes out empty.
    const QDateTime time = value.toDateTime();
    return time.isValid() ? time.toString(u"dd.MM.yyyy"_s) : value.toString();
}

QString fieldDate(const TDataSet &set, const QString &name)
{
    // Same format as dateText, but a missing column or a null gives an empty text.
    const TField *field = set.FindField(name);
    return field && !field->IsNull() ? field->AsDateTime().toString(u"dd.MM.yyyy"_s) : QString();
}

// The captions are long and the rows few: every column as wide as its caption or text.
void fitColumns(QTableWidget &grid)
{
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void addRow(QTableWidget &grid, const QStringList &texts)
{
    // The row count before the insert is the index of the new last row.
    const int row = grid.rowCount();
    grid.insertRow(row);
    // Stops at the shorter of the two: texts beyond the grid's columns are dropped, and columns
    // without a text get no item. The grid owns the items it is given.
    for (int column = 0; column < texts.size() && column < grid.columnCount(); ++column)
        grid.setItem(row, column, new QTableWidgetItem(texts.at(column)));
}

void forEachRow(const QString &sql, const QVariantMap &binds,
                const std::function<void(const TQVTADOQuery &row)> &visit)
{
    VisitAdviceRows(sql, binds, visit);
}

// The first column of the first row as text; empty when there is no row.
QString firstText(const QString &sql, const QVariantMap &binds)
{
    QString text;
    // A flag and not a test for empty text: an empty value in the first row must not be replaced
    // by one from the second.
    bool first = true;
    forEachRow(sql, binds, [&](const TQVTADOQuery &row) {
        if (first)
            text = row.FieldCount() > 0 ? row.Field(0)->AsString().trimmed() : QString();
        first = false;
    });
    return text;
}

// The display value of a code of display_values, empty when there is none.
QString displayValue(const QString &group, const QString &fieldName, const QString &code)
{
    // No code, no query: an empty code has no display value to look for.
    if (code.isEmpty())
        return {};
    return firstText(u"select display_value from display_values where group_id = :g and "
                     "field_name = :f and field_value = :v"_s,
                     {{u"g"_s, group}, {u"f"_s, fieldName}, {u"v"_s, code}});
}

QString amountText(const TQVTADOQuery &row, const QString &name)
{
    // An empty amount stays blank instead of turning into a zero. Otherwise the value is read as
    // BCD and does not pass through a double.
    return row.GetStr(name).isEmpty() ? QString() : row.GetBCD(name).ToText();
}

} // namespace

// ---- Caption frame

TframeOLAdviceCaption::TframeOLAdviceCaption(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TframeOLAdviceCaption>())
{
    m_ui->setupUi(this);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class. The same holds for the pages' destructors below.
TframeOLAdviceCaption::~TframeOLAdviceCaption() = default;

void TframeOLAdviceCaption::ShowRecord(const TDataSet &notice)
{
    // The texts of an earlier record stay in place in this case.
    if (!notice.Active())
        return;
    // Fields are looked up by name without an error when one is missing, so a misspelt column
    // shows itself only as an empty box.
    m_ui->edIssuerCode->setText(textOfField(notice, u"issuer_cod"_s));
    m_ui->edIssuerName->setText(textOfField(notice, u"issuer_nam"_s));
    m_ui->edCTCode->setText(textOfField(notice, u"c_t_code"_s));
    m_ui->edCTName->setText(textOfField(notice, u"c_t_name"_s));
    m_ui->edFixingDate->setText(fieldDate(notice, u"fixing_dat"_s));
    m_ui->edInvestment->setText(textOfField(notice, u"investment"_s));
    m_ui->lbReference->setText(
        FormatCheckMessage(u"Референс корпоративного действия ЖВТ № %s (внешний референс № %s)"_s,
                           {textOfField(notice, u"reference"_s), textOfField(notice, u"outer_refe"_s)}));
}

void TframeOLAdviceCaption::SetFundVisible(bool visible)
{
    // The label and its box change together, so that neither is left alone on the frame.
    m_ui->lbInvestment->setVisible(visible);
    m_ui->edInvestment->setVisible(visible);
}

QString TframeOLAdviceCaption::ReferenceText() const
{
    return m_ui->lbReference->text();
}

void TframeOLAdviceCaption::ShowFinishMoment(const QString &text)
{
    m_ui->edFinishMoment->setText(text);
    m_ui->lbFinishMoment->show();
    m_ui->edFinishMoment->show();
}

QString TframeOLAdviceCaption::FinishMomentText() const
{
    // isHidden() tells whether the box itself was hidden. isVisible() would also be false while
    // the page is not on screen, and the text would be lost.
    return m_ui->edFinishMoment->isHidden() ? QString() : m_ui->edFinishMoment->text();
}

// ---- The pages of a notice

TfrmOLAdvicePage::TfrmOLAdvicePage(QWidget *parent, QString tabCaption)
    : TfrmBaseOrderView(parent)
    , m_tabCaption(std::move(tabCaption))
    , m_ui(std::make_unique<Ui::TfrmOLAdvicePage>())
{
    // The shared form goes up in the base constructor, so Body() and CaptionFrame() are ready when
    // a derived page's constructor adds its own controls.
    m_ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"ol_advice"_s);
}

TfrmOLAdvicePage::~TfrmOLAdvicePage() = default;

TframeOLAdviceCaption &TfrmOLAdvicePage::CaptionFrame() const
{
    return *m_ui->frameOLAdviceCaption;
}

QVBoxLayout &TfrmOLAdvicePage::Body() const
{
    return *m_ui->layBody;
}

int TfrmOLAdvicePage::AdviceDocID() const
{
    // Unset on a notice's own pages opened alone; GetInt would refuse the empty text.
    const int stored = Params() ? Params()->GetStr(u"AdviceDocID"_s).toInt() : 0;
    // An empty, non-numeric or zero parameter gives 0 and falls back to the page's own document.
    // With "57" stored, a page opened for document 12 shows notice 57.
    return stored > 0 ? stored : DocID();
}

void TfrmOLAdvicePage::Open(int docId)
{
    // The document id must be set first, because AdviceDocID() falls back to it.
    SetDocID(docId);
    OpenNotice(AdviceDocID());
}

void TfrmOLAdvicePage::OpenNotice(int adviceDocId)
{
    SetCaption(m_tabCaption);
    // The notice arrived from the depository: its pages only show it.
    tblOrder->SetReadOnly(true);
    // Limits the table to the one notice, and has to be set before the table opens.
    tblOrder->SetKeyCondition(u"doc_id"_s, adviceDocId);
    // A connection the table already has is kept; otherwise it takes that of the data module.
    if (tblOrder->ConnectionName().isEmpty() && DU())
        tblOrder->SetConnectionName(DU()->Connection());
    tblOrder->Open();
    // Must follow the opening: ShowRecord does nothing for a closed table.
    CaptionFrame().ShowRecord(*tblOrder);
    // Filling the page is not an edit by the user, so it ends up unmodified.
    ClearModified();
}

// ---- Title page

TfrmOLAdviceTitle::TfrmOLAdviceTitle(QWidget *parent)
    : TfrmOLAdvicePage(parent, u"Уведомление"_s)
    , m_ui(std::make_unique<Ui::TfrmOLAdviceTitle>())
{
    // This m_ui is the title's own and hides the private one of the base page; its controls live
    // in a separate widget placed below the caption frame.
    auto *title = new QWidget(this);
    m_ui->setupUi(title);
    Body().addWidget(title, 1);
    fitColumns(*m_ui->grSecurities);
    fitColumns(*m_ui->grDetails);
    // The order must follow TPanel, since the enum value is the index into m_panels and m_shown.
    m_panels = {m_ui->pnAddInfo, m_ui->pnCoupon, m_ui->pnMeeting, m_ui->pnDividends};
    // The optional panels show the notice's row.
    const std::pair<QLineEdit *, QString> fields[] = {
        {m_ui->ed_nominal, u"nominal"_s},
        {m_ui->ed_nom_cur, u"nom_cur"_s},
        {m_ui->ed_pay_cur, u"pay_cur"_s},
        {m_ui->ed_coupon_no, u"coupon_no"_s},
        {m_ui->ed_coup_rate, u"coup_rate"_s},
        {m_ui->ed_coup_size, u"coup_size"_s},
        {m_ui->ed_red_share, u"red_share"_s},
        {m_ui->ed_red_amount, u"red_amount"_s},
        {m_ui->ed_registrar, u"registrar"_s},
        {m_ui->ed_pay_agent, u"pay_agent"_s},
        {m_ui->ed_plan_date, u"plan_date"_s},
        {m_ui->ed_block_date, u"block_date"_s},
        {m_ui->ed_unblk_date, u"unblk_date"_s},
        {m_ui->ed_registrar_meeting, u"registrar"_s},
        {m_ui->ed_meet_date, u"meet_date"_s},
        {m_ui->ed_registrar_dividends, u"registrar"_s},
        {m_ui->ed_div_period, u"div_period"_s},
        {m_ui->ed_meet_date_dividends, u"meet_date"_s},
        {m_ui->ed_doc_receiv, u"doc_receiv"_s},
        {m_ui->ed_add_info, u"add_info"_s},
    };
    // One column may feed several edits: registrar goes to three of them and meet_date to two.
    for (const auto &[edit, field] : fields)
        ds->Bind(edit, field);
    // Made shown: the page's height is that of the top panel and every optional one.
    m_shown.fill(true);
}

TfrmOLAdviceTitle::~TfrmOLAdviceTitle() = default;

bool TfrmOLAdviceTitle::PanelShown(TPanel panel) const
{
    // The wanted state as recorded by showPanel, so the answer does not depend on the page being
    // on screen.
    return m_shown[size_t(panel)];
}

int TfrmOLAdviceTitle::PanelHeight(TPanel panel) const
{
    // The height the panel's layout asks for, not its current size on screen. showPanel adds and
    // subtracts this same figure, which keeps the total consistent.
    return m_panels[size_t(panel)]->sizeHint().height();
}

int TfrmOLAdviceTitle::ContentHeight() const
{
    // Zero until the first Open, since fill is what computes it.
    return m_baseHeight;
}

void TfrmOLAdviceTitle::showPanel(TPanel panel, bool show)
{
    // Without this check a repeated call would add or subtract the panel's height twice.
    if (m_shown[size_t(panel)] == show)
        return;
    m_shown[size_t(panel)] = show;
    m_panels[size_t(panel)]->setVisible(show);
    // From a height of 500, hiding a panel of 120 leaves 380, and showing it again restores 500.
    m_baseHeight += show ? PanelHeight(panel) : -PanelHeight(panel);
    setMinimumHeight(m_baseHeight);
}

void TfrmOLAdviceTitle::Open(int docId)
{
    // Does not go through the base Open, because the notice to load has to be worked out first.
    SetDocID(docId);
    if (Params()) {
        // These describe the document that was opened, which for a corporate action is not the
        // notice itself. When no row is found, the parameters keep their former values.
        forEachRow(u"select doc_date, doc_num from documents where doc_id = :d"_s, {{u"d"_s, docId}},
                   [this](const TQVTADOQuery &row) {
                       Params()->SetStr(u"DocDate"_s, dateText(row.GetValue(u"doc_date"_s)));
                       Params()->SetStr(u"DocNum"_s, row.GetStr(u"doc_num"_s));
                   });
    }
    // Decides which notice to show. Anything but OLADVICE, an unknown document included, is
    // treated as a corporate action.
    const QString docType =
        firstText(u"select doc_type from documents where doc_id = :d"_s, {{u"d"_s, docId}});
    int adviceDocId = docId;
    if (docType != u"OLADVICE"_s) {
        // A corporate action shows its newest notice.
        adviceDocId = GetLastAdviceDocID(docId);
        // Set on this branch alone; a notice opened directly leaves CorpActionID as it was. When
        // the notice has no such value, toInt makes it 0.
        if (Params())
            Params()->SetInt(u"CorpActionID"_s,
                             firstText(u"select corp_action_id from ol_advice where doc_id = :d"_s,
                                       {{u"d"_s, adviceDocId}})
                                 .toInt());
    }
    // Stored before the notice is loaded, and needed by the sibling pages: without it they would
    // look for a notice under their own document id.
    if (Params())
        Params()->SetInt(u"AdviceDocID"_s, adviceDocId);
    OpenNotice(adviceDocId);
    // Needs the row that OpenNotice has just loaded into tblOrder.
    fill(adviceDocId);
}

void TfrmOLAdviceTitle::fill(int adviceDocId)
{
    const TDataSet &notice = *tblOrder;
    // A filled add_rep_no marks the notice as a supplement to an earlier one. It decides both the
    // line naming that notice and the kind shown below.
    const QString supplement = textOfField(notice, u"add_rep_no"_s);
    m_ui->lbSupplement->setVisible(!supplement.isEmpty());
    m_ui->lbSupplement->setText(
        supplement.isEmpty()
            ? QString()
            : FormatCheckMessage(u"В дополнение к уведомлению ЖВТ № %s от %s"_s,
                                 {supplement, fieldDate(notice, u"add_rep_da"_s)}));
    m_ui->edKind->setText(supplement.isEmpty() ? u"Основное"_s : u"Дополнительное"_s);
    m_ui->edListCode->setText(textOfField(notice, u"r_d_code"_s));
    m_ui->edListName->setText(textOfField(notice, u"r_d_name"_s));
    // The notice holds a code, and the box shows its words; a code with no entry in display_values
    // gives an empty box.
    m_ui->edProvision->setText(
        displayValue(u"OL"_s, u"provision"_s, textOfField(notice, u"provision"_s)));
    m_ui->edApplied->setText(
        displayValue(u"YESNO"_s, u"applied"_s, textOfField(notice, u"applied"_s)));
    m_ui->edFinishDate->setText(fieldDate(notice, u"finish_dat"_s));
    // Leaves the notice's codes and references in the page parameters, where they can be read
    // without loading the notice again.
    if (Params()) {
        Params()->SetStr(u"CorpActionCode"_s, textOfField(notice, u"c_t_code"_s));
        Params()->SetStr(u"Reference"_s, textOfField(notice, u"reference"_s));
        Params()->SetStr(u"OuterReference"_s, textOfField(notice, u"outer_refe"_s));
    }

    QTableWidget &securities = *m_ui->grSecurities;
    // Emptied first, so that opening the page again does not append to the rows of the former
    // notice.
    securities.setRowCount(0);
    forEachRow(u"select * from ol_advice_secur where doc_id = :d order by security_c"_s,
               {{u"d"_s, adviceDocId}}, [&securities](const TQVTADOQuery &row) {
                   addRow(securities, {row.GetStr(u"security_c"_s), row.GetStr(u"isin_code"_s),
                                         row.GetStr(u"state_regi"_s), row.GetStr(u"short_name"_s)});
               });
    QTableWidget &details = *m_ui->grDetails;
    details.setRowCount(0);
    forEachRow(u"select * from ol_advice_detl where doc_id = :d order by ol_detl_id"_s,
               {{u"d"_s, adviceDocId}},
               [&details](const TQVTADOQuery &row) { addRow(details, {row.GetStr(u"detail"_s)}); });

    // The page as made: the top panel and every optional panel shown.
    m_shown.fill(true);
    // A former Open may have left panels hidden. They are shown again so that the widgets agree
    // with m_shown before showPanel compares states.
    for (QGroupBox *box : m_panels)
        box->setVisible(true);
    // The sum starts afresh from the top panel; carrying over the old total would count the panels
    // of the former notice.
    m_baseHeight = m_ui->pnTop->sizeHint().height();
    for (int panel = 0; panel < panelCount; ++panel)
        m_baseHeight += PanelHeight(TPanel(panel));

    const QString kind = textOfField(notice, u"corp_add_t"_s);
    // Everything is hidden first and the wanted panels are then added back. With a top of 200 and
    // panels of 80, 150, 90 and 110, the height starts at 630, falls to 200, and for kind "2" ends
    // at 200 + 90 + 80 = 370.
    for (TPanel panel : {pnAddInfo, pnCoupon, pnMeeting, pnDividends})
        showPanel(panel, false);
    showPanel(pnCoupon, kind == u"1"_s);
    showPanel(pnMeeting, kind == u"2"_s);
    showPanel(pnDividends, kind == u"3"_s);
    // Additional information belongs to all kinds; with a kind other than "1", "2" or "3" it is
    // the one optional panel left.
    showPanel(pnAddInfo, true);
}

void TfrmOLAdviceTitle::Close()
{
    // The grids are filled by hand and not bound to the table, so they are cleared here.
    m_ui->grSecurities->setRowCount(0);
    m_ui->grDetails->setRowCount(0);
    TfrmOLAdvicePage::Close();
}

// ---- Balances page

TfrmOLAdviceRest::TfrmOLAdviceRest(QWidget *parent)
    : TfrmOLAdviceRest(parent, u"Остатки ЦБ"_s)
{}

// For derived pages that show balances under another tab caption; the public constructor delegates
// to it.
TfrmOLAdviceRest::TfrmOLAdviceRest(QWidget *parent, const QString &tabCaption)
    : TfrmOLAdvicePage(parent, tabCaption)
    , m_ui(std::make_unique<Ui::TfrmOLAdviceRest>())
{
    auto *rests = new QWidget(this);
    m_ui->setupUi(rests);
    Body().addWidget(rests, 1);
    // Boxes and grids share one order: index 0 holds rest type 1, index 4 rest type 5.
    m_boxes = {m_ui->pnRest1, m_ui->pnRest2, m_ui->pnRest3, m_ui->pnRest4, m_ui->pnRest5};
    m_grids = {m_ui->grRest1, m_ui->grRest2, m_ui->grRest3, m_ui->grRest4, m_ui->grRest5};
    for (QTableWidget *grid : m_grids)
        fitColumns(*grid);
}

TfrmOLAdviceRest::~TfrmOLAdviceRest() = default;

QTableWidget &TfrmOLAdviceRest::Grid(int restType) const
{
    // restType must be 1 to 5; the index is not checked.
    return *m_grids[size_t(restType - 1)];
}

QString TfrmOLAdviceRest::GridTitle(int restType) const
{
    return m_boxes[size_t(restType - 1)]->title();
}

namespace {

// The texts of a balance row in the grid of its rest type; profit is the row's income text.
QStringList adviceRestRowTexts(int restType, const TQVTADOQuery &row, const QString &profit)
{
    const QString account = row.GetStr(u"depo_acc_c"_s);
    const QString security = row.GetStr(u"security_c"_s);
    // An empty number means there is no contract document, and types 2 and 4 then leave that
    // column blank instead of showing a text with gaps.
    const QString number = row.GetStr(u"contr_d_id"_s);
    const QString created = dateText(row.GetValue(u"create_dat"_s));
    // The order of the texts is the order of the grid's columns on the form, so a change to one
    // needs the same change to the other.
    switch (restType) {
    case 1:
        return {account, security, row.GetStr(u"short_name"_s), row.GetStr(u"state_regi"_s),
                amountText(row, u"rest"_s), profit};
    case 2: {
        // Built for type 2 alone, whose grid has a last column for the encumbrance.
        const QString encumbrance =
            number.isEmpty() ? QString()
                             : FormatCheckMessage(u"%s , исх. № %s от %s, рег. № %s"_s,
                                                  {row.GetStr(u"display_va"_s), number, created,
                                                   row.GetStr(u"reg_no"_s)});
        return {account, security, row.GetStr(u"short_name"_s), row.GetStr(u"state_regi"_s),
                amountText(row, u"rest"_s), profit, encumbrance};
    }
    case 3:
        return {account, security, row.GetStr(u"short_name"_s), amountText(row, u"quantity"_s),
                FormatCheckMessage(u"%s  %s"_s,
                                   {row.GetStr(u"reestr_dat"_s), row.GetStr(u"reestr_ope"_s)}),
                dateText(row.GetValue(u"qvt_date"_s)), row.GetStr(u"base_oper"_s),
                row.GetStr(u"contr_name"_s)};
    case 4:
        return {account, security, dateText(row.GetValue(u"exec_date"_s)),
                number.isEmpty() ? QString()
                                 : FormatCheckMessage(u"№ %s от %s"_s, {number, created}),
                dateText(row.GetValue(u"qvt_date"_s)), row.GetStr(u"oper_code"_s),
                amountText(row, u"quantity"_s)};
    // Serves rest type 5, the last one Open asks for.
    default:
        return {account, security, amountText(row, u"rest"_s), amountText(row, u"open_rest"_s),
                amountText(row, u"open_hrest"_s), amountText(row, u"open_nrest"_s),
                amountText(row, u"diff_rest"_s)};
    }
}

} // namespace

void TfrmOLAdviceRest::Open(int docId)
{
    // Loads the notice and sets the document id, on which AdviceDocID() in ReadRests depends.
    TfrmOLAdvicePage::Open(docId);
    // The profit types' texts, read once for the page.
    QHash<QString, QString> profitTypes;
    forEachRow(u"select field_value, display_value from display_values where group_id = 'OL' "
               "and field_name = 'profit_typ'"_s,
               {}, [&](const TQVTADOQuery &row) {
                   profitTypes.insert(row.GetStr(u"field_value"_s), row.GetStr(u"display_value"_s));
               });
    // A profit type without an entry in profitTypes gives an empty pattern.
    auto profit = [&](const TQVTADOQuery &row) {
        return AdviceProfitText(profitTypes.value(row.GetStr(u"profit_typ"_s)),
                                row.GetStr(u"doc_num"_s), dateText(row.GetValue(u"doc_date"_s)));
    };

    QString firstDate;
    QString firstTime;
    for (int type = 1; type <= 5; ++type) {
        QTableWidget &grid = Grid(type);
        grid.setRowCount(0);
        // Virtual: a derived page may read its balances from elsewhere, but its rows need the
        // columns that adviceRestRowTexts reads.
        ReadRests(type, [&](const TQVTADOQuery &row) {
            // The first balance's moment titles the first grid.
            if (type == 1 && grid.rowCount() == 0) {
                firstDate = dateText(row.GetValue(u"f_date"_s));
                firstTime = row.GetStr(u"tf_date"_s);
            }
            // Income text goes to types 1 and 2 alone; the other grids have no column for it.
            addRow(grid, adviceRestRowTexts(type, row, type <= 2 ? profit(row) : QString()));
            // Called after the insert, so the index passed is that of the row just added.
            RestRowAdded(type, grid.rowCount() - 1, row);
        });
        // The first box stays visible even when empty, as it carries the title with the date; the
        // others would only show an empty frame.
        if (type > 1)
            m_boxes[size_t(type - 1)]->setVisible(grid.rowCount() > 0);
    }
    // The date comes back from the text that dateText made. With no balances, or with a value that
    // was not a date, the parse fails and the title names no moment.
    m_boxes[0]->setTitle(AdviceRestsTitle(QDate::fromString(firstDate, u"dd.MM.yyyy"_s), firstTime));
}

void TfrmOLAdviceRest::ReadRests(int restType,
                                 const std::function<void(const TQVTADOQuery &row)> &visit)
{
    // The rest type is bound as text, not as a number.
    forEachRow(u"select * from ol_advice_rests where doc_id = :d and rest_type = :t order by "
               "depo_acc_c, security_c, qvt_date"_s,
               {{u"d"_s, AdviceDocID()}, {u"t"_s, QString::number(restType)}}, visit);
}

// ---- Bank requisites page

TfrmOLAdviceReqv::TfrmOLAdviceReqv(QWidget *parent)
    : TfrmOLAdvicePage(parent, u"Банковские реквизиты"_s)
    , m_ui(std::make_unique<Ui::TfrmOLAdviceReqv>())
{
    auto *requisites = new QWidget(this);
    m_ui->setupUi(requisites);
    Body().addWidget(requisites, 1);
    fitColumns(*m_ui->grReqv);
    // The lambda takes just the first argument of the signal, the new current row, which is -1
    // when no cell is current.
    connect(m_ui->grReqv, &QTableWidget::currentCellChanged, this,
            [this](int row) { showRow(row); });
}

TfrmOLAdviceReqv::~TfrmOLAdviceReqv() = default;

QTableWidget &TfrmOLAdviceReqv::Grid() const
{
    return *m_ui->grReqv;
}

void TfrmOLAdviceReqv::Open(int docId)
{
    TfrmOLAdvicePage::Open(docId);
    QTableWidget &grid = Grid();
    // May change the current cell and so call showRow while rows are being dropped; the range
    // check there covers this.
    grid.setRowCount(0);
    m_rows.clear();
    forEachRow(u"select r.* from ol_advice_reqv r where r.doc_id = :d order by r.depo_acc_c, "
               "r.ol_reqv_id"_s,
               {{u"d"_s, AdviceDocID()}}, [this, &grid](const TQVTADOQuery &row) {
                   // The grid and m_rows grow together, so a grid row's index also finds its
                   // requisites. Sorting or removing rows in the grid alone would break this.
                   addRow(grid, {row.GetStr(u"depo_acc_c"_s), row.GetStr(u"pay_name"_s),
                                 row.GetStr(u"bank_name"_s), row.GetStr(u"pay_accoun"_s)});
                   m_rows.append({row.GetStr(u"bik"_s), row.GetStr(u"corr_accou"_s),
                                  row.GetStr(u"inn"_s), row.GetStr(u"swift"_s),
                                  row.GetStr(u"currency_c"_s)});
               });
    if (grid.rowCount() > 0)
        grid.setCurrentCell(0, 0);
    // Called directly as well, because an empty grid sends no signal. currentRow() is then -1, and
    // the boxes are cleared.
    showRow(grid.currentRow());
}

void TfrmOLAdviceReqv::showRow(int row)
{
    // Five empty texts stand in for a missing row, so the at() calls below stay in range.
    const QStringList values = row >= 0 && row < m_rows.size() ? m_rows.at(row) : QStringList(5);
    const QString currency = values.at(4);
    // An empty currency counts as roubles, so a page without rows shows the rouble panel.
    const bool rouble = currency.isEmpty() || currency == u"RUB"_s;
    m_ui->pnRouble->setVisible(rouble);
    m_ui->pnCurrency->setVisible(!rouble);
    m_ui->edBik->setText(values.at(0));
    m_ui->edCorrAccount->setText(values.at(1));
    m_ui->edInn->setText(values.at(2));
    m_ui->edSwift->setText(values.at(3));
    m_ui->edCurrency->setText(currency);
}

bool TfrmOLAdviceReqv::RoubleShown() const
{
    // Asks whether the panel was hidden itself, so the answer is right even before the page is on
    // screen.
    return !m_ui->pnRouble->isHidden();
}

bool TfrmOLAdviceReqv::CurrencyShown() const
{
    return !m_ui->pnCurrency->isHidden();
}

// ---- Format page

TfrmOLAdviceFormat::TfrmOLAdviceFormat(QWidget *parent)
    : TfrmOLAdvicePage(parent, u"Формат списка"_s)
    , m_ui(std::make_unique<Ui::TfrmOLAdviceFormat>())
{
    auto *format = new QWidget(this);
    m_ui->setupUi(format);
    Body().addWidget(format, 1);
    fitColumns(*m_ui->grFields);
}

TfrmOLAdviceFormat::~TfrmOLAdviceFormat() = default;

QTableWidget &TfrmOLAdviceFormat::Grid() const
{
    return *m_ui->grFields;
}

void TfrmOLAdviceFormat::Open(int docId)
{
    TfrmOLAdvicePage::Open(docId);
    QTableWidget &grid = Grid();
    grid.setRowCount(0);
    forEachRow(u"select ol_field_id, reg_field_, jury_res, pers_res, jury_nres, pers_nres, "
               "block_name from ol_advice_fields where doc_id = :d order by ol_field_id"_s,
               {{u"d"_s, AdviceDocID()}}, [&grid](const TQVTADOQuery &row) {
                   // Four requirement codes are put into words on the way; a code that is not
                   // known leaves its cell empty.
                   addRow(grid, {row.GetStr(u"reg_field_"_s),
                                 AdviceRequirementText(row.GetStr(u"jury_res"_s)),
                                 AdviceRequirementText(row.GetStr(u"pers_res"_s)),
                                 AdviceRequirementText(row.GetStr(u"jury_nres"_s)),
                                 AdviceRequirementText(row.GetStr(u"pers_nres"_s)),
                                 row.GetStr(u"block_name"_s)});
               });
}

// ---- Registered list page

TfrmOLAdviceList::TfrmOLAdviceList(QWidget *parent)
    : TfrmOLAdvicePage(parent, u"Зарегистрированный в ЖВТ список"_s)
{}

TfrmOLAdviceList::~TfrmOLAdviceList() = default;

// ---- Notice of consent

namespace {

const QString &corpActionsSql()
{
    // The left join keeps corporate actions whose code has no entry in the dictionary; they are
    // listed without a type name.
    static const QString sql =
        u"select c.reference, c.r_d_code, e.display_value, c.fixing_dat, c.issuer_nam, "
        "c.corp_action_id from ol_corp_actions c left join v_partad_dict_evnt e on "
        "c.corp_action_code = e.qvt_code"_s;
    return sql;
}

} // namespace

TfrmAsAdviceView::TfrmAsAdviceView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_ui(std::make_unique<Ui::TfrmAsAdviceView>())
{
    m_ui->setupUi(RzPanel1());
    TDBCodeEdit &reference = *m_ui->ed_reference;
    TCodeEditColumns &columns = reference.Columns();
    columns.Clear();
    // The field names must match the columns of corpActionsSql().
    columns.Add({u"reference"_s, u"Референс КД"_s, -20});
    columns.Add({u"r_d_code"_s, u"Тип списка"_s, -10});
    columns.Add({u"display_value"_s, u"Название типа КД"_s, -30});
    columns.Add({u"fixing_dat"_s, u"Дата фиксации списка"_s, -15});
    columns.Add({u"issuer_nam"_s, u"Эмитент / Управляющая компания"_s, -25});
    reference.SetCaptionDialog(u"Список КД"_s);
    reference.SetNameEdit(m_ui->ed_r_d_code);
    reference.SetSQLText(corpActionsSql());
    ds->BindControl(&reference, u"reference"_s);
    // Connected so that corp_action_id follows the reference whenever its text changes.
    connect(&reference, &TCustomCodeEdit::codeChanged, this, [this] { referenceChanged(); });
}

TfrmAsAdviceView::~TfrmAsAdviceView() = default;

TDBCodeEdit &TfrmAsAdviceView::ReferenceEdit() const
{
    return *m_ui->ed_reference;
}

void TfrmAsAdviceView::Open(int docId)
{
    // The table's name must be known before the base class opens it.
    tblOrder->SetTableName(u"as_advice"_s);
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Уведомление"_s);
}

void TfrmAsAdviceView::referenceChanged()
{
    if (!tblOrder->Active() || tblOrder->IsEmpty())
        return;
    // Writes only while the row is being edited or inserted; a change of the code at other times,
    // such as when a record is merely shown, leaves the row alone.
    if (tblOrder->State() != TDataSetState::Edit && tblOrder->State() != TDataSetState::Insert)
        return;
    // Looks up the typed text, so a reference entered by hand works as well as one picked from the
    // list.
    const QString found = firstText(
        u"select corp_action_id from ol_corp_actions where reference = :r"_s,
        {{u"r"_s, ReferenceEdit().text().trimmed()}});
    // -1 stands for "no such corporate action" within this method and is not stored.
    const int id = found.isEmpty() ? -1 : found.toInt();
    TField &field = tblOrder->FieldByName(u"corp_action_id"_s);
    // The field already holds this id, so it is not written again.
    if (!field.IsNull() && field.AsString().toInt() == id)
        return;
    // An unknown reference clears the link, so the row does not keep pointing to the action chosen
    // before.
    if (id == -1)
        field.SetValue(QVariant());
    else
        field.SetValue(id);
}

bool TfrmAsAdviceView::CanSave(QString &reason)
{
    // The base class's checks come first, and its reason is passed on as it is.
    if (!TfrmBaseOrderView::CanSave(reason))
        return false;
    // Read from the database by the current reference text, not taken from what the form displays.
    const QString listType =
        firstText(u"select r_d_code from ol_corp_actions where reference = :r"_s,
                  {{u"r"_s, ReferenceEdit().text().trimmed()}});
    const QString refusal = AsAdviceRefusal(listType);
    if (refusal.isEmpty())
        return true;
    // The user sees the refusal at once, and the caller gets the same text in reason.
    LogMsgBox(refusal, this, MB_OK | MB_ICONWARNING);
    reason = refusal;
    return false;
}

// ---- Registration

void RegisterOwnerListAdvicePages()
{
    // The title page is the first one registered, so finding it is taken to mean that the others
    // are there too.
    TOrderEditorFactory &factory = OrderEditorFactory();
    // The composition may run more than once in one process (its tests): the pages once.
    if (factory.Find(u"ol_advice_title"_s))
        return;
    // The codes are the keys by which the factory finds a page; they must stay the same as those
    // its users ask for.
    factory.RegisterView<TfrmOLAdviceTitle>(u"ol_advice_title"_s);
    factory.RegisterView<TfrmOLAdviceRest>(u"ol_advice_rest"_s);
    factory.RegisterView<TfrmOLAdviceReqv>(u"ol_advice_reqv"_s);
    factory.RegisterView<TfrmOLAdviceFormat>(u"ol_advice_format"_s);
    factory.RegisterView<TfrmOLAdviceList>(u"ol_advice_list"_s);
    factory.RegisterView<TfrmAsAdviceView>(u"AsAdvice"_s);
}

} // namespace tarn
