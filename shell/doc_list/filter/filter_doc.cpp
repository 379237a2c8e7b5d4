#include "filter_doc.h"

#include "code_list.h"
#include "date_period.h"
#include "ui_filter_doc.h"

#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>

#include <QEvent>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The operation types of the RZQ bank's documents, whose paper form codes the form-code
// filter offers.
static constexpr char16_t kFilterDocFormCodesSql[] =
    u"select code, description from dl_form_code where code in (select distinct form_code from "
    "dl_form_code_order_code where order_type_id in ('3RZQ01','3RZQ02','3RZQ03','3RZQ04')) "
    "order by code";

// A panel counts when it is not hidden, whether or not the pane shows the frame right now: a
// filter stays in force while the user has closed the pane.
static bool filterDocShown(const QWidget *widget)
{
    return !widget->isHidden();
}

// The code before " - " of a list line "code - name".
static QString filterDocLineCode(const QString &line)
{
    return line.section(u" - "_s, 0, 0);
}

// filter_field is database content placed into the statement as a column: a plain or
// qualified column name only.
static const QString &filterDocCheckedColumn(const QString &column)
{
    static const QRegularExpression pattern(
        u"^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"_s);
    if (!pattern.match(column).hasMatch())
        throw EArgumentError(u"Недопустимое имя поля фильтра: \"%1\""_s.arg(column));
    return column;
}

// combo := "Все" and one line per row of the statement, the first line selected.
static void filterDocFillCombo(QComboBox *combo, const QString &sql, const QVariantMap &binds,
                               const std::function<QString(const TQVTQuery &)> &line)
{
    combo->clear();
    combo->addItem(u"Все"_s);
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, binds);
    PreScan(&query);
    while (Scan(query))
        combo->addItem(line(query));
    query.Close();
    combo->setCurrentIndex(0);
}

static QString filterDocDescription(const TQVTQuery &query)
{
    return query.GetStr(u"description"_s);
}

// The line "code - name" of a row, which BuildConditions reads the code back from.
static std::function<QString(const TQVTQuery &)> filterDocCodeAndName(const QString &code,
                                                                      const QString &name)
{
    return [code, name](const TQVTQuery &query) -> QString {
        return query.GetStr(code) + u" - "_s + query.GetStr(name);
    };
}

TfrmFilterDoc::TfrmFilterDoc(QWidget *parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::TfrmFilterDoc>())
{
    ui->setupUi(this);
    MarkAsFrame(this);
    fitControls();
}

TfrmFilterDoc::~TfrmFilterDoc() = default;

// Date edits are as wide as a date and their calendar button; a period list is never narrower
// than its longest period ("Сегодня и вчера"), however narrow the list window.
void TfrmFilterDoc::fitControls()
{
    const int dateWidth = fontMetrics().horizontalAdvance(u"00.00.00000"_s) +
                          style()->pixelMetric(QStyle::PM_SmallIconSize) * 2;
    for (TqvtDateEdit *edit : findChildren<TqvtDateEdit *>())
        edit->setFixedWidth(dateWidth);
    for (QComboBox *period : {ui->cbPeriod, ui->cbKDPeriod, ui->cbFixPeriod, ui->cbFinishPeriod})
        period->setSizePolicy(QSizePolicy::Fixed, period->sizePolicy().verticalPolicy());
    // An empty first row keeps its height, as the other rows line up below it.
    ui->pnlFirst->setMinimumHeight(ui->pnlDate->sizeHint().height());
}

// The captions before the lists of the panels shown share one width, so that their lists line
// up; a caption of a panel the category does not show widens none. The first row's period
// keeps its own caption's width: with its dates and "Только с моим участием" beside it, it
// is the widest row, whole in a list window of a main window 1,024 pixels wide.
void TfrmFilterDoc::alignCaptions()
{
    const QList<QLabel *> captions{
        ui->lbFinishPeriod, ui->lbProvision, ui->lbStatus, ui->lbOrderType, ui->lbType,
        ui->lbKDPeriod,     ui->lbFixPeriod, ui->lbTypeKD, ui->lbFCode,     ui->lbDocRead};
    int width = 0;
    for (QLabel *caption : captions) {
        caption->setMinimumWidth(0);
        if (caption->isVisibleTo(this))
            width = std::max(width, caption->sizeHint().width());
    }
    for (QLabel *caption : captions)
        caption->setMinimumWidth(width);
}

