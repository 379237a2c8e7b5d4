#pragma once

#include "sign_check.h"
#include "vcert_wrapper.h"

#include <QByteArray>
#include <QString>

namespace tarn {

class TCryptoParams;

// Signatures through the open session: signing files and texts, verifying them into one
// verdict per signature, joining and splitting signatures. No dialogs and no session opening:
// the crypto manager does both first. Part of the crypto manager, under its lock.
class TCryptoSigner final
{
public:
    TCryptoSigner(const TCryptoParams &params, TVcertWrapper &wrapper);
    Q_DISABLE_COPY_MOVE(TCryptoSigner)

    // Detached into fileName with ".SGN" (an existing signature file gains this signature), or
    // inside the file. A failure is shown to a user and thrown to a program.
    void SignFile(const QString &fileName, bool detached, bool interactive);
    // The detached signature of text.
    QByteArray SignString(const QByteArray &text);
    // The same through files of unique names in the temporary folder.
    QByteArray SignText(const QByteArray &text);

    void VerifyFile(const QString &fileName, TSignCheckArray &checks, bool attached);
    void VerifyMem(const QByteArray &text, const QByteArray &signature, TSignCheckArray &checks);
    // The report a user is shown of the verdicts.
    static QString Report(const TSignCheckArray &checks);
    // True only when there is a verdict and every one is valid: no verdict means nothing was
    // verified. With show the report is shown first.
    static bool Passed(const TSignCheckArray &checks, bool show);
    TSignInfo SignInfo(int index);
    bool IsFileSigned(const QString &fileName);

    void AttachSignFile(const QString &fileName, const QString &signFileName,
                        const QString &outFileName);
    void DetachSignFile(const QString &fileName, const QString &signFileName,
                        const QString &outFileName);

private:
    void fillSignChecks(TSignCheckArray &checks);

    const TCryptoParams &m_params;
    TVcertWrapper &m_wrapper;
};

} // namespace tarn
