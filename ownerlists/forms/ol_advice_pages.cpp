#include "ol_advice_pages.h"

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

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
    return FormatCheckMessage(pattern, {docNum, docDate});
}

QString AdviceRestsTitle(const QDate &fDate, const QString &tfDate)
{
    // Without balances there is no date: the title names no moment rather than end in "на".
    if (!fDate.isValid())
        return u"Остатки по ценным бумагам"_s;
    const QString time = tfDate.trimmed();
    bool number = false;
    const double value = time.toDouble(&number);
    const bool endOfDay = time.isEmpty() || (number && value == 0);
    return u"Остатки по ценным бумагам по состоянию на %1 %2"_s.arg(
        fDate.toString(u"dd.MM.yyyy"_s), endOfDay ? u"(на конец операционного дня)"_s : time);
}

QString AsAdviceRefusal(const QString &listType)
{
    if (listType == u"VOLU"_s)
        return {};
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
    TQVTADOQuery query;
    query.SetConnectionName(DU()->Connection());
    query.SetSQL(sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.Params().Set(it.key(), it.value());
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        visit(query);
    query.Close();
}

namespace {

QLineEdit *readOnlyEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

QString fieldText(const TDataSet &set, const QString &name)
{
    const TField *field = set.FindField(name);
    return field && !field->IsNull() ? field->AsString().trimmed() : QString();
}

QString dateText(const QVariant &value)
{
    const QDateTime time = value.toDateTime();
    return time.isValid() ? time.toString(u"dd.MM.yyyy"_s) : value.toString();
}

QString fieldDate(const TDataSet &set, const QString &name)
{
    const TField *field = set.FindField(name);
    return field && !field->IsNull() ? field->AsDateTime().toString(u"dd.MM.yyyy"_s) : QString();
}

QTableWidget *makeGrid(QWidget *parent, const QStringList &captions)
{
    auto *grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setHorizontalHeaderLabels(captions);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    // The captions are long and the rows few: every column as wide as its caption or text.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void addRow(QTableWidget &grid, const QStringList &texts)
{
    const int row = grid.rowCount();
    grid.insertRow(row);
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
    if (code.isEmpty())
        return {};
    return firstText(u"select display_value from display_values where group_id = :g and "
                     "field_name = :f and field_value = :v"_s,
                     {{u"g"_s, group}, {u"f"_s, fieldName}, {u"v"_s, code}});
}

QString amountText(const TQVTADOQuery &row, const QString &name)
{
    return row.GetStr(name).isEmpty() ? QString() : row.GetBCD(name).ToText();
}

} // namespace

// ---- Caption frame

TframeOLAdviceCaption::TframeOLAdviceCaption(QWidget *parent)
    : QWidget(parent)
    , m_issuerCode(readOnlyEdit(this))
    , m_issuerName(readOnlyEdit(this))
    , m_typeCode(readOnlyEdit(this))
    , m_typeName(readOnlyEdit(this))
    , m_fixingDate(readOnlyEdit(this))
    , m_reference(new QLabel(this))
    , m_fundCaption(new QLabel(u"Название ПИФ"_s, this))
    , m_fund(readOnlyEdit(this))
    , m_finishCaption(new QLabel(u"Дата и время окончания приема распоряжений  в ЖВТ"_s, this))
    , m_finish(readOnlyEdit(this))
{
    setObjectName(u"frameOLAdviceCaption"_s);
    m_finish->setObjectName(u"edFinishMoment"_s);
    m_finish->setMaximumWidth(160);
    m_issuerCode->setObjectName(u"edIssuerCode"_s);
    m_issuerName->setObjectName(u"edIssuerName"_s);
    m_typeCode->setObjectName(u"edCTCode"_s);
    m_typeName->setObjectName(u"edCTName"_s);
    m_fixingDate->setObjectName(u"edFixingDate"_s);
    m_reference->setObjectName(u"lbReference"_s);
    m_fund->setObjectName(u"edInvestment"_s);
    m_issuerCode->setMaximumWidth(120);
    m_typeCode->setMaximumWidth(120);
    m_fixingDate->setMaximumWidth(120);

    auto *form = new QFormLayout(this);
    form->setContentsMargins(6, 6, 6, 2);
    auto pair = [](QLineEdit *code, QWidget *name) {
        auto *row = new QHBoxLayout;
        row->addWidget(code);
        row->addWidget(name, 1);
        return row;
    };
    form->addRow(u"Эмитент/Управляющая компания"_s, pair(m_issuerCode, m_issuerName));
    form->addRow(u"Тип корпоративного действия"_s, pair(m_typeCode, m_typeName));
    form->addRow(u"Дата фиксации списка"_s,
                 pair(m_fixingDate,
                      new QLabel(u"на конец операционного дня по московскому времени"_s, this)));
    QFont bold = m_reference->font();
    bold.setBold(true);
    m_reference->setFont(bold);
    form->addRow(m_reference);
    form->addRow(m_fundCaption, m_fund);
    form->addRow(m_finishCaption, m_finish);
    SetFundVisible(false);
    m_finishCaption->hide();
    m_finish->hide();
}

TframeOLAdviceCaption::~TframeOLAdviceCaption() = default;

void TframeOLAdviceCaption::ShowRecord(const TDataSet &notice)
{
    if (!notice.Active())
        return;
    m_issuerCode->setText(fieldText(notice, u"issuer_cod"_s));
    m_issuerName->setText(fieldText(notice, u"issuer_nam"_s));
    m_typeCode->setText(fieldText(notice, u"c_t_code"_s));
    m_typeName->setText(fieldText(notice, u"c_t_name"_s));
    m_fixingDate->setText(fieldDate(notice, u"fixing_dat"_s));
    m_fund->setText(fieldText(notice, u"investment"_s));
    m_reference->setText(
        FormatCheckMessage(u"Референс корпоративного действия ЖВТ № %s (внешний референс № %s)"_s,
                           {fieldText(notice, u"reference"_s), fieldText(notice, u"outer_refe"_s)}));
}

void TframeOLAdviceCaption::SetFundVisible(bool visible)
{
    m_fundCaption->setVisible(visible);
    m_fund->setVisible(visible);
}

QString TframeOLAdviceCaption::ReferenceText() const
{
    return m_reference->text();
}

void TframeOLAdviceCaption::ShowFinishMoment(const QString &text)
{
    m_finish->setText(text);
    m_finishCaption->show();
    m_finish->show();
}

QString TframeOLAdviceCaption::FinishMomentText() const
{
    return m_finish->isHidden() ? QString() : m_finish->text();
}

// ---- The pages of a notice

TfrmOLAdvicePage::TfrmOLAdvicePage(QWidget *parent, QString tabCaption)
    : TfrmBaseOrderView(parent)
    , m_tabCaption(std::move(tabCaption))
    , m_caption(new TframeOLAdviceCaption(RzPanel1()))
    , m_body(new QVBoxLayout)
{
    auto *layout = new QVBoxLayout(RzPanel1());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addLayout(m_body, 1);
    m_body->setContentsMargins(6, 0, 6, 6);
    tblOrder->SetTableName(u"ol_advice"_s);
}

TfrmOLAdvicePage::~TfrmOLAdvicePage() = default;

int TfrmOLAdvicePage::AdviceDocID() const
{
    // Unset on a notice's own pages opened alone; GetInt would refuse the empty text.
    const int stored = Params() ? Params()->GetStr(u"AdviceDocID"_s).toInt() : 0;
    return stored > 0 ? stored : DocID();
}

void TfrmOLAdvicePage::Open(int docId)
{
    SetDocID(docId);
    OpenNotice(AdviceDocID());
}

void TfrmOLAdvicePage::OpenNotice(int adviceDocId)
{
    SetCaption(m_tabCaption);
    // The notice arrived from the depository: its pages only show it.
    tblOrder->SetReadOnly(true);
    tblOrder->SetKeyCondition(u"doc_id"_s, adviceDocId);
    if (tblOrder->ConnectionName().isEmpty() && DU())
        tblOrder->SetConnectionName(DU()->Connection());
    tblOrder->Open();
    m_caption->ShowRecord(*tblOrder);
    ClearModified();
}

// ---- Title page

TfrmOLAdviceTitle::TfrmOLAdviceTitle(QWidget *parent)
    : TfrmOLAdvicePage(parent, u"Уведомление"_s)
    , m_listCode(readOnlyEdit(this))
    , m_listName(readOnlyEdit(this))
    , m_kind(readOnlyEdit(this))
    , m_supplement(new QLabel(this))
    , m_securities(makeGrid(this, {u"Депозитарный код ценных бумаг"_s, u"ISIN"_s,
                                   u"Номер гос. регистрации"_s, u"Наименование ценных бумаг"_s}))
    , m_details(makeGrid(this, {u"Детали корпоративного действия"_s}))
    , m_provision(readOnlyEdit(this))
    , m_applied(readOnlyEdit(this))
    , m_finishDate(readOnlyEdit(this))
    , m_top(new QWidget(this))
{
    m_kind->setObjectName(u"edKind"_s);
    m_supplement->setObjectName(u"lbSupplement"_s);
    m_securities->setObjectName(u"grSecurities"_s);
    m_details->setObjectName(u"grDetails"_s);
    m_listCode->setMaximumWidth(80);
    m_top->setObjectName(u"pnTop"_s);

    auto *top = new QFormLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    auto *list = new QHBoxLayout;
    list->addWidget(m_listCode);
    list->addWidget(m_listName, 1);
    list->addWidget(new QLabel(u"Вид уведомления"_s, this));
    list->addWidget(m_kind);
    top->addRow(u"Тип списка"_s, list);
    top->addRow(m_supplement);
    top->addRow(u"Ценные бумаги"_s, m_securities);
    top->addRow(u"Детали"_s, m_details);
    top->addRow(u"Предоставление списка владельцев"_s, m_provision);
    top->addRow(u"Перечисление дохода через ЖВТ"_s, m_applied);
    top->addRow(u"Срок предоставления списка"_s, m_finishDate);
    m_securities->setFixedHeight(90);
    m_details->setFixedHeight(70);
    Body().addWidget(m_top);

    // The optional panels, each a form of read-only edits bound to the notice's row.
    auto panel = [this](TPanel index, const QString &title, const QString &name,
                        const QList<std::pair<QString, QString>> &fields) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto *form = new QFormLayout(box);
        for (const auto &[caption, field] : fields) {
            QLineEdit *edit = readOnlyEdit(box);
            edit->setObjectName(u"ed_"_s + field);
            ds->Bind(edit, field);
            form->addRow(caption, edit);
        }
        m_panels[size_t(index)] = box;
        Body().addWidget(box);
    };
    panel(pnCoupon, u"Купон"_s, u"pnCoupon"_s,
          {{u"Номинал"_s, u"nominal"_s},
           {u"Валюта номинала"_s, u"nom_cur"_s},
           {u"Валюта выплаты"_s, u"pay_cur"_s},
           {u"Номер купона"_s, u"coupon_no"_s},
           {u"Ставка купона"_s, u"coup_rate"_s},
           {u"Размер купона"_s, u"coup_size"_s},
           {u"Доля погашения"_s, u"red_share"_s},
           {u"Сумма погашения"_s, u"red_amount"_s},
           {u"Регистратор"_s, u"registrar"_s},
           {u"Платежный агент"_s, u"pay_agent"_s},
           {u"Плановая дата выплаты"_s, u"plan_date"_s},
           {u"Дата блокирования"_s, u"block_date"_s},
           {u"Дата разблокирования"_s, u"unblk_date"_s}});
    panel(pnMeeting, u"Собрание"_s, u"pnMeeting"_s,
          {{u"Регистратор"_s, u"registrar"_s}, {u"Дата собрания"_s, u"meet_date"_s}});
    panel(pnDividends, u"Дивиденды"_s, u"pnDividends"_s,
          {{u"Регистратор"_s, u"registrar"_s},
           {u"Период выплаты дивидендов"_s, u"div_period"_s},
           {u"Дата собрания"_s, u"meet_date"_s},
           {u"Получатели документов"_s, u"doc_receiv"_s}});
    panel(pnAddInfo, u"Дополнительная информация"_s, u"pnAddInfo"_s,
          {{u"Дополнительная информация"_s, u"add_info"_s}});
    Body().addStretch(1);
    // Made shown: the page's height is that of the top panel and every optional one.
    m_shown.fill(true);
}

TfrmOLAdviceTitle::~TfrmOLAdviceTitle() = default;

bool TfrmOLAdviceTitle::PanelShown(TPanel panel) const
{
    return m_shown[size_t(panel)];
}

int TfrmOLAdviceTitle::PanelHeight(TPanel panel) const
{
    return m_panels[size_t(panel)]->sizeHint().height();
}

int TfrmOLAdviceTitle::ContentHeight() const
{
    return m_baseHeight;
}

void TfrmOLAdviceTitle::showPanel(TPanel panel, bool show)
{
    if (m_shown[size_t(panel)] == show)
        return;
    m_shown[size_t(panel)] = show;
    m_panels[size_t(panel)]->setVisible(show);
    m_baseHeight += show ? PanelHeight(panel) : -PanelHeight(panel);
    setMinimumHeight(m_baseHeight);
}

void TfrmOLAdviceTitle::Open(int docId)
{
    SetDocID(docId);
    if (Params()) {
        forEachRow(u"select doc_date, doc_num from documents where doc_id = :d"_s, {{u"d"_s, docId}},
                   [this](const TQVTADOQuery &row) {
                       Params()->SetStr(u"DocDate"_s, dateText(row.GetValue(u"doc_date"_s)));
                       Params()->SetStr(u"DocNum"_s, row.GetStr(u"doc_num"_s));
                   });
    }
    const QString docType =
        firstText(u"select doc_type from documents where doc_id = :d"_s, {{u"d"_s, docId}});
    int adviceDocId = docId;
    if (docType != u"OLADVICE"_s) {
        // A corporate action shows its newest notice.
        adviceDocId = GetLastAdviceDocID(docId);
        if (Params())
            Params()->SetInt(u"CorpActionID"_s,
                             firstText(u"select corp_action_id from ol_advice where doc_id = :d"_s,
                                       {{u"d"_s, adviceDocId}})
                                 .toInt());
    }
    if (Params())
        Params()->SetInt(u"AdviceDocID"_s, adviceDocId);
    OpenNotice(adviceDocId);
    fill(adviceDocId);
}

void TfrmOLAdviceTitle::fill(int adviceDocId)
{
    const TDataSet &notice = *tblOrder;
    const QString supplement = fieldText(notice, u"add_rep_no"_s);
    m_supplement->setVisible(!supplement.isEmpty());
    m_supplement->setText(supplement.isEmpty()
                              ? QString()
                              : FormatCheckMessage(u"В дополнение к уведомлению ЖВТ № %s от %s"_s,
                                                   {supplement, fieldDate(notice, u"add_rep_da"_s)}));
    m_kind->setText(supplement.isEmpty() ? u"Основное"_s : u"Дополнительное"_s);
    m_listCode->setText(fieldText(notice, u"r_d_code"_s));
    m_listName->setText(fieldText(notice, u"r_d_name"_s));
    m_provision->setText(displayValue(u"OL"_s, u"provision"_s, fieldText(notice, u"provision"_s)));
    m_applied->setText(displayValue(u"YESNO"_s, u"applied"_s, fieldText(notice, u"applied"_s)));
    m_finishDate->setText(fieldDate(notice, u"finish_dat"_s));
    if (Params()) {
        Params()->SetStr(u"CorpActionCode"_s, fieldText(notice, u"c_t_code"_s));
        Params()->SetStr(u"Reference"_s, fieldText(notice, u"reference"_s));
        Params()->SetStr(u"OuterReference"_s, fieldText(notice, u"outer_refe"_s));
    }

    m_securities->setRowCount(0);
    forEachRow(u"select * from ol_advice_secur where doc_id = :d order by security_c"_s,
               {{u"d"_s, adviceDocId}}, [this](const TQVTADOQuery &row) {
                   addRow(*m_securities, {row.GetStr(u"security_c"_s), row.GetStr(u"isin_code"_s),
                                          row.GetStr(u"state_regi"_s), row.GetStr(u"short_name"_s)});
               });
    m_details->setRowCount(0);
    forEachRow(u"select * from ol_advice_detl where doc_id = :d order by ol_detl_id"_s,
               {{u"d"_s, adviceDocId}},
               [this](const TQVTADOQuery &row) { addRow(*m_details, {row.GetStr(u"detail"_s)}); });

    // The page as made: the top panel and every optional panel shown.
    m_shown.fill(true);
    for (QGroupBox *box : m_panels)
        box->setVisible(true);
    m_baseHeight = m_top->sizeHint().height();
    for (int panel = 0; panel < panelCount; ++panel)
        m_baseHeight += PanelHeight(TPanel(panel));

    const QString kind = fieldText(notice, u"corp_add_t"_s);
    for (TPanel panel : {pnAddInfo, pnCoupon, pnMeeting, pnDividends})
        showPanel(panel, false);
    showPanel(pnCoupon, kind == u"1"_s);
    showPanel(pnMeeting, kind == u"2"_s);
    showPanel(pnDividends, kind == u"3"_s);
    showPanel(pnAddInfo, true);
}

void TfrmOLAdviceTitle::Close()
{
    m_securities->setRowCount(0);
    m_details->setRowCount(0);
    TfrmOLAdvicePage::Close();
}

// ---- Balances page

namespace {

struct TRestGrid
{
    QString Title;
    QStringList Captions;
};

const std::array<TRestGrid, 5> &restGrids()
{
    static const std::array<TRestGrid, 5> grids{{
        {u"Остатки по ценным бумагам по состоянию на %s"_s,
         {u"Счет депо"_s, u"Код ЦБ"_s, u"Краткое наименование"_s, u"Номер гос. регистрации"_s,
          u"Остаток"_s, u"Получение дохода по ценным бумагам"_s}},
        {u"В том числе, обремененных обязательствами:"_s,
         {u"Счет депо"_s, u"Код ЦБ"_s, u"Краткое наименование"_s, u"Номер гос. регистрации"_s,
          u"Остаток"_s, u"Получение дохода по ценным бумагам"_s, u"Вид обременения"_s}},
        {u"Ценные бумаги до выяснения"_s,
         {u"Счет депо"_s, u"Код ЦБ"_s, u"Краткое наименование"_s, u"Количество"_s,
          u"Дата/время операции в реестре/другом депозитарии, № операции"_s,
          u"Дата операции в ЖВТ"_s, u"Основания операции"_s,
          u"Краткое наименование Контрагента"_s}},
        {u"Изменение остатков в связи с зачислением / списанием ценных бумаг"_s,
         {u"Счет депо"_s, u"Код ЦБ"_s, u"Дата исполнения поручения"_s,
          u"Исходящий номер и дата поручения"_s, u"Дата операции в реестре"_s,
          u"Код операции"_s, u"Количество"_s}},
        {u"Нераскрытый остаток на междепозитарном счете"_s,
         {u"Счет депо"_s, u"Код ЦБ"_s, u"Суммарный остаток на счете депо"_s,
          u"Раскрыто по владельцам"_s, u"На счетах владельцев и доверит. управляющих"_s,
          u"Не раскрытый остаток на счетах номин. держ.  3 и более уровня"_s,
          u"Не предоставлены данные по счету депо"_s}},
    }};
    return grids;
}

} // namespace

TfrmOLAdviceRest::TfrmOLAdviceRest(QWidget *parent)
    : TfrmOLAdviceRest(parent, u"Остатки ЦБ"_s)
{}

TfrmOLAdviceRest::TfrmOLAdviceRest(QWidget *parent, const QString &tabCaption)
    : TfrmOLAdvicePage(parent, tabCaption)
{
    for (size_t i = 0; i < m_grids.size(); ++i) {
        auto *box = new QGroupBox(restGrids()[i].Title, this);
        box->setObjectName(u"pnRest%1"_s.arg(i + 1));
        auto *layout = new QVBoxLayout(box);
        m_grids[i] = makeGrid(box, restGrids()[i].Captions);
        m_grids[i]->setObjectName(u"grRest%1"_s.arg(i + 1));
        layout->addWidget(m_grids[i]);
        m_boxes[i] = box;
        Body().addWidget(box, i == 0 ? 2 : 1);
    }
}

TfrmOLAdviceRest::~TfrmOLAdviceRest() = default;

QTableWidget &TfrmOLAdviceRest::Grid(int restType) const
{
    return *m_grids[size_t(restType - 1)];
}

QString TfrmOLAdviceRest::GridTitle(int restType) const
{
    return m_boxes[size_t(restType - 1)]->title();
}

void TfrmOLAdviceRest::Open(int docId)
{
    TfrmOLAdvicePage::Open(docId);
    // The profit types' texts, read once for the page.
    QHash<QString, QString> profitTypes;
    forEachRow(u"select field_value, display_value from display_values where group_id = 'OL' "
               "and field_name = 'profit_typ'"_s,
               {}, [&](const TQVTADOQuery &row) {
                   profitTypes.insert(row.GetStr(u"field_value"_s), row.GetStr(u"display_value"_s));
               });
    auto profit = [&](const TQVTADOQuery &row) {
        return AdviceProfitText(profitTypes.value(row.GetStr(u"profit_typ"_s)),
                                row.GetStr(u"doc_num"_s), dateText(row.GetValue(u"doc_date"_s)));
    };
    auto orderNumber = [](const TQVTADOQuery &row) {
        const QString number = row.GetStr(u"contr_d_id"_s);
        return number.isEmpty() ? QString()
                                : FormatCheckMessage(u"№ %s от %s"_s,
                                                     {number, dateText(row.GetValue(u"create_dat"_s))});
    };

    QString firstDate;
    QString firstTime;
    for (int type = 1; type <= 5; ++type) {
        QTableWidget &grid = Grid(type);
        grid.setRowCount(0);
        ReadRests(type, [&](const TQVTADOQuery &row) {
                       const QString account = row.GetStr(u"depo_acc_c"_s);
                       const QString security = row.GetStr(u"security_c"_s);
                       switch (type) {
                       case 1:
                           if (grid.rowCount() == 0) {
                               firstDate = dateText(row.GetValue(u"f_date"_s));
                               firstTime = row.GetStr(u"tf_date"_s);
                           }
                           addRow(grid, {account, security, row.GetStr(u"short_name"_s),
                                         row.GetStr(u"state_regi"_s), amountText(row, u"rest"_s),
                                         profit(row)});
                           break;
                       case 2: {
                           const QString number = row.GetStr(u"contr_d_id"_s);
                           const QString encumbrance =
                               number.isEmpty()
                                   ? QString()
                                   : FormatCheckMessage(
                                         u"%s , исх. № %s от %s, рег. № %s"_s,
                                         {row.GetStr(u"display_va"_s), number,
                                          dateText(row.GetValue(u"create_dat"_s)),
                                          row.GetStr(u"reg_no"_s)});
                           addRow(grid, {account, security, row.GetStr(u"short_name"_s),
                                         row.GetStr(u"state_regi"_s), amountText(row, u"rest"_s),
                                         profit(row), encumbrance});
                           break;
                       }
                       case 3:
                           addRow(grid, {account, security, row.GetStr(u"short_name"_s),
                                         amountText(row, u"quantity"_s),
                                         FormatCheckMessage(u"%s  %s"_s,
                                                            {row.GetStr(u"reestr_dat"_s),
                                                             row.GetStr(u"reestr_ope"_s)}),
                                         dateText(row.GetValue(u"qvt_date"_s)),
                                         row.GetStr(u"base_oper"_s), row.GetStr(u"contr_name"_s)});
                           break;
                       case 4:
                           addRow(grid, {account, security, dateText(row.GetValue(u"exec_date"_s)),
                                         orderNumber(row), dateText(row.GetValue(u"qvt_date"_s)),
                                         row.GetStr(u"oper_code"_s), amountText(row, u"quantity"_s)});
                           break;
                       default:
                           addRow(grid, {account, security, amountText(row, u"rest"_s),
                                         amountText(row, u"open_rest"_s),
                                         amountText(row, u"open_hrest"_s),
                                         amountText(row, u"open_nrest"_s),
                                         amountText(row, u"diff_rest"_s)});
                       }
                       RestRowAdded(type, grid.rowCount() - 1, row);
                   });
        if (type > 1)
            m_boxes[size_t(type - 1)]->setVisible(grid.rowCount() > 0);
    }
    m_boxes[0]->setTitle(AdviceRestsTitle(QDate::fromString(firstDate, u"dd.MM.yyyy"_s), firstTime));
}

void TfrmOLAdviceRest::ReadRests(int restType,
                                 const std::function<void(const TQVTADOQuery &row)> &visit)
{
    forEachRow(u"select * from ol_advice_rests where doc_id = :d and rest_type = :t order by "
               "depo_acc_c, security_c, qvt_date"_s,
               {{u"d"_s, AdviceDocID()}, {u"t"_s, QString::number(restType)}}, visit);
}

// ---- Bank requisites page

TfrmOLAdviceReqv::TfrmOLAdviceReqv(QWidget *parent)
    : TfrmOLAdvicePage(parent, u"Банковские реквизиты"_s)
    , m_grid(makeGrid(this, {u"Номер счета депо"_s, u"Получатель"_s, u"Банк получателя"_s,
                             u"Счет получателя"_s}))
    , m_rouble(new QGroupBox(u"Рублевые реквизиты"_s, this))
    , m_currency(new QGroupBox(u"Валютные реквизиты"_s, this))
{
    m_grid->setObjectName(u"grReqv"_s);
    m_rouble->setObjectName(u"pnRouble"_s);
    m_currency->setObjectName(u"pnCurrency"_s);
    auto *title = new QLabel(u"Банковские реквизиты получателя дохода"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    Body().addWidget(title);
    Body().addWidget(m_grid, 1);
    auto form = [](QGroupBox *box, const QStringList &captions, auto &edits) {
        auto *layout = new QFormLayout(box);
        for (size_t i = 0; i < edits.size(); ++i) {
            edits[i] = readOnlyEdit(box);
            layout->addRow(captions.at(qsizetype(i)), edits[i]);
        }
    };
    form(m_rouble, {u"БИК"_s, u"Корр. счет"_s, u"ИНН"_s}, m_roubleEdits);
    form(m_currency, {u"SWIFT"_s, u"Валюта"_s}, m_currencyEdits);
    Body().addWidget(m_rouble);
    Body().addWidget(m_currency);
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row) { showRow(row); });
}

