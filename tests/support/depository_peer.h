#pragma once

#include "test_pki.h"

#include <QString>
#include <QStringList>

namespace tarn::test {

// The depository's side of the exchange folder or of the mail (depository_peer.py over the test
// PKI), run once per answer round: every package in the outgoing folder (or mail spool) is
// opened, verified and answered with a registration notice in the incoming folder (or as a
// message into a Maildir); answered packages and messages move to "done".
class TDepositoryPeer
{
public:
    // How the answers go wrong on request.
    // Tamper: the notice changed after signing; Stranger: signed by the stranger root's
    // "Depository"; OtherParticipant: encrypted for another participant; ForeignOrder: the
    // notice names another initiator than the order's.
    enum class TFault { None, Tamper, Stranger, OtherParticipant, ForeignOrder };

    TDepositoryPeer(const TestPki &pki, QString outgoing, QString incoming)
        : m_pki(pki)
        , m_outgoing(std::move(outgoing))
        , m_incoming(std::move(incoming))
    {}

    // Every order refused with this cause; empty: accepted unless the schema says no.
    QString Refuse;
    // The schema every order must meet; empty: none checked.
    QString Xsd;
    // Where the schemas of the registrar documents a transit letter carries are, one
    // "<version>.xsd" per format version; a document failing its version's is refused.
    QString RegistrarXsdFolder;
    // The test PKI's name of the certificate the workstation signs with.
    QString Participant = QStringLiteral("own");
    // The depositor code the depository knows that participant by: owner lists do not name
    // their initiator, so their notices and reports name this one.
    QString ParticipantCode;
    TFault Fault = TFault::None;
    // When set, every accepted order is also answered with the depository's report of this
    // form (a zip of "ReportH.dbf" naming the order), received after its notice; Lines() then
    // holds "<doc_num> REPORT <form>" after the order's line.
    QString ReportForm;
    // When set, every accepted owner list (REGISTER_OF_SHAREHOLDERS) is answered with the
    // depository's "GS062" report on it after its notice: the register as "shareholders.xml",
    // "shhckres.dbf" (its reference), "shhckiss.dbf" (the registered quantities, nothing left
    // undisclosed) and "shhcklst.dbf" (a registered line per owner); Lines() then holds
    // "<doc_num> REPORT GS062 <reference>". RegisterXsd, when set, is the schema it must meet.
    bool RegisterReport = false;
    QString RegisterXsd;
    // The outgoing folder is an SMTP server's spool: the packages are the ".CRY" attachments of
    // its kept NNN.eml messages.
    bool OutgoingIsMailSpool = false;
    // When set, every answer goes as a message from DepositoryAddress to WorkstationAddress
    // into this Maildir (a POP3 server's) instead of the incoming folder.
    QString AnswerMaildir;
    QString DepositoryAddress = QStringLiteral("depo@example.org");
    QString WorkstationAddress = QStringLiteral("depositor@example.org");
    // A participant of the transit road: its code, the test PKI's name of its certificate and
    // the incoming folder the depository forwards its packages to.
    struct TMember
    {
        QString Code;
        QString Certificate;
        QString Incoming;
    };
    // The transit participants the depository knows. A package whose "WINF.XML" is a covering
    // letter is forwarded between them (depository_peer.py says how); Lines() then holds
    // "<CONTR_LETTER_ID> TRANSIT <recipient>", "<CONTR_LETTER_ID> RECEIPT <originator>" or
    // "<CONTR_LETTER_ID> TNACCEPT <cause>", and before a TRANSIT line, for each file of a closed
    // envelope, "<CONTR_LETTER_ID> SEALED <file>" (the depository's key cannot open it) or
    // "<CONTR_LETTER_ID> UNSEALED <file>".
    QList<TMember> Members;
    // The RZQ bank's schema of its depository documents: a transit letter carrying one (a
    // "DOC.XML" of one of the bank's roots) is refused unless the document meets it; empty:
    // not checked. The final recipient of such a letter must be one of Members either way.
    QString RzqXsd;
    // When set, every transit letter the depository accepts is forwarded nowhere: the
    // originator gets its acceptance and then the delivery error (QVT_TO_RECIP_ERR) with this
    // cause; Lines() then holds "<CONTR_LETTER_ID> UNDELIVERED <cause>".
    QString Undeliverable;
    // Where that delivery error's cause stands.
    // Block: a CHECKING block (RESULT "ERROR", FACILITY "ROUTER") in SERVICE_MARKS/QVT_CHECKING;
    // MarksText: that element's text, as the depository's refusals carry theirs; Root: a
    // CHECKING block in a QVT_CHECKING of the root, SERVICE_MARKS's left empty.
    enum class TCheckLayout { Block, MarksText, Root };
    TCheckLayout UndeliverableLayout = TCheckLayout::Block;
    // When set, forwarded transit files carry no signature of the depository: the sender's
    // alone, an accepted offer the offerer's too (an acceptance forwarded so is not agreed).
    bool WithholdSignature = false;
    // When set, forwarded transit files carry every signature but their sender's own (an
    // acceptance then the offerer's and the depository's alone).
    bool DropSenderSignature = false;
    // When set, forwarded transit files carry no signature of their recipient (an acceptance
    // then the acceptor's and the depository's alone).
    bool DropRecipientSignature = false;
    // When set, the signature the depository adds to a forwarded transit file is broken after
    // signing: its check fails, the signatures the file carried hold.
    bool BreakCountersignature = false;
    // When set, the depository's check of a forwarded transit letter stands at the root (a
    // QVT_CHECKING holding a CHECKING block, after the DOCs) instead of in SERVICE_MARKS, so
    // the recipient's receipt carries its own check at the root, right after it.
    bool ChecksAtRoot = false;
    // Where the plain files sent to the depository (file documents) are kept, each under its
    // name; Lines() holds "<entry> FILE <size>" for each.
    QString KeepFiles;
    // How long one round may take before the peer is stopped and the round fails as timed out.
    int TimeLimitMs = 120000;

