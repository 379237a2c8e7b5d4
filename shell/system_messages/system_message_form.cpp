/*
 * Shows the current row of a dataset it shares with its opener. The binder fills the fields from
 * that row; the description goes into a hidden edit first, whose textChanged makes
 * edDBDescriptionChange write the readable text and the caption. The buttons only move the
 * dataset, so the new row reaches the fields through the binder, and the opener's list stands on
 * the row reached last.
 */
#include "system_message_form.h"

#include "ui_system_message_form.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/services/message_service.h>

#include <QPushButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmSystemMessage::TfrmSystemMessage(TDataSet &messages, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmSystemMessage>())
    , m_messages(messages)
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Описание сообщения"_s);
    if (auto *ok = findChild<QPushButton *>(u"btOk"_s))
        ok->hide();
    if (auto *cancel = findChild<QPushButton *>(u"btCancel"_s))
        cancel->setText(u"Выход"_s);
    ui->edDBDescription->hide();
    m_binder = new TFieldBinder(&messages, this);
    // Connected before the binds, so that a description filled in while binding is already
    // converted.
    connect(ui->edDBDescription, &QPlainTextEdit::textChanged, this,
            &TfrmSystemMessage::edDBDescriptionChange);
    m_binder->Bind(ui->edCreateDate, u"create_date"_s);
    m_binder->Bind(ui->edUserName, u"user_name"_s);
    m_binder->Bind(ui->edComputerName, u"computer_name"_s);
    m_binder->Bind(ui->edDBDescription, u"description"_s);
    connect(ui->btnPrior, &QPushButton::clicked, this, [this] { btnMoveClick(-1); });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] { btnMoveClick(1); });
    resize(560, 400);
    FormCreate();
}

TfrmSystemMessage::~TfrmSystemMessage() = default;

QString TfrmSystemMessage::DisplayedDescription(const QString &stored)
{
    QString text = stored;
    // Only the separator goes, not the breaks around it: "a:&", the separator and ":&b" give a,
    // two CRs and b.
    text.remove(u"============================="_s);
    text.replace(u":&"_s, u"\r"_s);
    return text;
}

void TfrmSystemMessage::edDBDescriptionChange()
{
    ui->edDescription->setPlainText(
        MessageDisplayText(DisplayedDescription(ui->edDBDescription->toPlainText())));
    const TField *kind = m_messages.FindField(u"sm_type_desc"_s);
    ui->lbMessageCaption->setText((kind ? kind->AsString() : QString()) + u':');
}

void TfrmSystemMessage::btnMoveClick(int step)
{
    if (step < 0) {
        // RecNo counts from 1: in a list of 5, row 1 fails 1 > 1 here and row 5 fails 5 < 5 at the
        // next button, so the user is asked.
        if (m_messages.RecNo() > 1)
            m_messages.Prior();
        else if (LogYesNoMsg(u"Достигнуто начало списка. Продолжить просмотр с конца?"_s))
            m_messages.Last();
        return;
    }
    if (m_messages.RecNo() < m_messages.RecordCount())
        m_messages.Next();
    else if (LogYesNoMsg(u"Достигнут конец списка. Продолжить просмотр с начала?"_s))
        m_messages.First();
}

} // namespace tarn
