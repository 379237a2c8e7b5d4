#pragma once

// The entry points of the second crypto library as this program calls them (C linkage, every
// result a 16-bit code, paths in the file system's encoding). The test library implements them.

#include <cstdint>

extern "C" {

// One verdict of a signature check, as the library lays it out.
#pragma pack(push, 1)
struct VerbaCheckResult
{
    char keyId[13];
    char signerName[121]; // DOS code page
    uint8_t number;
    uint8_t verdict; // 0: valid
    uint32_t dosDateTime;
};
#pragma pack(pop)
static_assert(sizeof(VerbaCheckResult) == 140);

using VerbaSignInitFn = int16_t (*)(const char *secretDir, const char *openDir);
using VerbaDoneFn = int16_t (*)();
using VerbaGetCurrIdFn = int16_t (*)(char *id, const char *kind);
using VerbaSignFileFn = int16_t (*)(const char *file, const char *keyId, const char *signFile);
using VerbaCheckFileFn = int16_t (*)(const char *file, uint8_t *count, VerbaCheckResult **results,
                                     const char *signFile);
using VerbaSignMemFn = int16_t (*)(const void *data, uint32_t length, int32_t flags,
                                   const char *keyId, void *signature);
using VerbaCheckMemFn = int16_t (*)(const void *data, uint32_t length, uint32_t signatureLength,
                                    uint8_t *count, VerbaCheckResult **results,
                                    const void *signature);
using VerbaHashFileFn = int16_t (*)(const char *file, uint8_t *hash);
using VerbaFreeMemoryFn = void (*)(void *memory);
using VerbaEncryptFileFn = int16_t (*)(const char *in, const char *out, uint16_t sender,
                                       const uint16_t *recipients, const char *reserved);
using VerbaDecryptFileFn = int16_t (*)(const char *in, const char *out, uint16_t own);
using VerbaGetAliasFn = int16_t (*)(const char *dir, const char *keyId, char *name);
using VerbaSignSprFn = int16_t (*)(const char *dir, const char *namePart, const char *keyId,
                                   const char *kind);
using VerbaSprListFn = int16_t (*)(const char *dir, const char *series, int32_t *count,
                                   char **list, const char *kind);
using VerbaAddOpenKeyFn = int16_t (*)(const char *dir, const uint8_t *key, const char *ownId,
                                      const char *kind);
using VerbaDelOpenKeyFn = int16_t (*)(const char *dir, const char *keyId, const char *ownId,
                                      const char *kind);
using VerbaExtractKeyFn = int16_t (*)(const char *dir, const char *keyId, uint8_t *key);
}
