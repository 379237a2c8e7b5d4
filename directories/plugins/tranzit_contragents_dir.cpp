/*
 * Presents the transit participants as a grid and an editor over one dataset held by m_data, whose
 * current row is the shared state of the methods. The constructor hooks the display of the sending
 * method, which the grid column then uses. Add posts a row with default codes and hands it to
 * Edit, and a false result sends it on to Delete. Edit and Delete ignore their key argument and
 * take the current row.
 */
#include "tranzit_contragents_dir.h"

#include <directories/tranzit/tranzit_contragent_items.h>
#include <directories/window/directory_form.h>

#include <documents/codes/tranzit_groups.h>
#include <exchange/participants/tranzit_contragents_data.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/dm/counters.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {
// One name serves as the key field, the grid's key, the counter and the index, so these four uses
// must stay the same string.
const QString kParticipantKey = u"tranzit_contragent_id"_s;
} // namespace

TTranzitContragentsDir::TTranzitContragentsDir()
    : TDataObjectDirectory(std::make_unique<TDBTranzitContragents>())
{
    // The grid shows the sending method by its name.
    m_data->Participants().FieldByName(u"encrypted_type"_s).OnGetText =
        [](const TField &field, bool displayText) {
            // The stored code is trimmed before it is turned into a kind and then a name. With
            // displayText false the raw code comes back, so only the shown text differs from the
            // data.
            return displayText ? EnvelopeKindToStr(StrToEnvelopeKind(field.AsString().trimmed()))
                               : field.AsString();
        };
}

TTranzitContragentsDir::~TTranzitContragentsDir() = default;

void TTranzitContragentsDir::GetDescription(QString &text)
{
    text.clear();
}

void TTranzitContragentsDir::GetCaption(QString &text)
{
    text = u"Участники транзита"_s;
}

TDataSet *TTranzitContragentsDir::GetDataSet()
{
    return &m_data->Participants();
}

void TTranzitContragentsDir::SetupGrid(TDirectoryGrid &grid)
{
    grid.KeyField = kParticipantKey;
    grid.Columns.clear();
    AddColumn(grid, u"person_code"_s, u"Код"_s, 15);
    AddColumn(grid, u"name"_s, u"Наименование организации"_s, 55);
    // Wide enough for "Указывается в документе".
    AddColumn(grid, u"encrypted_type"_s, u"Способ отправки"_s, 30);
}

bool TTranzitContragentsDir::Add()
{
    TDataSet &participants = m_data->Participants();
    participants.Append();
    participants.FieldByName(kParticipantKey).SetValue(DocCounters().NextId(kParticipantKey));
    for (const auto &[field, value] :
         {std::pair{u"check_type_name"_s, u"1"_s}, std::pair{u"check_type_doc"_s, u"1"_s},
          std::pair{u"person_type"_s, u"LEGL"_s}, std::pair{u"encrypted_type"_s, u"SET"_s}})
        participants.FieldByName(field).SetValue(value);
    // The row must be posted and current here, since Edit takes no key from Add.
    participants.Post();
    if (!Edit(0))
        Delete(0);
    return true;
}

bool TTranzitContragentsDir::Edit(const QVariant & /*key*/)
{
    TDataSet &participants = m_data->Participants();
    if (participants.IsEmpty())
        return false;
    TField &key = participants.FieldByName(kParticipantKey);
    // A participant whose key reads as 0 gets a number from the counter before the index and the
    // form use it. As key is a reference to the field, the call below reads the new number.
    if (key.AsInteger() == 0) {
        participants.Edit();
        key.SetValue(DocCounters().NextId(kParticipantKey));
        participants.Post();
    }
    m_data->IndexList().SetIndex(kParticipantKey, key.AsInteger());
    TfrmDirectoryItemTrztContragents form(EditorParent());
    form.SetDataSet(&participants);
    if (!form.Execute())
        return false;
    // Set only after a confirmed editor that reports a change; a cancelled one has returned above.
    if (form.IsModified())
        m_data->Modified = true;
    return true;
}

bool TTranzitContragentsDir::Delete(const QVariant & /*key*/)
{
    if (m_data->Participants().IsEmpty())
        return false;
    m_data->DeleteParticipant();
    return true;
}

} // namespace tarn
