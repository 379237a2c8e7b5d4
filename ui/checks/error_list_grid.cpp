/*
 * Keeps the errors as rows of an in-memory dataset under a grid, each with a mark that outlives
 * the window. BeginErrors loads the texts marked earlier from the database, AddError compares each
 * line with them, EndErrors drops them and connects the grid, and the destructor writes the
 * current marks back. Hiding marked rows works through the dataset's filter, so code that must
 * reach the hidden rows switches the filter off and then restores it.
 */
#include "error_list_grid.h"

#include "ui_error_list_grid.h"

#include <foundation/widgets/data/dataset_model.h>
#include <foundation/data/field.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>
#include <ui/grid/grid_text.h>

#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QStyledItemDelegate>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIndexField = u"error_index"_s;
const QString kMarkField = u"error_mark"_s;
// Also the column name read from the database table error_list, so a rename must go together with
// the SQL in TErrorAccumulator.
const QString kTextField = u"error_text"_s;
// The select in TErrorAccumulator spells this value out as 'Y'; the two must agree, or stored
// marks would not be found again.
const QString kMarked = u"Y"_s;
const QString kUnmarked = u"N"_s;

// Draws a mark field ("Y"/"N") as a check box.
class TMarkDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool marked = index.data(int(TDataSetModel::Role::Value)).toString() == kMarked;
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = marked ? Qt::Checked : Qt::Unchecked;
        // Without this the letter "Y" or "N" would be drawn beside the box.
        option->text.clear();
    }
};

} // namespace

TErrorAccumulator::TErrorAccumulator(const QString &listCode)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select error_text from error_list "
                                 u"where error_list_code = :code and error_mark = 'Y'"_s,
                                 {{u"code"_s, listCode}});
    PreScan(&query);
    // Texts are folded here and again in IsHandled, so "Ошибка" stored earlier matches "ошибка"
    // now.
    while (Scan(query))
        m_handled.insert(query.FieldByName(kTextField).AsString().toCaseFolded());
}

// Compares whole texts, so the caller has to trim and cut the text as it was stored; AddError does
// so before asking.
bool TErrorAccumulator::IsHandled(const QString &text) const
{
    return m_handled.contains(text.toCaseFolded());
}

// Empty texts leave only the delete, which wipes the marks stored for the list code. Commit comes
// last so that the delete and the inserts take effect together.
void TErrorAccumulator::StoreHandled(const QString &listCode, const QStringList &texts)
{
    TTransactionScope transaction;
    ExecSQLFmt(u"delete from error_list where error_list_code = :code"_s, {{u"code"_s, listCode}});
    int index = 0;
    for (const QString &text : texts) {
        ExecSQLFmt(u"insert into error_list (error_list_code, error_index, error_mark, error_text) "
                   u"values (:code, :index, :mark, :text)"_s,
                   {{u"code"_s, listCode},
                    {u"index"_s, ++index},
                    {u"mark"_s, kMarked},
                    {u"text"_s, text}});
    }
    transaction.Commit();
}

// ---------------------------------------------------------------------------------------------

TfrmErrorListGrid::TfrmErrorListGrid(QWidget *parent)
    : TfrmCustomErrorList(parent)
    , ui(std::make_unique<Ui::TfrmErrorListGrid>())
{
    ui->setupUi(pnClient());
    // The link belongs to this form but is shown in the base's top strip, so it leaves the grid's
    // layout before it is inserted there.
    ui->layGrid->removeWidget(ui->lbHideShowMark);
    AddTopWidget(ui->lbHideShowMark);

    m_miHideShowMark = pmList()->addAction(u"Спрятать отмеченные"_s);
    m_miHideShowMark->setObjectName(u"miHideShowMark"_s);
    m_miMarkAll = pmList()->addAction(u"Отметить все"_s);
    m_miMarkAll->setObjectName(u"miMarkAll"_s);
    m_N2 = pmList()->addAction(u"Снять отметку у всех"_s);
    m_N2->setObjectName(u"N2"_s);

    ui->grErrorList->ShowFilterMenu = false;
    ui->grErrorList->SetPopupMenu(pmList());
    ui->grErrorList->installEventFilter(this);
    connect(ui->lbHideShowMark, &TLinkLabel::clicked, this,
            &TfrmErrorListGrid::lbHideShowMarkClick);
    connect(m_miHideShowMark, &QAction::triggered, this, &TfrmErrorListGrid::miHideShowMarkClick);
    connect(m_miMarkAll, &QAction::triggered, this, &TfrmErrorListGrid::miMarkAllClick);
    connect(m_N2, &QAction::triggered, this, &TfrmErrorListGrid::N2Click);
    connect(ui->grErrorList, &QAbstractItemView::clicked, this,
            &TfrmErrorListGrid::grErrorListClick);
    FormCreate();
}

