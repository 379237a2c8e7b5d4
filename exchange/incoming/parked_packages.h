#pragma once

#include <QString>

#include <functional>

namespace tarn {

// The bad-files folder keeps one copy of each refused package, as it came: under its received
// name, or under that name made unique ("-1", "-2" ... before the extension) when another
// package of the name lies there already. These find the copy already parked, so that a
// package refused again (loaded again from that folder, received again) is not parked twice.
// Any thread; only files are read.

// The copy of file in folder under name or a unique form of it: the same size and the same
// bytes (file itself, when it lies there, included); empty when there is none. The bytes are
// compared in pieces, whatever the size.
QString FindParkedCopy(const QString &folder, const QString &name, const QString &file);

// The package in folder under name or a unique form of it whose size is size and whose hash
// (hashOf, asked only of files of that size) is hash, letter case and blanks aside; empty when
// there is none. For a package offered again before it is fetched.
QString FindParkedPackage(const QString &folder, const QString &name, qint64 size,
                          const QString &hash,
                          const std::function<QString(const QString &)> &hashOf);

} // namespace tarn
