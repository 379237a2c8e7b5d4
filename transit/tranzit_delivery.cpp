/*
 * Ties the delivery boxes of a registration page to the fields of its row. Show fills the boxes
 * from the row, and user clicks write "Y" or "N" back through setFlag. The closed envelope is also
 * checked against what envelopeDefault reads from the database, which may undo the click.
 * PrepareSave brings the dependent fields into line before the row is written.
 */
#include "tranzit_delivery.h"

#include <foundation/data/field.h>
#include <foundation/data/qvt_table.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/base_order_view.h>
#include <ui/edits/date_edit.h>

#include <QCheckBox>
#include <QDate>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TTranzitDelivery::TTranzitDelivery(TfrmBaseOrderView &page, TQVTADOTable &row,
                                   const TTranzitDeliveryControls &controls, TEnvelopeRule rule)
    : QObject(&page)
    , m_page(page)
    , m_row(row)
    , m_controls(controls)
    , m_rule(rule)
{
    // The boxes are wired to clicked, which setChecked does not emit, so filling them from the row
    // neither writes to it nor asks questions.
    connect(m_controls.SendToEDO, &QCheckBox::clicked, this, [this](bool checked) {
        setSendToEdo(checked);
        m_page.SetModified();
    });
    connect(m_controls.StoreInQvt, &QCheckBox::clicked, this,
            [this](bool checked) { setFlag(u"store_in_qvt"_s, checked); });
    // The flag is written first because EnvelopeClicked reads the user's new choice from the row,
    // not from the box.
    connect(m_controls.ClosedEnvelope, &QCheckBox::clicked, this, [this](bool checked) {
        setFlag(u"encrypted"_s, checked);
        EnvelopeClicked();
    });
    if (m_controls.ValidateOnCheck)
        connect(m_controls.ValidateOnCheck, &QCheckBox::clicked, this, [this](bool checked) {
            setFlag(u"validate_on_check"_s, checked);
            EnvelopeClicked();
        });
    connect(m_controls.MaxDeliveryTime, &QLineEdit::editingFinished, this,
            [this] { DeliveryTimeExit(); });
}

// The expiry check leaves today out here: a document valid until today is not yet red when the
// page opens.
void TTranzitDelivery::Show(bool readOnly)
{
    // The questionnaire's address is used while the mail type is empty.
    m_controls.SendToEDO->setChecked(m_row.GetStr(u"mail_type"_s).isEmpty());
    m_controls.SendToEDO->setEnabled(!readOnly);
    setSendToEdo(m_controls.SendToEDO->isChecked());
    showFlags();
    showDeliveryTime(false);
}

// Only the look of the mail boxes changes; the stored mail type stays until PrepareSave, so
// unticking before the save loses nothing.
void TTranzitDelivery::setSendToEdo(bool checked)
{
    for (QWidget *control : {m_controls.MailType, m_controls.MailAddress}) {
        control->setEnabled(!checked);
        SetControlLook(control, checked ? TControlLook::ReadOnly : TControlLook::Editable);
    }
}

// A closed row, an empty field or any text but "Y" reads as off.
bool TTranzitDelivery::flag(const QString &field) const
{
    return m_row.Active() && m_row.GetStr(field) == u"Y"_s;
}

void TTranzitDelivery::setFlag(const QString &field, bool on)
{
    if (!m_page.EnsureEditMode())
        return;
    TField &value = m_row.FieldByName(field);
    const QString text = on ? u"Y"_s : u"N"_s;
    // Writes only a real change. An empty field differs from "N", so unticking a box over one
    // stores "N".
    if (value.AsString() != text) {
        value.SetValue(text);
        m_page.SetModified();
    }
}

void TTranzitDelivery::showFlags()
{
    const bool editable = m_page.IsEditable();
    const std::pair<QCheckBox *, const char16_t *> boxes[] = {
        {m_controls.StoreInQvt, u"store_in_qvt"},
        {m_controls.ClosedEnvelope, u"encrypted"},
        {m_controls.ValidateOnCheck, u"validate_on_check"},
    };
    // ValidateOnCheck may be null on pages without that box, hence the skip.
    for (const auto &[box, field] : boxes) {
        if (!box)
            continue;
        box->setChecked(flag(QString::fromUtf16(field)));
        box->setEnabled(editable);
    }
}

// When neither type nor recipient fixes an envelope, the row keeps its value. The boxes are
// refreshed in either case, which also puts back a tick the user has just changed.
void TTranzitDelivery::ApplyEnvelopeDefault()
{
    if (m_loading || !m_page.IsEditable())
        return;
    // While the flag is up, a call of this method or of EnvelopeClicked set off by the write
    // returns at once.
    m_loading = true;
    const TEnvelopeKind kind = envelopeDefault(nullptr);
    if (kind != TEnvelopeKind::ekInDocument) {
        const QString text = kind == TEnvelopeKind::ekClosed ? u"Y"_s : u"N"_s;
        TField &value = m_row.FieldByName(u"encrypted"_s);
        if (value.AsString() != text)
            value.SetValue(text);
    }
    showFlags();
    m_loading = false;
}

