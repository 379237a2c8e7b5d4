/*
 * Lets the user choose a row colour for each filtered document status and stores the choice per
 * user. The constructor parses the stored text into m_colorList, lines of the form code=value, and
 * fillRows joins them with the statuses from the database. Edits change only the hidden cells and
 * the painting of a row; accept() merges the rows into m_colorList and writes it, so cancelling
 * loses nothing but the edits. After an accepted dialog ShowStatusColours has the main window load
 * the colours again.
 */
#include "change_colors_form.h"

#include "ui_change_colors_form.h"

#include <shell/main_window.h>
#include <shell/status_colors.h>

#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

#include <QColorDialog>
#include <QHeaderView>

#include <algorithm>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The hidden columns are the row's storage: ccCode holds the status code and ccValue the colour
// number as text, empty when the status has no colour. accept() reads its data back from these
// cells.
enum TColorColumn { ccDescription, ccButton, ccValue, ccCode, ccCount };

} // namespace

// The user's stored colour list, or the default one for a user without it.
// The stored form: each entry followed by one blank, as the main window reads it back.
static void ccfStoreColorList(int userId, const QStringList &lines)
{
    // The lines "5=255" and "7=0" become "5=255 7=0 ", with the blank after the last entry too.
    QString text;
    for (const QString &line : lines)
        text += line + u' ';
    const QVariantMap keys{{u"user_id"_s, userId}};
    // The count chooses between update and insert, so a user saving colours for the first time
    // gets a new row and later saves overwrite it.
    const int rows = GetSQLValueFmt(u"select count(*) as cnt from user_props "
                                    u"where user_id = :user_id and prop_name = 'CUSTOMCOLORS'"_s,
                                    keys)
                         .toInt();
    QVariantMap values = keys;
    values.insert(u"prop_data"_s, text);
    if (rows > 0)
        ExecSQLFmt(u"update user_props set prop_data = :prop_data "
                   u"where user_id = :user_id and prop_name = 'CUSTOMCOLORS'"_s,
                   values);
    else
        ExecSQLFmt(u"insert into user_props (user_id, prop_name, prop_data) "
                   u"values (:user_id, 'CUSTOMCOLORS', :prop_data)"_s,
                   values);
}

static qint64 ccfBgrValue(const QColor &color)
{
    // Red sits in the lowest byte and blue in the third, so red 255, green 128, blue 0 gives 255 +
    // 128 * 256 = 33023.
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

// The colour a row's value names; none for an empty or bad value.
static std::optional<QColor> ccfRowColor(const QString &value)
{
    bool ok = false;
    // An empty text fails the conversion, which is how a row without a colour comes out as none,
    // while "0" is a real value: black.
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ColorFromBgr(number);
}

TChangeColorsForm::TChangeColorsForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TChangeColorsForm>())
{
    ui->setupUi(this);
    // These flags leave a title bar without a close button; the dialog is left by its own buttons
    // or by Esc, which rejects.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    for (int column : {ccButton, ccValue, ccCode})
        ui->tlColors->setColumnHidden(column, true);
    ui->tlColors->header()->setStretchLastSection(false);
    ui->tlColors->header()->setSectionResizeMode(ccDescription, QHeaderView::Stretch);
    connect(ui->btnOk, &QPushButton::clicked, this, &TChangeColorsForm::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TChangeColorsForm::reject);
    connect(ui->tlColors, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { EditRowColor(item); });
    const QString stored = StoredStatusColorText(SettingsStore()->GetInt(u"UserID"_s));
    // The list must be read before fillRows, which looks up each status in it.
    m_colorList = ParseStatusColorText(stored, QColor()).lines;
    fillRows();
    resize(420, 460);
}

TChangeColorsForm::~TChangeColorsForm() = default;

void TChangeColorsForm::fillRows()
{
    TQuerySlot statuses;
    statuses.Open(u"select doc_status, description from doc_status "
                  u"where filtered <> 0 order by description"_s);
    PreScan(&statuses.Query());
    while (Scan(statuses.Query())) {
        const QString code = statuses->GetStr(u"doc_status"_s);
        auto *item = new QTreeWidgetItem(ui->tlColors);
        item->setText(ccDescription, statuses->GetStr(u"description"_s));
        item->setText(ccCode, code);
        for (const QString &line : std::as_const(m_colorList)) {
            if (line.section(u'=', 0, 0) == code)
                item->setText(ccValue, line.section(u'=', 1));
        }
        paintRow(*item);
    }
    ui->tlColors->setCurrentItem(ui->tlColors->topLevelItem(0));
}

void TChangeColorsForm::paintRow(QTreeWidgetItem &item) const
{
    const std::optional<QColor> color = ccfRowColor(item.text(ccValue));
    // A default brush clears the background, so a row whose colour was removed goes back to the
    // look of the list.
    for (int column = 0; column < ccCount; ++column)
        item.setBackground(column, color ? QBrush(*color) : QBrush());
}

void TChangeColorsForm::EditRowColor(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The chooser opens on the row's present colour, or on the list's background when it has none.
    const QColor start = ccfRowColor(item->text(ccValue)).value_or(palette().color(QPalette::Base));
    QColorDialog dialog(start, this);
    dialog.setObjectName(u"dlgColor"_s);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // White is the list's own background: such a row needs no colour of its own.
    const QColor chosen = dialog.selectedColor();
    // The empty text written for white makes accept() delete the status's entry rather than store
    // a number for it.
    item->setText(ccValue,
                  chosen == QColor(Qt::white) ? QString() : QString::number(ccfBgrValue(chosen)));
    paintRow(*item);
}

void TChangeColorsForm::accept()
{
    for (int i = 0; i < ui->tlColors->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->tlColors->topLevelItem(i);
        const QString code = item->text(ccCode);
        const QString value = item->text(ccValue);
        // The search is repeated for each row because erase and append below can invalidate
        // iterators into the list. Entries whose status has no row here are never matched, so they
        // are stored again unchanged.
        const auto at =
            std::find_if(m_colorList.begin(), m_colorList.end(),
                         [&code](const QString &line) { return line.section(u'=', 0, 0) == code; });
        if (value.isEmpty()) {
            if (at != m_colorList.end())
                m_colorList.erase(at);
        } else if (at != m_colorList.end()) {
            *at = code + u'=' + value;
        } else {
            m_colorList.append(code + u'=' + value);
        }
    }
    // The list is stored before the dialog closes, so ShowStatusColours finds the new text in
    // place when it asks for a reload.
    ccfStoreColorList(SettingsStore()->GetInt(u"UserID"_s), m_colorList);
    QDialog::accept();
}

bool ShowStatusColours(QWidget *parent)
{
    TChangeColorsForm form(parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The main window may not exist; the colours are stored by then either way, and the result is
    // still true.
    if (TfrmMain *main = MainForm())
        main->LoadStatusColors();
    return true;
}

} // namespace tarn
