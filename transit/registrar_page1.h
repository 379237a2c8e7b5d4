#pragma once

#include <orders/base_order_view.h>

#include <QLayout>

namespace tarn {

class TCustomCodeEdit;

// What the version-1 pages of registrar instructions and requests share: the body row of the
// document's current transit version, opened as the order pages open theirs (a new row on an
// editable document, put into edit state), with the version published as "TranzitDocID"; the
// issuer box over the receiving registrar's issuers and the copy of a security's data into the
// body row. GUI thread.
class TRegistrarPage1 : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRegistrarPage1)

public:
    ~TRegistrarPage1() override;

    static bool AppliesToDocType(TDocType docKind);

    int TranzitDocId() const { return m_tranzitDocId; }

protected:
    TRegistrarPage1(const QString &bodyTable, QWidget *parent);

    // A frame of the page in the container's layout.
    template <class TFrame> TFrame *AddFrame(QWidget *container, const QString &name)
    {
        auto *frame = new TFrame(container);
        frame->setObjectName(name);
        container->layout()->addWidget(frame);
        return frame;
    }
    // Opens the body row of the document's current transit version.
    void OpenBody(int docId);
    // The receiving registrar's issuers in the box, and the issuer's name into issuer_name
    // on a typed change.
    void SetupIssuerBox(TCustomCodeEdit *issuer);
    // The body row takes the directory's data of the security (columns of sql, bound ":code").
    void CopySecurityData(const QString &sql, const QString &securityCode);

private:
    void issuerChanged(int circumstances);

    TCustomCodeEdit *m_issuer = nullptr;
    int m_tranzitDocId = 0;
};

} // namespace tarn
