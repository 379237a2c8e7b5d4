/*
 * Turns the object's settings into a command line for a Python script and runs that script once
 * per round. Each public method builds the arguments of its own kind of round and ends in Run(),
 * which puts the common ones before them. Run() leaves the script's output and error text in the
 * object, replacing those of the previous round.
 */
#include "depository_peer.h"

#include "build_paths.h"
#include "peer_process.h"

#include <QFileInfo>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

bool TDepositoryPeer::Answer()
{
    QStringList args;
    // An empty setting or a false flag adds no argument, which leaves the choice to the script.
    if (!Refuse.isEmpty())
        args << u"--refuse"_s << Refuse;
    if (!ReportForm.isEmpty())
        args << u"--report"_s << ReportForm;
    if (!Xsd.isEmpty())
        args << u"--xsd"_s << Xsd;
    if (!RegistrarXsdFolder.isEmpty())
        args << u"--registrar-xsd"_s << RegistrarXsdFolder;
    if (!Undeliverable.isEmpty())
        args << u"--undeliverable"_s << Undeliverable;
    // Passed whether or not Undeliverable is set; any other layout adds nothing.
    if (UndeliverableLayout == TCheckLayout::MarksText)
        args << u"--undeliverable-layout"_s << u"marks"_s;
    else if (UndeliverableLayout == TCheckLayout::Root)
        args << u"--undeliverable-layout"_s << u"root"_s;
    if (!RzqXsd.isEmpty())
        args << u"--rzq-xsd"_s << RzqXsd;
    if (!KeepFiles.isEmpty())
        args << u"--keep"_s << KeepFiles;
    if (WithholdSignature)
        args << u"--withhold-signature"_s;
    if (DropSenderSignature)
        args << u"--drop-sender-signature"_s;
    if (DropRecipientSignature)
        args << u"--drop-recipient-signature"_s;
    if (BreakCountersignature)
        args << u"--break-countersignature"_s;
    if (ChecksAtRoot)
        args << u"--checks-at-root"_s;
    if (RegisterReport)
        args << u"--register-report"_s;
    if (!RegisterXsd.isEmpty())
        args << u"--register-xsd"_s << RegisterXsd;
    if (!ParticipantCode.isEmpty())
        args << u"--participant-code"_s << ParticipantCode;
    return Run(args);
}

bool TDepositoryPeer::SendReport(const QString &spec)
{
    return Run({u"--send-report"_s, spec});
}

bool TDepositoryPeer::SendMadeUp(const QString &kind, const QString &docNum,
                                 const QString &conversation)
{
    QStringList args{u"--made-up"_s, kind, u"--doc-num"_s, docNum};
    if (!conversation.isEmpty())
        args << u"--conversation"_s << conversation;
    return Run(args);
}

bool TDepositoryPeer::SendInitialUpdate(const QString &depositorCode)
{
    return Run({u"--initial-update"_s, depositorCode});
}

bool TDepositoryPeer::SendBankUpdate(bool closed, const QString &centre, const QString &dc)
{
    // Three values in fixed order: true, "A", "B" give "--bank-update closed A B". An empty centre
    // is still passed, so dc keeps its place.
    QStringList args{u"--bank-update"_s, closed ? u"closed"_s : u"open"_s, centre, dc};
    if (!ParticipantCode.isEmpty())
        args << u"--participant-code"_s << ParticipantCode;
    return Run(args);
}

bool TDepositoryPeer::Run(const QStringList &roundArguments)
{
    m_lines.clear();
    m_error.clear();
    // The script gets the folder that holds gost.cnf, not the file itself.
    QStringList args{SourcePath(u"tests/support/depository_peer.py"),
                     u"--pki"_s,
                     QFileInfo(m_pki.File(u"gost.cnf"_s)).path(),
                     u"--outgoing"_s,
                     m_outgoing,
                     u"--participant"_s,
                     Participant};
    // Answers go to one place only: the incoming folder, or the maildir as letters with both
    // addresses.
    if (AnswerMaildir.isEmpty())
        args << u"--incoming"_s << m_incoming;
    else
        args << u"--mail-out"_s << AnswerMaildir << u"--mail-from"_s << DepositoryAddress
             << u"--mail-to"_s << WorkstationAddress;
    // Concerns only how m_outgoing is read, so it combines with either way of answering.
    if (OutgoingIsMailSpool)
        args << u"--mail-in"_s;
    // The option repeats, with three values for each member.
    for (const TMember &member : Members)
        args << u"--member"_s << member.Code << member.Certificate << member.Incoming;
    args << roundArguments;
    // The fault goes with every kind of round, the sending ones as well as Answer().
    switch (Fault) {
    case TFault::None:
        break;
    case TFault::Tamper:
        args << u"--fault"_s << u"tamper"_s;
        break;
    case TFault::Stranger:
        args << u"--fault"_s << u"stranger"_s;
        break;
    case TFault::OtherParticipant:
        args << u"--fault"_s << u"other"_s;
        break;
    case TFault::ForeignOrder:
        args << u"--fault"_s << u"foreign"_s;
        break;
    }
    const TPeerRun run =
        RunPeerProcess(u"the depository peer"_s, u"/usr/bin/python3"_s, args, TimeLimitMs);
    // Kept after a failed run too, so a test can see what the script printed before it stopped.
    // Empty lines are dropped.
    m_lines = QString::fromUtf8(run.Output).split(u'\n', Qt::SkipEmptyParts);
    // After a good run this holds whatever the script wrote to its error stream, so text here
    // doesn't mean failure; the returned value tells that.
    m_error = run.Failure.isEmpty() ? QString::fromUtf8(run.ErrorOutput).trimmed() : run.Failure;
    return run.Failure.isEmpty();
}

} // namespace tarn::test
