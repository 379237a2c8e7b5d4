#pragma once

#include <QByteArray>
#include <QString>

namespace tarn {

// Text helpers of names and hexadecimal dumps shared by order pages, exporters and the crypto
// code. Pure functions; any thread.

// The name with the first occurrence (any letter case) of each known legal-form name replaced
// by its abbreviation ("Закрытое акционерное общество" by "ЗАО" and so on), in a fixed order.
QString AbbreviateLegalForms(const QString &name);
// Whether the text starts with one of "0" to "9"; false for an empty text.
bool StartsWithDigit(const QString &text);

// Two upper-case hexadecimal digits per byte, in order.
QString StrToHex(const QByteArray &bytes);
// Size in bytes of the signature block that SignatureToHex dumps.
inline constexpr qsizetype kSignatureBlockSize = 98;
// StrToHex of a signature block: 196 digits. Throws EArgumentError when the block is not
// exactly kSignatureBlockSize bytes long.
QString SignatureToHex(const QByteArray &block);
// One byte per pair of characters read as a hexadecimal number (either letter case); a pair
// that is not one gives the byte 0. A last single character of an odd-length text is no
// pair and is ignored.
QByteArray HexToStr(const QString &hex);

} // namespace tarn
