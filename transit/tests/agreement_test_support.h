#pragma once

// What the tests of the agreement pages and the history window add to the agreement fixture:
// agreements with a stored body row the test fills in, newer versions, and the controls of
// the pages after the registration and the text.

#include "agreement_page_fixture.h"

namespace tarn::test {

inline const QString kInitiator = QStringLiteral("DEP000000001");
inline const QString kReceiver = QStringLiteral("DEP000000002");

class AgreementVersionsTest : public AgreementPageTest
{
protected:
    void SetUp() override;

    // AddAgreement with an empty body row of the kind stored for its version.
    int AddAgreementWithRow(int descriptor, TDocStatus status = TDocStatus::dsEdit);
    // A newer current version, its body row a copy of the current one's with the assignments
    // of set (an SQL "column = value, ..." of the test's own); its tranzit_doc_id.
    int AddVersion(int docId, const QString &set = {});

    // A control of the agreement's pages (those after the registration and the text).
    template <class T> static T *Control(const TfrmEditOrder &editor, const QString &name)
    {
        T *control = nullptr;
        for (int i = 2; !control && i < editor.Views()->Count(); ++i)
            control = editor.Views()->GetView(i)->findChild<T *>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
};

} // namespace tarn::test
