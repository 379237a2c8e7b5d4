#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarn {

// Draws a starting number (0 to 9999) for the free-code searches; QRandomGenerator unless a
// test passes its own.
using TCodeNumberDraw = std::function<int()>;

// The first free code prefix + four digits from a drawn number on: the number advances by one
// (9999 is followed by 1) over at most 10,000 candidates; empty when all are taken. taken holds
// the codes in upper case.
QString DrawFreeCode(const QString &prefix, const QSet<QString> &taken,
                     const TCodeNumberDraw &draw = {});

// A free issuer code "ISSR" + four digits: the taken ones are read in one query.
QString NewIssuerCode(const TCodeNumberDraw &draw = {});
// Enters a new issuer of the name under NewIssuerCode; the code, or empty when the name is
// blank or no code was free.
QString InsertIssuer(const QString &name, const TCodeNumberDraw &draw = {});
// Removes the issuers a cancelled security card entered.
void DeleteIssuers(const QStringList &codes);
// Enters the workstation's own depositor as distribution centre "SLF" (named by its short
// name among the depositors) unless the centre exists.
void EnsureOwnDistributionCentre();

} // namespace tarn