void TfrmFilterDoc::Init(int categoryId)
{
    if (categoryId != m_categoryId) {
        m_categoryId = categoryId;
        const QList<QWidget *> panels{ui->pnlAdvice,     ui->pnlCorpAction, ui->pnlDate,
                                      ui->pnlStatus,     ui->pnlOrder,      ui->pnlDocType,
                                      ui->pnlOnlyMyDocs, ui->pnlFCode,      ui->pnlDocRead};
        for (QWidget *panel : panels)
            panel->hide();
        ui->pnlFirst->show();
        m_orderField.clear();
        const std::pair<const char16_t *, QWidget *> byMnemonic[] = {
            {u"Date", ui->pnlDate},   {u"OnlyMy", ui->pnlOnlyMyDocs}, {u"Status", ui->pnlStatus},
            {u"Order", ui->pnlOrder}, {u"CrpAct", ui->pnlCorpAction}, {u"Advice", ui->pnlAdvice},
            {u"fcode", ui->pnlFCode}, {u"dread", ui->pnlDocRead}};
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(u"select filter_mnemonic, filter_field from doc_filters "
                                     "where doc_category = :category"_s,
                                     {{u"category"_s, categoryId}});
        PreScan(&query);
        while (Scan(query)) {
            const QString mnemonic = query.GetStr(u"filter_mnemonic"_s);
            for (const auto &[name, panel] : byMnemonic) {
                if (mnemonic == QStringView(name))
                    panel->show();
            }
            if (mnemonic == u"Order"_s)
                m_orderField = query.GetStr(u"filter_field"_s);
            if (mnemonic == u"CrpAct"_s)
                ui->pnlFirst->hide();
        }
        query.Close();
        alignCaptions();
    }
    FillLists();
    m_neededHeight = sizeHint().height();
}

void TfrmFilterDoc::FillLists()
{
    if (filterDocShown(ui->pnlStatus))
        fillStatuses();
    if (filterDocShown(ui->pnlDocType))
        filterDocFillCombo(ui->cbType, u"select * from doc_types where filtered = 1"_s, {},
                           filterDocDescription);
    if (filterDocShown(ui->pnlCorpAction))
        fillCorpActions();
    if (filterDocShown(ui->pnlOrder))
        fillOrderTypes();
    if (filterDocShown(ui->pnlAdvice))
        fillAdvice();
    if (filterDocShown(ui->pnlFCode))
        fillFormCodes();
    ui->_docread->setCurrentIndex(0);
    if (filterDocShown(ui->pnlDate)) {
        m_docDatePeriod.reset();
        m_docDatePeriod =
            TDatePeriodBack::Create(ui->cbPeriod, u"d.doc_date"_s, ui->deStart, ui->deEnd);
    }
    refreshPanelSizes();
}

// The lists' new widths reach the panels' layouts only through the panels: until the frame is
// first shown its layouts are not active and would keep the sizes of the empty lists.
void TfrmFilterDoc::refreshPanelSizes()
{
    for (QWidget *panel : findChildren<QWidget *>()) {
        if (panel->objectName().startsWith(u"pnl"_s))
            panel->updateGeometry();
    }
    for (QLayout *layout : findChildren<QLayout *>())
        layout->invalidate();
}

// The statuses of the category's document type, or every filtered one when it has none.
void TfrmFilterDoc::fillStatuses()
{
    TQuerySlot slot;
    TQVTQuery &category = slot.Open(u"select doc_type from doc_categories "
                                    "where doc_category_id = :category"_s,
                                    {{u"category"_s, m_categoryId}});
    const QString docType = category.IsEmpty() ? QString() : category.GetStr(u"doc_type"_s);
    category.Close();
    if (docType.isEmpty())
        filterDocFillCombo(ui->cbStatus,
                           u"select * from doc_status where filtered = 1 order by description"_s,
                           {}, filterDocDescription);
    else
        filterDocFillCombo(ui->cbStatus,
                           u"select s.* from doc_status s inner join doc_type2status ts on "
                           "s.doc_status = ts.doc_status where filtered = 1 and "
                           "ts.doc_type = :doc_type order by description"_s,
                           {{u"doc_type"_s, docType}}, filterDocDescription);
}

void TfrmFilterDoc::fillCorpActions()
{
    filterDocFillCombo(ui->cbTypeKD,
                       u"select * from v_partad_dicts where partad_dict_id = 'EVNT' "
                       "order by display_order"_s,
                       {}, filterDocCodeAndName(u"partad_code"_s, u"display_value"_s));
    m_eventDatePeriod.reset();
    m_eventDatePeriod =
        TDatePeriodBack::Create(ui->cbKDPeriod, u"event_date"_s, ui->deKDStart, ui->deKDEnd);
    m_fixingDatePeriod.reset();
    m_fixingDatePeriod =
        TDatePeriodBack::Create(ui->cbFixPeriod, u"fixing_dat"_s, ui->deFixStart, ui->deFixEnd);
}

void TfrmFilterDoc::fillOrderTypes()
{
    filterDocFillCombo(ui->cbOrderType,
                       u"select order_type_id, order_name from order_codes "
                       "where doc_type = 'ORDER' order by order_type_id"_s,
                       {}, filterDocCodeAndName(u"order_type_id"_s, u"order_name"_s));
}

// The disclosure obligation starts empty: no line chosen means no condition.
void TfrmFilterDoc::fillAdvice()
{
    m_finishDatePeriod.reset();
    m_finishDatePeriod = TDatePeriodForward::Create(ui->cbFinishPeriod, u"finish_dat"_s,
                                                    ui->deFinishStart, ui->deFinishEnd);
    if (!m_provisionCodes)
        m_provisionCodes = std::make_unique<TCodeList>(
            u"select * from display_values where group_id = 'OL' and field_name = 'provision'"_s,
            u"display_value"_s, u"field_value"_s);
    ui->cbProvision->clear();
    ui->cbProvision->addItem(QString());
    ui->cbProvision->addItems(m_provisionCodes->Names());
    ui->cbProvision->setCurrentIndex(-1);
}

