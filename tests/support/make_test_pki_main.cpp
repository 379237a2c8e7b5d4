// tarn_make_test_pki DIR: makes the test PKI once in DIR (created when missing), for
// scripts/test to hand to every test process in TARN_TEST_PKI_DIR.

#include "test_pki.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: tarn_make_test_pki DIR\n");
        return 2;
    }
    const QString dir = QDir(arguments.at(1)).absolutePath();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
        return 1;
    }
    const QString error = tarn::test::TestPki::MakeIn(dir);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