// The exact code is tried first. Only if that gives nothing is each ident_code used as a LIKE
// pattern: an entry "AB%" would match the code "AB12". A result of "-1" is treated as no entry.
TEnvelopeKind TTranzitDelivery::TypeEnvelope(const QString &orderType)
{
    const QVariantMap args{{u"code"_s, orderType}};
    QVariant kind = GetSQLValueFmt(
        u"select envelope from tedics where ident_code = :code and in_use = 'Y'"_s, args);
    if (kind.toString() == u"-1"_s || kind.isNull())
        kind = GetSQLValueFmt(
            u"select envelope from tedics where :code like ident_code and in_use = 'Y'"_s, args);
    return kind.toString() == u"-1"_s ? TEnvelopeKind::ekInDocument
                                      : StrToEnvelopeKind(kind.toString().trimmed());
}

TEnvelopeKind TTranzitDelivery::RecipientEnvelope(const QString &personCode)
{
    const QVariant kind = GetSQLValueFmt(
        u"select encrypted_type from tranzit_contragents where person_code = :code"_s,
        {{u"code"_s, personCode}});
    return kind.toString() == u"-1"_s ? TEnvelopeKind::ekInDocument
                                      : StrToEnvelopeKind(kind.toString().trimmed());
}

// The type's envelope wins, and the recipient is looked up only when the type fixes none or the
// rule is Recipient. A closed row fixes nothing. byType is reset first, so the caller gets a
// defined value on every path.
TEnvelopeKind TTranzitDelivery::envelopeDefault(bool *byType) const
{
    if (byType)
        *byType = false;
    if (!m_row.Active())
        return TEnvelopeKind::ekInDocument;
    if (m_rule == TEnvelopeRule::TypeThenRecipient) {
        const QString found =
            GetSQLValueFmt(u"select order_type_id from order_descriptors "
                           "where order_desc_id = :od"_s,
                           {{u"od"_s, m_row.FieldByName(u"order_desc_id"_s).Value()}})
                .toString();
        // No descriptor: no type, as the page shows none.
        const QString orderType = found == u"-1"_s ? QString() : found;
        const TEnvelopeKind type = TypeEnvelope(orderType);
        if (type != TEnvelopeKind::ekInDocument) {
            if (byType)
                *byType = true;
            return type;
        }
    }
    return RecipientEnvelope(m_row.GetStr(u"recipient_code"_s));
}

// Does nothing when the row already agrees with the fixed envelope. If the recipient fixes a
// closed one and the user unticks the box, the row holds "N", so the question is asked: a refusal
// writes "Y" back, a yes keeps "N". When the type fixes it, the user is only warned and the value
// is put back.
void TTranzitDelivery::EnvelopeClicked()
{
    if (m_loading || !m_page.IsEditable())
        return;
    bool byType = false;
    const TEnvelopeKind kind = envelopeDefault(&byType);
    if (kind == TEnvelopeKind::ekInDocument)
        return;
    if (flag(u"encrypted"_s) == (kind == TEnvelopeKind::ekClosed))
        return;
    if (byType) {
        ShowWarning(u"Для данного документа доступен только способ отправки «%1»"_s.arg(
                        EnvelopeKindToStr(kind)),
                    m_controls.ClosedEnvelope);
        ApplyEnvelopeDefault();
        return;
    }
    if (!AskYes(u"В справочнике «Участники транзита» для данного получателя установлен способ "
                "отправки «%1».\r Вы уверены, что хотите изменить способ отправки?"_s.arg(
                    EnvelopeKindToStr(kind)),
                m_controls.ClosedEnvelope))
        ApplyEnvelopeDefault();
}

// Both callers differ only on the last day. With a limit of 10 May, on 10 May leaving the field
// turns it red, while Show does not. Invalid dates and years up to 1900 never count as expired.
void TTranzitDelivery::showDeliveryTime(bool includeToday)
{
    const QDateTime until =
        m_row.Active() ? m_row.FieldByName(u"max_delivery_time"_s).AsDateTime() : QDateTime();
    const QDate today = QDate::currentDate();
    m_deliveryExpired = until.isValid() && until.date().year() > 1900 &&
                        (includeToday ? today >= until.date() : until.date() < today);
    if (m_deliveryExpired)
        SetControlColor(m_controls.MaxDeliveryTime, Qt::red);
    else
        SetControlLook(m_controls.MaxDeliveryTime, TControlLook::Editable);
}

// An emptied mail type is what makes the next Show tick the questionnaire box again. Edit mode is
// requested only when there is a mail type to clear.
void TTranzitDelivery::PrepareSave()
{
    if (m_controls.SendToEDO->isChecked() && !m_row.GetStr(u"mail_type"_s).isEmpty() &&
        m_page.EnsureEditMode())
        m_row.FieldByName(u"mail_type"_s).SetValue(QVariant());
    // Copied only when the two codes differ, so an unchanged row is not written to.
    if (m_page.IsEditable() &&
        m_row.GetStr(u"contragent_code"_s) != m_row.GetStr(u"recipient_code"_s))
        m_row.FieldByName(u"contragent_code"_s)
            .SetValue(m_row.FieldByName(u"recipient_code"_s).Value());
}

} // namespace tarn
