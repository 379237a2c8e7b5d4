#pragma once

#include <orders/edit_order.h>
#include <orders/order_view_list.h>
#include <orders/tests/order_page_fixture.h>
#include <transit/tests/tranzit_page_test.h>

#include <documents/codes/doc_codes.h>

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

class QWidget;

namespace tarn::test {

// Transit agreements on both databases: two depositors ("DEP000000001" is ourselves,
// "DEP000000002" the counterparty), documents made straight in the tables, opened in the
// program's editor and pictured.
class AgreementPageTest : public TranzitPageTest
{
protected:
    AgreementPageTest() { m_catalog = TestCatalog::AsShipped; }

    void SetUp() override;

    // A transit document of the descriptor from us to the counterparty; its current version.
    int AddAgreement(int descriptor, TDocStatus status = TDocStatus::dsEdit);
    int CurrentVersion(int docId) const;
    static std::unique_ptr<TfrmEditOrder> Edit(int docId);
    template <class TPage> static TPage &PageAt(const TfrmEditOrder &editor, int index)
    {
        auto *page = qobject_cast<TPage *>(editor.Views()->GetView(index));
        Q_ASSERT(page);
        return *page;
    }
    // Shows the widget at size and saves its picture (kept with TARN_KEEP_SHOTS).
    static void Shoot(QWidget &widget, const QString &name, QSize size = {960, 640});
    // A one-entry archive of a small RTF document holding text, as the directory keeps texts.
    static QByteArray ZippedRtf(const QString &text);
    static QByteArray Rtf(const QString &text);
};

} // namespace tarn::test