// The marks are saved in the destructor body because ui, m_table (a child, deleted later by
// QObject) and the base's list code all still exist at this point.
TfrmErrorListGrid::~TfrmErrorListGrid()
{
    FormDestroy();
}

void TfrmErrorListGrid::FormCreate()
{
    m_table = new TMemoryDataSet(this);
    // The order of the fields is the order of the values AddError passes to AppendRecord.
    m_table->AddField(kIndexField, TFieldType::Integer);
    m_table->AddField(kMarkField, TFieldType::String, 1);
    m_table->AddField(kTextField, TFieldType::String, TErrorAccumulator::maxTextLength);
    m_table->Open();
    m_table->FieldByName(kIndexField).Visible = false;
}

void TfrmErrorListGrid::FormDestroy()
{
    // A window never filled holds no marks of any list: the stored ones stay.
    if (!m_filled)
        return;
    // A destructor cannot pass the failure on: it goes to the log, and the marks stored before
    // stay as they were.
    try {
        TErrorAccumulator::StoreHandled(ListCode(), MarkedTexts());
    } catch (const Exception &e) {
        WriteLog(u"Не удалось сохранить отметки списка ошибок \"%1\": %2"_s.arg(ListCode(),
                                                                                e.Message()));
    }
}

// Rows are read by number and fields by position, without walking the cursor; the filter is put
// back as it was found.
QStringList TfrmErrorListGrid::MarkedTexts() const
{
    // The rows the filter hides count as well.
    const bool filtered = m_table->Filtered();
    m_table->SetFiltered(false);
    const int mark = m_table->FieldByName(kMarkField).Index();
    const int text = m_table->FieldByName(kTextField).Index();
    QStringList texts;
    for (int row = 0; row < m_table->RecordCount(); ++row) {
        if (m_table->RowValue(row, mark).toString() == kMarked)
            texts.append(m_table->RowValue(row, text).toString());
    }
    m_table->SetFiltered(filtered);
    return texts;
}

QString TfrmErrorListGrid::GetErrorsText() const
{
    return GridToText(*ui->grErrorList);
}

int TfrmErrorListGrid::GetSelectedIndex() const
{
    if (m_table->IsEmpty())
        return -1;
    return m_table->FieldByName(kIndexField).AsInteger();
}

void TfrmErrorListGrid::BeginErrors(const QString &listCode)
{
    TfrmCustomErrorList::BeginErrors(listCode);
    m_handled = std::make_unique<TErrorAccumulator>(listCode);
    // Set only once loading has succeeded. If it throws, the destructor skips the saving and does
    // not replace the stored marks with an empty set.
    m_filled = true;
}

void TfrmErrorListGrid::AddError(const QString &line)
{
    // The cut comes before the lookup because stored texts are cut too: a line of 300 characters
    // is recognised by its first 255.
    const QString text = line.trimmed().left(TErrorAccumulator::maxTextLength);
    const bool handled = m_handled && m_handled->IsHandled(text);
    // The count before the append is the new row's index, so lines get 0, 1, 2 in the order they
    // are added.
    m_table->AppendRecord({m_table->RecordCount(), handled ? kMarked : kUnmarked, text});
}

// The dataset goes to the grid first, because applyColumns looks up the grid's columns by field.
// The handled texts are needed only while lines are being added and are released here.
void TfrmErrorListGrid::EndErrors()
{
    m_handled.reset();
    ui->grErrorList->SetDataSet(m_table);
    applyColumns();
    ui->fpErorrList->SetGrid(ui->grErrorList);
    setShowMarked(true);
    m_table->First();
}

