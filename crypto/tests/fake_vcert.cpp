// A certificate library of an older version with a few entries only, for the binding's tests.

#include <cstdint>
#include <cstdio>

#include <foundation/system/file_version.h>

TARN_EMBED_FILE_VERSION(3, 0, 0, 0);

#define FAKE_VCERT_API extern "C" __attribute__((visibility("default")))

FAKE_VCERT_API uint32_t VCERT_GetErrorText(uint32_t code, char *buffer, uint32_t length)
{
    std::snprintf(buffer, length, "fake %u", static_cast<unsigned>(code));
    return 0;
}

FAKE_VCERT_API uint32_t VCERT_AttachSignFile(void *, const char *, const char *, const char *)
{
    return 0;
}

// Present by name, but a library this old must not be trusted with it.
FAKE_VCERT_API uint32_t VCERT_Ctrl(void *, int32_t, char *, uint32_t)
{
    return 0;
}
