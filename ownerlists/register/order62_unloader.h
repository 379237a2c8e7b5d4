#pragma once

#include <xml/typed/reestr_doc_unloader.h>

namespace tarn {

class TReestrOfShareholderWriter;

// The owner list (order 62, descriptor 146) as the owner register REGISTER_OF_SHAREHOLDERS
// "1.0": written as text straight into the file from the body row and the owner-list model,
// read back by SAX record by record. Keeps nothing of a call: the writer, the model and the
// reader live in the call, so the GUI and exchange threads may use the kind at once.
class TORDER62v1Unloader final : public TCustomReestrDocUnloader
{
public:
    TORDER62v1Unloader();

    // Writes the text in memory, removes the elements without data, writes the file beside
    // fileName under a name of its own and puts it over fileName; that file is removed in
    // every case, and an error leaves fileName as it was. An unknown document throws "Недействительный DocID
    // (<id>)".
    void UnloadDoc(int docId, const QString &fileName) const override;
    // Inserts the body row and reads the file into it and the owner-list tables; then the
    // currency of the currency requisites, the message function and the rests of the list.
    void LoadDoc(const QString &fileName, int docId, int tranzitDocId) const override;

protected:
    void PrepareLoad(TReestrDocCall &call, const QString &fileName) const override;
    void LoadBody(TReestrDocCall &call) const override;

private:
    void writeBody(TReestrDocCall &call, TReestrOfShareholderWriter &writer) const;
    void ReadHeaderPart(TReestrDocCall &call, const QString &text) const;
    void ReadTrailerPart(TReestrDocCall &call, const QString &text) const;
};

} // namespace tarn
