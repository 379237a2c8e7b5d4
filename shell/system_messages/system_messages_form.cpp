/*
 * Lists journal rows from a query that Refresh rebuilds and reopens when the button, the
 * errors-only box or InitData asks for it. The grid and the message dialog work on that one query,
 * so moving to another message in the dialog moves the list too. InitData must set the dates
 * before its Refresh, which reads them from the edits. A read that succeeds also stores the last
 * error's id, under the setting that the status bar compares for its notice.
 */
#include "system_messages_form.h"

#include "system_message_form.h"

#include "ui_system_messages_form.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_messages.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <ui/grid/list_columns.h>

#include <QDate>
#include <QPushButton>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Dates are bound: the list runs from the first day's midnight up to the next day after the
// last one.
static constexpr char16_t kSystemMessagesSql[] =
    uR"(SELECT sm.*, u.user_name AS user_name, smt.description AS sm_type_desc
FROM (system_messages sm LEFT OUTER JOIN s_users u ON sm.user_id = u.user_id)
  INNER JOIN system_message_types smt ON smt.sm_type = sm.sm_type
WHERE sm.create_date between :begin_date AND :end_date )";
// Put between the base text and the order clause; the blanks that end this piece and the base text
// keep the words apart.
static constexpr char16_t kOnlyErrorsFilter[] = u"AND sm.sm_type = :sm_type ";
static constexpr char16_t kSystemMessagesOrder[] = u"ORDER BY sm.sm_id desc";

// The grid's columns in order: field, caption and a width that shows a whole date and time;
// the other fields stay hidden.
static constexpr std::array<TGridListColumn, 4> kMessageColumns{{
    {u"create_date", u"Дата/Время", 150},
    {u"sm_type_desc", u"Тип сообщения", 130},
    {u"user_name", u"Пользователь", 180},
    {u"computer_name", u"Имя компьютера", 150},
}};

// The grid shows nothing of the list while it is read anew.
struct TSystemMessagesFrozen final
{
    explicit TSystemMessagesFrozen(TDataSet &dataSet)
        : m_dataSet(dataSet)
    {
        m_dataSet.DisableControls();
    }
    // Runs on an exception too, so a failed Open does not leave the grid frozen.
    ~TSystemMessagesFrozen() { m_dataSet.EnableControls(); }
    Q_DISABLE_COPY_MOVE(TSystemMessagesFrozen)

    TDataSet &m_dataSet;
};

TfrmSystemMessages::TfrmSystemMessages(QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmSystemMessages>())
    , m_messages(std::make_unique<TQVTQuery>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Системные сообщения"_s);
    m_messages->setObjectName(u"qSystemMessages"_s);
    if (auto *ok = findChild<QPushButton *>(u"btOk"_s))
        ok->hide();
    if (auto *cancel = findChild<QPushButton *>(u"btCancel"_s))
        cancel->setText(u"Выход"_s);
    ui->grdSystemMessages->SetDataSet(m_messages.get());
    ui->pnFilter->SetGrid(ui->grdSystemMessages);
    connect(ui->btnSearchPanel, &QToolButton::toggled, this, [this](bool expanded) {
        ui->pnSearch->setVisible(expanded);
        ui->btnSearchPanel->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(ui->btnRefresh, &QToolButton::clicked, this, &TfrmSystemMessages::Refresh);
    // clicked comes after the box has changed, so Refresh reads the new state.
    connect(ui->chbOnlyError, &QCheckBox::clicked, this, &TfrmSystemMessages::Refresh);
    connect(ui->btnOpen, &QToolButton::clicked, this, &TfrmSystemMessages::btnOpenClick);
    connect(ui->grdSystemMessages, &QAbstractItemView::doubleClicked, this,
            &TfrmSystemMessages::btnOpenClick);
    resize(760, 480);
    FormCreate();
}

TfrmSystemMessages::~TfrmSystemMessages() = default;

void TfrmSystemMessages::InitData()
{
    ui->edBeginDate->SetDate(QDate::currentDate());
    ui->edEndDate->SetDate(QDate::currentDate());
    Refresh();
    TfrmBaseDialog::InitData();
}

void TfrmSystemMessages::Refresh()
{
    TQVTQuery &query = *m_messages;
    // Read before Close, while there still is a current row; it stays invalid on the first read or
    // an empty list, and then no row is looked for.
    const QVariant current =
        query.Active() && !query.IsEmpty() ? query.FieldByName(u"sm_id"_s).Value() : QVariant();
    {
        // Columns and current row are set while frozen, so the grid shows only the final state;
        // the inner block ends the freeze before the setting is written.
        const TSystemMessagesFrozen frozen(query);
        query.Close();
        QString sql = QString::fromUtf16(kSystemMessagesSql);
        // Cleared before any parameter is set: an sm_type left from an errors-only read would have
        // no place in the unfiltered text.
        query.Params().Clear();
        if (ui->chbOnlyError->isChecked()) {
            sql += QString::fromUtf16(kOnlyErrorsFilter);
            query.SetParam(u"sm_type"_s, SystemMessageKindCode(SystemMessageKind::Error));
        }
        query.SetSQL(sql + QString::fromUtf16(kSystemMessagesOrder));
        query.SetConnectionName(DU()->Connection());
        query.SetParam(u"begin_date"_s, ui->edBeginDate->Date());
        // With 5 March in both edits the bounds are 5 and 6 March, so the whole of 5 March is
        // covered.
        query.SetParam(u"end_date"_s, ui->edEndDate->Date().addDays(1));
        query.Open();
        setUpColumns();
        if (current.isValid()) {
            try {
                query.Locate(u"sm_id"_s, current);
            } catch (const Exception &) {
                // The row is gone or cannot be found: the first row stays current.
            }
        }
    }
    // Not reached when the read throws, so a failed read acknowledges nothing. The id does not
    // depend on the chosen dates or the box.
    SettingsStore()->SetInt(u"LAST_SHOWED_SYSTEM_MESSAGE_ID"_s, GetLastSystemMessageId());
}

void TfrmSystemMessages::setUpColumns()
{
    ShowListColumns(*m_messages, *ui->grdSystemMessages, kMessageColumns);
}

void TfrmSystemMessages::btnOpenClick()
{
    if (!m_messages->Active() || m_messages->IsEmpty())
        return;
    TfrmSystemMessage message(*m_messages, this);
    message.exec();
}

void ShowSystemMessages(QWidget *parent)
{
    TfrmSystemMessages dialog(parent);
    dialog.exec();
}

} // namespace tarn
