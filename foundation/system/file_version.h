#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

// File versions of our own binaries.
//
// ELF programs and shared objects have no version resource. Each of our binaries that others
// check (the crypto layer's shared object, the programs) carries one marker text instead:
// "TARN_FILE_VERSION=a.b.c.d" and a NUL byte, four decimal numbers from 0 to 65535. It is put
// there by TARN_EMBED_FILE_VERSION(a, b, c, d), written once per binary at namespace scope in a
// source file that is certainly linked into it (the program's main.cpp, the shared object's
// file with the exported entry points; a source of a static library is only linked when
// something else in it is used). Arguments may be macros the build defines. GetFileVersion()
// reads the first well-formed marker in the file's bytes; a file without one has no version.
//
// "retain" keeps the marker through --gc-sections and link-time optimisation.
// clang-format off
#define TARN_FILE_VERSION_TEXT_(x) #x
#define TARN_FILE_VERSION_TEXT(x) TARN_FILE_VERSION_TEXT_(x)
#define TARN_EMBED_FILE_VERSION(major, minor, release, build)                  \
    [[gnu::used, gnu::retain]] static constexpr char tarnEmbeddedFileVersion[] = \
        "TARN_FILE_VERSION=" TARN_FILE_VERSION_TEXT(major)                       \
        "." TARN_FILE_VERSION_TEXT(minor)                                        \
        "." TARN_FILE_VERSION_TEXT(release)                                      \
        "." TARN_FILE_VERSION_TEXT(build)
// clang-format on

namespace tarn {

// Compared part by part from major to build.
struct TFileVersion
{
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;

    friend auto operator<=>(const TFileVersion &, const TFileVersion &) = default;
};

// The version embedded in the file; nullopt when it has none or cannot be read.
std::optional<TFileVersion> GetFileVersion(const QString &fileName);

// True only when the file's version is strictly higher than the one given; false when it is
// equal, lower or missing.
bool CheckFileVersion(const QString &fileName, quint16 major, quint16 minor, quint16 release,
                      quint16 build);

// True when the file's version is equal to or higher than the one given; false when it is
// lower or missing.
bool IsFileVersionAtLeast(const QString &fileName, quint16 major, quint16 minor, quint16 release,
                          quint16 build);

// The version line the programs show (the about boxes, the error boxes):
// "7.12.0.345" reads "Версия программы 7.12 (сборка 345)"; the third part shows unless it is
// 0, the second unless it is 0 with no third part shown, the build unless it is 0. Without a
// version the line is "Версия программы" alone.
QString VersionText(const std::optional<TFileVersion> &version);

// VersionText of the running program's own file.
QString ProgramVersionText();

} // namespace tarn
