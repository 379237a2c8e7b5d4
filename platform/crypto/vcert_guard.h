#pragma once

// Private to the crypto layer: what every entry point shares. No exception crosses the C
// boundary: a failure becomes its result code.

#include "ossl_util.h"
#include "session.h"
#include "vcert.h"

#include <new>

namespace tarn::crypto {

// Keeps the failure detail for the developer trace (TARN_CRYPTO_TRACE set): never secrets.
void TraceFailure(const char *entry, const char *what);

template <typename Fn> uint32_t GuardCall(const char *entry, Fn &&fn) noexcept
{
    try {
        return fn();
    } catch (const CryptoError &e) {
        TraceFailure(entry, e.what());
        return e.code();
    } catch (const std::bad_alloc &) {
        TraceFailure(entry, "out of memory");
        return VCERT_E_FAIL;
    } catch (...) {
        TraceFailure(entry, "unexpected failure");
        return VCERT_E_FAIL;
    }
}

inline Session &SessionOf(VCERT_CONTEXT context)
{
    if (!context)
        throw CryptoError(VCERT_E_PARAM, "no context");
    return *static_cast<Session *>(context);
}

inline std::string RequiredText(const char *text)
{
    if (!text || !*text)
        throw CryptoError(VCERT_E_PARAM, "a required name is empty");
    return text;
}

// A copy in library memory, released with VCERT_FreeMem.
void ToBlob(const Bytes &bytes, VCERT_BLOB *blob);
inline Bytes FromBlob(const VCERT_BLOB *blob)
{
    if (!blob || (!blob->data && blob->length))
        throw CryptoError(VCERT_E_PARAM, "no data");
    return Bytes(blob->data, blob->data + blob->length);
}

// A record with the chain verdict of the session in its flags.
VCERT_CERT *SessionRecord(const Session &session, X509 *cert, uint32_t mask, bool ownKey);

} // namespace tarn::crypto