    // One round; false when the peer failed or ran out of its time limit, with what went wrong
    // and its error output in Error().
    bool Answer();
    // Delivers, as the answers go (Fault and AnswerMaildir apply), the first directory update
    // of a new installation of the depositor: the depository and the participants, their depo
    // accounts and sections (the depositor's MS0000000022 / 10000000000000001, the other
    // participant DEP000000002's MS0000000044 / 20000000000000002), the issuer, the security
    // RU0001 and the bases of transfers, in the depository's layout. Lines() is
    // "update <package name>". False as Answer.
    bool SendInitialUpdate(const QString &depositorCode);
    // Hands the second of Members a transit package from the first it never received, as the
    // road's faults need it (depository_peer.py's --made-up names the kinds), numbered
    // docNum, of the conversation when one is given. Lines() is "made-up <kind> <package>".
    bool SendMadeUp(const QString &kind, const QString &docNum,
                    const QString &conversation = {});
    // Delivers one report archive as the depository's answers go, described by the JSON file
    // spec (depository_peer.py's --send-report: the package and archive names, ReportH.dbf's
    // fields, the DBF tables with python dbf's field specs and records, further files); a
    // corporate-action notice is one with "loadreg.rpt" or "loadrg_e.rpt" among its files.
    // Lines() is "report <package name>". False as Answer.
    bool SendReport(const QString &spec);
    // Delivers, as the depository forwards it, a directory update of the RZQ bank's distribution
    // centre (participant code centre, its dc): the centre's covering letter "WINF.XML" to
    // ParticipantCode and "UPDATE.XML" with the centre's form codes and branches (dl_form_code
    // F03, F04 and dl_branches B0001, dc among the keys), open or, when closed, signed by the
    // centre ("peer" of the test PKI) and encrypted to the workstation; each file with the
    // centre's and the depository's signatures. Lines() is "bank-update <open|closed>
    // <package name>". False as Answer.
    bool SendBankUpdate(bool closed, const QString &centre, const QString &dc);
    // One line per order of the last round: "<doc_num> ACCEPT <reg_no>",
    // "<doc_num> NACCEPT <cause>", or "<entry> UNREAD <cause>".
    const QStringList &Lines() const { return m_lines; }
    const QString &Error() const { return m_error; }

private:
    bool Run(const QStringList &roundArguments);

    const TestPki &m_pki;
    QString m_outgoing;
    QString m_incoming;
    QStringList m_lines;
    QString m_error;
};

} // namespace tarn::test
