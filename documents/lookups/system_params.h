#pragma once

#include <QString>

namespace tarn {

// Readers of three system parameters of table control. Each creates its row (with the value
// and description the installation expects) when missing. Calling thread's data module, which
// must exist; database failures pass as EDatabaseError.

// The depositor's own participant code (SYS/OWN_CODE); empty when not set.
QString GetOwnCode();
// The largest owner-list file accepted for loading, in MB (SYS/MAX_OL_SIZE); 10 when the
// value is not an integer (an empty value included).
int GetMaxOwnerListFileSize();
// Whether the security code is one of the special issuer's codes (H42/TOLM_SEC_CODES, a
// comma-separated list compared exactly, without trimming; its default when empty).
bool IsTolmSecCode(const QString &securityCode);

// The default of H42/TOLM_SEC_CODES: the ISIN code of the special issuer's share.
inline constexpr char16_t kDefaultTolmSecCodes[] = u"RU000AT0LM00";

} // namespace tarn
