#pragma once

#include <QString>
#include <QStringView>

namespace tarn::test {

// Where this tree keeps the files tests need: its sources and what its build made.
// The answers live in one file the build generates, never in compile definitions: a definition
// naming the clone's folder would make every file of a target differ from clone to clone, and a
// second clone on the machine would miss the shared compiler cache.

// The source tree's root joined with a path relative to it ("exchange/tests/road/order10.xsd").
QString SourcePath(QStringView relative);

enum class TBuiltFile {
    Certmgr,          // tarn-certmgr
    CryptoLibrary,    // libtarncrypto.so
    FakeVcertLibrary, // the tests' stand-in certificate library
    FakeVerbaLibrary, // the tests' second crypto library
    TarnProgram,      // tarn
    EmptyDatabase,    // the empty DataQvt.db made from schema/
    ProgramDatabase,  // the program folder's DataQvt.db
};

QString BuiltFile(TBuiltFile file);

} // namespace tarn::test