TfrmOLAdviceReqv::~TfrmOLAdviceReqv() = default;

void TfrmOLAdviceReqv::Open(int docId)
{
    TfrmOLAdvicePage::Open(docId);
    m_grid->setRowCount(0);
    m_rows.clear();
    forEachRow(u"select r.* from ol_advice_reqv r where r.doc_id = :d order by r.depo_acc_c, "
               "r.ol_reqv_id"_s,
               {{u"d"_s, AdviceDocID()}}, [this](const TQVTADOQuery &row) {
                   addRow(*m_grid, {row.GetStr(u"depo_acc_c"_s), row.GetStr(u"pay_name"_s),
                                    row.GetStr(u"bank_name"_s), row.GetStr(u"pay_accoun"_s)});
                   m_rows.append({row.GetStr(u"bik"_s), row.GetStr(u"corr_accou"_s),
                                  row.GetStr(u"inn"_s), row.GetStr(u"swift"_s),
                                  row.GetStr(u"currency_c"_s)});
               });
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
    showRow(m_grid->currentRow());
}

void TfrmOLAdviceReqv::showRow(int row)
{
    const QStringList values = row >= 0 && row < m_rows.size() ? m_rows.at(row) : QStringList(5);
    const QString currency = values.at(4);
    const bool rouble = currency.isEmpty() || currency == u"RUB"_s;
    m_rouble->setVisible(rouble);
    m_currency->setVisible(!rouble);
    for (size_t i = 0; i < m_roubleEdits.size(); ++i)
        m_roubleEdits[i]->setText(values.at(qsizetype(i)));
    m_currencyEdits[0]->setText(values.at(3));
    m_currencyEdits[1]->setText(currency);
}

