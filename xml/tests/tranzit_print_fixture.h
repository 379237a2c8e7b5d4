#pragma once

#include "xml_writer_fixture.h"

#include <QString>

namespace tarn::test {

// The rows a transit document's print view reads, made by the test's own SQL: a received
// registrar statement ("5RESTR04") whose parameters file is the document, its print template
// (an XSL reading the dictionaries, the covering letter and the errors beside the document),
// the code dictionaries, the parties' names, a covering letter with a signer no participant
// is known by, and a stored warning. The settings' TempDir is a folder of the test's own.
class TranzitPrintTest : public XmlWriterTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A statement of the order type in the document category (none when empty), with a
    // descriptor, a print template and, withLetter, a covering letter and a stored warning; its
    // doc id.
    int AddStatement(const QString &orderTypeId, const QString &category, bool withLetter);
    // A received transit document of the descriptor whose parameters file is body, from the
    // registrar to the depositor, with what AddStatement says of withLetter; its doc id.
    int AddPrintedTranzit(int descId, const QString &number, const QByteArray &body,
                          bool withLetter);
    // The registry order of owner lists (4RESTR08, descriptor 34008) as the schema ships it,
    // with its shipped print form.
    void AddShippedOwnerListOrderType();
    // A file stored with a signature; its id.
    qint64 StoreFile(const QString &name, const QString &type, const QByteArray &body);

    QString m_tempDir;
    int m_nextDescId = 7001;
    bool m_settings = false;
};

// The style sheet of the test's print form: the statement with its codes named from the
// dictionaries, the sender and signer from the covering letter, the errors, and the amounts in
// words.
extern const char kTranzitPrintXsl[];
// The document of the statement: a closing balance of 1500 units and one transaction of 300
// units (reregistration code "DLVR", country "RU") for 4500.50.
extern const char kTranzitPrintDocument[];

// An owner register as the registry order of owner lists carries it: one register list with
// an owner added and an owner removed.
extern const char kOwnerRegisterDocument[];

} // namespace tarn::test