// Each column description is a local copy, so changes reach the grid only through SetColumn.
void TfrmErrorListGrid::applyColumns()
{
    TFiltereddxDBGrid &grid = *ui->grErrorList;
    TGridColumn check = grid.Column(grid.ColumnOfField(kMarkField));
    check.Name = u"clCheck"_s;
    check.Caption = u"Обработано"_s;
    check.Width = 37;
    grid.SetColumn(check);
    TGridColumn text = grid.Column(grid.ColumnOfField(kTextField));
    text.Name = u"clErrorText"_s;
    text.Caption = u"Ошибка"_s;
    grid.SetColumn(text);
    // The view does not take ownership of a delegate, so the grid is made its parent.
    // ModelColumnOf turns the grid's column number into the one the view expects.
    grid.setItemDelegateForColumn(grid.ModelColumnOf(grid.ColumnOfField(kMarkField)),
                                  new TMarkDelegate(&grid));
    grid.resizeColumnToContents(grid.ModelColumnOf(grid.ColumnOfField(kTextField)));
}

void TfrmErrorListGrid::setShowMarked(bool showMarked)
{
    m_showMarked = showMarked;
    // Hiding filters for the value "N", which leaves the unmarked rows; a null value lifts the
    // filter.
    ui->fpErorrList->SetFilterValue(kMarkField, showMarked ? QString() : kUnmarked);
    // The caption names what the next click will do, not the present state, and the link and the
    // menu item must show the same one.
    const QString caption = showMarked ? u"Спрятать отмеченные"_s : u"Показать все"_s;
    ui->lbHideShowMark->setText(caption);
    m_miHideShowMark->setText(caption);
}

void TfrmErrorListGrid::lbHideShowMarkClick()
{
    setShowMarked(!m_showMarked);
}

void TfrmErrorListGrid::miHideShowMarkClick()
{
    setShowMarked(!m_showMarked);
}

void TfrmErrorListGrid::setAllMarks(const QString &mark)
{
    // Every row, the hidden ones too: a row whose new mark the filter hides would otherwise
    // move the cursor past the next one.
    const TBookmark current = m_table->GetBookmark();
    const bool filtered = m_table->Filtered();
    m_table->DisableControls();
    // Runs on every exit, also when Edit or Post throws. The filter returns before the controls
    // are enabled, so the grid does not show the unfiltered rows in between. The bookmark is
    // tested because its row may now be hidden, as after marking all while marked rows are hidden.
    const auto restore = qScopeGuard([this, current, filtered] {
        m_table->SetFiltered(filtered);
        m_table->EnableControls();
        if (m_table->BookmarkValid(current))
            m_table->GotoBookmark(current);
    });
    m_table->SetFiltered(false);
    for (m_table->First(); !m_table->Eof(); m_table->Next()) {
        m_table->Edit();
        m_table->FieldByName(kMarkField).SetAsString(mark);
        m_table->Post();
    }
}

void TfrmErrorListGrid::miMarkAllClick()
{
    setAllMarks(kMarked);
}

void TfrmErrorListGrid::N2Click()
{
    setAllMarks(kUnmarked);
}

void TfrmErrorListGrid::toggleCurrentMark()
{
    TField &mark = m_table->FieldByName(kMarkField);
    // Taken before the edit, since Post can drop the row out of the filter and move the cursor.
    const TBookmark current = m_table->GetBookmark();
    m_table->Edit();
    mark.SetAsString(mark.AsString() == kMarked ? kUnmarked : kMarked);
    m_table->Post();
    // Unmarking under "hide the marked" keeps the row; marking hides it.
    if (m_table->BookmarkValid(current))
        m_table->GotoBookmark(current);
}

// Only the column is taken from index: a click in the mark column toggles, one elsewhere picks,
// and both act on the dataset's current row.
void TfrmErrorListGrid::grErrorListClick(const QModelIndex &index)
{
    if (m_table->IsEmpty() || !index.isValid())
        return;
    TFiltereddxDBGrid &grid = *ui->grErrorList;
    if (index.column() == grid.ModelColumnOf(grid.ColumnOfField(kMarkField)))
        toggleCurrentMark();
    else
        SelectCurrent();
}

bool TfrmErrorListGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Space picks the line just as Enter does and leaves its mark alone.
    if (watched == ui->grErrorList && event->type() == QEvent::KeyRelease &&
        IsPickKey(static_cast<QKeyEvent *>(event)->key()) && !m_table->IsEmpty())
        SelectCurrent();
    return TfrmCustomErrorList::eventFilter(watched, event);
}

} // namespace tarn