bool TfrmOLAdviceReqv::RoubleShown() const
{
    return !m_rouble->isHidden();
}

bool TfrmOLAdviceReqv::CurrencyShown() const
{
    return !m_currency->isHidden();
}

// ---- Format page

TfrmOLAdviceFormat::TfrmOLAdviceFormat(QWidget *parent)
    : TfrmOLAdvicePage(parent, u"Формат списка"_s)
    , m_grid(makeGrid(this, {u"Наименование полей"_s, u"Юр.лица - резиденты"_s,
                             u"Физ.лица - резиденты"_s, u"Юр.лица - нерезиденты"_s,
                             u"Физ.лица - нерезиденты"_s, u"Наименование блока"_s}))
{
    m_grid->setObjectName(u"grFields"_s);
    auto *title = new QLabel(u"Формат списка владельцев ценных бумаг"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    Body().addWidget(title);
    Body().addWidget(m_grid, 1);
}

TfrmOLAdviceFormat::~TfrmOLAdviceFormat() = default;

void TfrmOLAdviceFormat::Open(int docId)
{
    TfrmOLAdvicePage::Open(docId);
    m_grid->setRowCount(0);
    forEachRow(u"select ol_field_id, reg_field_, jury_res, pers_res, jury_nres, pers_nres, "
               "block_name from ol_advice_fields where doc_id = :d order by ol_field_id"_s,
               {{u"d"_s, AdviceDocID()}}, [this](const TQVTADOQuery &row) {
                   addRow(*m_grid, {row.GetStr(u"reg_field_"_s),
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
{
    Body().addStretch(1);
}

TfrmOLAdviceList::~TfrmOLAdviceList() = default;

// ---- Notice of consent

namespace {

const QString &corpActionsSql()
{
    static const QString sql =
        u"select c.reference, c.r_d_code, e.display_value, c.fixing_dat, c.issuer_nam, "
        "c.corp_action_id from ol_corp_actions c left join v_partad_dict_evnt e on "
        "c.corp_action_code = e.qvt_code"_s;
    return sql;
}

} // namespace

TfrmAsAdviceView::TfrmAsAdviceView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_reference(new TDBCodeEdit(RzPanel1()))
    , m_listType(readOnlyEdit(RzPanel1()))
{
    m_reference->setObjectName(u"ed_reference"_s);
    m_reference->setMaxLength(12);
    m_listType->setObjectName(u"ed_r_d_code"_s);
    m_listType->setMaximumWidth(80);
    auto *form = new QFormLayout(RzPanel1());
    auto *row = new QHBoxLayout;
    row->addWidget(m_reference);
    row->addWidget(m_listType);
    row->addStretch(1);
    form->addRow(u"Референс КД ЖВТ"_s, row);

    TCodeEditColumns &columns = m_reference->Columns();
    columns.Clear();
    columns.Add({u"reference"_s, u"Референс КД"_s, -20});
    columns.Add({u"r_d_code"_s, u"Тип списка"_s, -10});
    columns.Add({u"display_value"_s, u"Название типа КД"_s, -30});
    columns.Add({u"fixing_dat"_s, u"Дата фиксации списка"_s, -15});
    columns.Add({u"issuer_nam"_s, u"Эмитент / Управляющая компания"_s, -25});
    m_reference->SetCaptionDialog(u"Список КД"_s);
    m_reference->SetNameEdit(m_listType);
    m_reference->SetSQLText(corpActionsSql());
    ds->BindControl(m_reference, u"reference"_s);
    connect(m_reference, &TCustomCodeEdit::codeChanged, this, [this] { referenceChanged(); });
}

TfrmAsAdviceView::~TfrmAsAdviceView() = default;

void TfrmAsAdviceView::Open(int docId)
{
    tblOrder->SetTableName(u"as_advice"_s);
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Уведомление"_s);
}

void TfrmAsAdviceView::referenceChanged()
{
    if (!tblOrder->Active() || tblOrder->IsEmpty())
        return;
    if (tblOrder->State() != TDataSetState::Edit && tblOrder->State() != TDataSetState::Insert)
        return;
    const QString found = firstText(
        u"select corp_action_id from ol_corp_actions where reference = :r"_s,
        {{u"r"_s, m_reference->text().trimmed()}});
    const int id = found.isEmpty() ? -1 : found.toInt();
    TField &field = tblOrder->FieldByName(u"corp_action_id"_s);
    if (!field.IsNull() && field.AsString().toInt() == id)
        return;
    if (id == -1)
        field.SetValue(QVariant());
    else
        field.SetValue(id);
}

bool TfrmAsAdviceView::CanSave(QString &reason)
{
    if (!TfrmBaseOrderView::CanSave(reason))
        return false;
    const QString listType =
        firstText(u"select r_d_code from ol_corp_actions where reference = :r"_s,
                  {{u"r"_s, m_reference->text().trimmed()}});
    const QString refusal = AsAdviceRefusal(listType);
    if (refusal.isEmpty())
        return true;
    LogMsgBox(refusal, this, MB_OK | MB_ICONWARNING);
    reason = refusal;
    return false;
}

// ---- Registration

void RegisterOwnerListAdvicePages()
{
    TOrderEditorFactory &factory = OrderEditorFactory();
    // The composition may run more than once in one process (its tests): the pages once.
    if (factory.Find(u"ol_advice_title"_s))
        return;
    factory.RegisterView<TfrmOLAdviceTitle>(u"ol_advice_title"_s);
    factory.RegisterView<TfrmOLAdviceRest>(u"ol_advice_rest"_s);
    factory.RegisterView<TfrmOLAdviceReqv>(u"ol_advice_reqv"_s);
    factory.RegisterView<TfrmOLAdviceFormat>(u"ol_advice_format"_s);
    factory.RegisterView<TfrmOLAdviceList>(u"ol_advice_list"_s);
    factory.RegisterView<TfrmAsAdviceView>(u"AsAdvice"_s);
}

} // namespace tarn
