/*
 * Carries the page lifecycle to the body row, the Y/N boxes and the parts kept beside them, in a
 * fixed order for each step. The derived page calls MakeParts in its constructor; the other
 * methods use the chooser, bases and parts without testing them, so none may run before it. Field
 * changes lead to UpdateChecks of the derived page, guarded against re-entry.
 */
#include "registrar_base_view4.h"

#include "order_doc_bases.h"

#include <documents/codes/doc_codes.h>
#include <orders/dep_acc_sec.h>
#include <orders/order_body_table.h>
#include <ui/code_edit/code_edit.h>

#include <QLayout>
#include <QScopedValueRollback>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The chooser's person lookups: the depository's counterparties, or clients and investors.
static constexpr int kRegistrar4Counterparties = 2;
static constexpr int kRegistrar4Clients = 1;
static constexpr int kRegistrar4SectionLength = 17;

TfrmRegistrarBaseView4::TfrmRegistrarBaseView4(QWidget *parent)
    : TfrmBaseOrderView(parent)
{
}

TfrmRegistrarBaseView4::~TfrmRegistrarBaseView4() = default;

void TfrmRegistrarBaseView4::MakeParts(TfrmDepAccSec &chooser, TfrmOrderDocBases &bases,
                                       TFrameRegistratorCode &place, TCustomCodeEdit &security)
{
    m_chooser = &chooser;
    m_bases = &bases;
    // The parts keep references to the page, bases, place and security controls, so these have to
    // stay alive as long as the parts are used.
    m_parts = std::make_unique<TRegistrarPage4Parts>(*this, bases, place, security);
    chooser.layout()->setContentsMargins(0, 0, 0, 0);
    chooser.ceSection()->setMaxLength(kRegistrar4SectionLength);
    ds->BindControl(chooser.ceDeponent(), u"deponent_c"_s);
    ds->BindControl(chooser.ceAccount(), u"dep_acc_c"_s);
    ds->BindControl(chooser.ceSection(), u"sec_c"_s);
}

TOrderBodyTable &TfrmRegistrarBaseView4::Bases() const
{
    return m_bases->Rows();
}

// The initiator decides whom the chooser looks up: the depository itself picks among
// counterparties, anyone else among clients and investors. The same code is then offered as the
// default deponent.
void TfrmRegistrarBaseView4::Activate()
{
    TfrmBaseOrderView::Activate();
    const QString initiator = Initiator();
    const bool byDepository = initiator == QString::fromUtf16(kDepositoryParticipantCode);
    m_chooser->SetMode(byDepository ? kRegistrar4Counterparties : kRegistrar4Clients,
                       u"Депонент"_s, u"Счет депо"_s, u"Раздел счета депо"_s);
    SetDefaultIfKnown(u"deponent_c"_s, initiator);
}

void TfrmRegistrarBaseView4::Cancel()
{
    TfrmBaseOrderView::Cancel();
    m_parts->Cancel();
    // The boxes are filled from the row by Show, so they are refreshed only after the base has
    // cancelled, and only if a row is open.
    if (tblOrder->Active())
        m_boxes.Show(*tblOrder);
}

void TfrmRegistrarBaseView4::Save()
{
    // The boxes go into the row before the base saves it; written later, their values would miss
    // this save.
    if (EnsureEditMode())
        m_boxes.Write(*tblOrder);
    TfrmBaseOrderView::Save();
    m_parts->WritePending();
}

void TfrmRegistrarBaseView4::SaveCommitted()
{
    TfrmBaseOrderView::SaveCommitted();
    m_parts->AcceptWritten();
    // Shows the boxes again from the row as it stands after the commit.
    m_boxes.Show(*tblOrder);
}

bool TfrmRegistrarBaseView4::IsModified() const
{
    return TfrmBaseOrderView::IsModified() || m_parts->IsModified();
}

void TfrmRegistrarBaseView4::Close()
{
    TfrmBaseOrderView::Close();
    m_parts->Close();
}

// UpdateChecks may refresh lookups that report a change and call this again; the flag ends that
// second call at once. The rollback object restores the flag on every exit, an exception included.
void TfrmRegistrarBaseView4::FieldValueChange()
{
    if (State() != 1 || m_updatingChecks)
        return;
    const QScopedValueRollback updating(m_updatingChecks, true);
    UpdateChecks();
}

} // namespace tarn
