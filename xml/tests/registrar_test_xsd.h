#pragma once

#include <QString>

namespace tarn {

struct TRegistrarFormatVersion;

// A schema of one format version of the registrar documents (both roots), as strict as the
// order and the kinds of the elements the registrars take; the tests write it where xmllint
// (or the depository peer) reads it. blockTypeAsCode: the block type as its code element.
QString RegistrarTestXsd(const TRegistrarFormatVersion &format, bool blockTypeAsCode);

} // namespace tarn
