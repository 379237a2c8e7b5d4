#pragma once

#include "reestr_doc_unloader.h"

namespace tarn {

// The credit letter of a settlement REPO request: one row of rc_credi_letter per transit
// version, written element by element after the common header. Its operation reference is
// always made anew from the document it belongs to, never taken from a file or a source copy.
class TCrediLetterUnloader final : public TCustomReestrDocUnloader
{
public:
    TCrediLetterUnloader();

    void InitNewDocument(int sourceTranzitDocId, int targetTranzitDocId) const override;

protected:
    void WriteBody(TReestrDocCall &call) const override;
    void LoadBody(TReestrDocCall &call) const override;
};

} // namespace tarn