void TfrmFilterDoc::fillFormCodes()
{
    filterDocFillCombo(ui->_fcode_list, QString::fromUtf16(kFilterDocFormCodesSql), {},
                       filterDocCodeAndName(u"code"_s, u"description"_s));
}

// The code of the first row whose description is the chosen line; a description not found
// gives the empty code, which matches nothing.
TFilterConditions TfrmFilterDoc::readBackCondition(const QString &sql, const QString &description,
                                                   const QString &condition,
                                                   const QString &name) const
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, {{u"description"_s, description}});
    const QString code = query.IsEmpty() ? QString() : query.GetStr(u"code"_s);
    query.Close();
    return {condition, {{name, code}}};
}

TFilterConditions TfrmFilterDoc::BuildConditions() const
{
    TFilterConditions result;
    if (filterDocShown(ui->pnlDate)) {
        if (m_docDatePeriod)
            result.Append(m_docDatePeriod->GetCondition());
        // Only documents the user took part in: some change-log row of theirs.
        if (ui->cbOnlyMyDoc->isChecked())
            result.Append({u" and d.doc_id=(select max(doc_id) from s_change_log where "
                           "doc_id=d.doc_id and user_id=:flt_user_id)"_s,
                           {{u"flt_user_id"_s, SettingsStore()->GetInt(u"UserID"_s)}}});
    }
    if (filterDocShown(ui->pnlStatus) && ui->cbStatus->currentIndex() > 0 &&
        !ui->cbStatus->currentText().isEmpty())
        result.Append(readBackCondition(u"select doc_status as code from doc_status "
                                        "where filtered = 1 and description = :description"_s,
                                        ui->cbStatus->currentText(),
                                        u" and (d.doc_status = :flt_doc_status)"_s,
                                        u"flt_doc_status"_s));
    if (filterDocShown(ui->pnlDocType) && ui->cbType->currentIndex() > 0 &&
        !ui->cbType->currentText().isEmpty())
        result.Append(readBackCondition(u"select doc_type as code from doc_types "
                                        "where filtered = 1 and description = :description"_s,
                                        ui->cbType->currentText(),
                                        u" and (d.doc_type = :flt_doc_type)"_s, u"flt_doc_type"_s));
    if (filterDocShown(ui->pnlOrder) && ui->cbOrderType->currentIndex() > 0)
        result.Append(
            {u" and ("_s + filterDocCheckedColumn(m_orderField) + u" = :flt_order_type)"_s,
             {{u"flt_order_type"_s, filterDocLineCode(ui->cbOrderType->currentText())}}});
    if (filterDocShown(ui->pnlCorpAction)) {
        if (m_eventDatePeriod)
            result.Append(m_eventDatePeriod->GetCondition());
        if (m_fixingDatePeriod)
            result.Append(m_fixingDatePeriod->GetCondition());
        if (ui->cbTypeKD->currentIndex() > 0)
            result.Append({u" and (ca.c_t_code = :flt_c_t_code)"_s,
                           {{u"flt_c_t_code"_s, filterDocLineCode(ui->cbTypeKD->currentText())}}});
    }
    if (filterDocShown(ui->pnlAdvice)) {
        if (m_finishDatePeriod)
            result.Append(m_finishDatePeriod->GetCondition());
        if (const int line = ui->cbProvision->currentIndex(); line > 0 && m_provisionCodes)
            result.Append({u" and (provision = :flt_provision)"_s,
                           {{u"flt_provision"_s, m_provisionCodes->Code(line - 1)}}});
    }
    if (filterDocShown(ui->pnlFCode) && filterDocShown(ui->_fcode_list) &&
        ui->_fcode_list->currentIndex() > 0) {
        const QString code = filterDocLineCode(ui->_fcode_list->currentText());
        result.Append({u" and (di.form_code = :flt_form_code_di or "
                       "da.form_code = :flt_form_code_da)"_s,
                       {{u"flt_form_code_di"_s, code}, {u"flt_form_code_da"_s, code}}});
    }
    if (filterDocShown(ui->pnlDocRead) && filterDocShown(ui->_docread) &&
        ui->_docread->currentIndex() > 0)
        result.Append({u" and (d.doc_read = :flt_doc_read)"_s,
                       {{u"flt_doc_read"_s, ui->_docread->currentIndex() == 1 ? u"Y"_s : u"N"_s}}});
    return result;
}

bool TfrmFilterDoc::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        followParent();
    return QFrame::event(event);
}

// A window that borrowed the frame may be destroyed with the frame still inside: its panel
// announces that before it deletes its children, and the frame leaves it in time, so the
// cache keeps it with its choices.
void TfrmFilterDoc::followParent()
{
    disconnect(m_parentWatch);
    if (QWidget *holder = parentWidget())
        m_parentWatch = connect(holder, &QObject::destroyed, this, [this] { setParent(nullptr); });
}

} // namespace tarn
