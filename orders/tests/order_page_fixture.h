#pragma once

#include <orders/base_order_view.h>
#include <orders/edit_order.h>
#include <orders/order_view_list.h>

#include <documents/tests/doc_test_database.h>
#include <tests/support/scripted_messages.h>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QLineEdit;

namespace tarn {
class TOrderEditorFactory;
}

namespace tarn::test {

// One control as the user fills it and the body column it lands in: a radio group's button of
// the value is clicked, a check box or radio button is clicked for "Y" (the column then holds
// Stored), an edit is typed into and left.
struct TOrderEntry
{
    const char16_t *Control;
    const char16_t *Typed;
    const char16_t *Column; // a code constant of the test
    const char16_t *Stored = nullptr; // null: what was typed
    bool IsDate = false;
};

// A document of a page made on its descriptor, filled by the entries.
struct TOrderCase
{
    const char16_t *Uid;
    int Descriptor;
    const char16_t *OrderType;
    const char16_t *BodyTable; // a code constant of the test
    std::vector<TOrderEntry> Entries;
};

// The program's page registry, filled once for the whole test program. What the registration
// installs besides is taken back: the test programs have no document manager, and other tests
// install their own services.
const TOrderEditorFactory &ProgramOrderPages();

// Orders as a user makes them, on both databases: made in the new-document dialog, opened in
// the editor on the program's pages, filled through the page's controls, checked and saved.
// Boxes are answered by script (m_messages); the workstation's own code is "DEP000000001".
class OrderPageTest : public DocStoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new order of the type made through the new-document dialog with the initiator; fill,
    // when given, sets more of the dialog before it is accepted. 0 when the dialog refused.
    int CreateOrderIn(const QString &orderType, const QString &initiator,
                      const std::function<void(QDialog &)> &fill = {});

    // The editor on the document with the page of the order type active (the second tab).
    static std::unique_ptr<TfrmEditOrder> OpenEditor(int docId);
    static TfrmBaseOrderView &Page(const TfrmEditOrder &editor)
    {
        return *editor.Views()->GetView(1);
    }
    // name may be a path "frame.control" through named frames, for controls that several
    // frames of a page name alike.
    template <class T> static T *Control(const TfrmEditOrder &editor, const QString &name)
    {
        const QStringList path = name.split(u'.');
        const QObject *parent = &Page(editor);
        for (qsizetype i = 0; parent && i + 1 < path.size(); ++i)
            parent = parent->findChild<QWidget *>(path.at(i));
        T *control = parent ? parent->findChild<T *>(path.last()) : nullptr;
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    // Replaces the edit's text as a user would and presses Enter; inserted as one edit, since
    // the test library types no Cyrillic keys.
    static void Type(QLineEdit &edit, const QString &text);
    // The texts of a syntax check run of the page, each after its level; before runs first
    // inside the run (another page's results).
    static QStringList CheckTexts(TfrmBaseOrderView &page, quint8 &level,
                                  const std::function<void()> &before = {});
    static QStringList CheckTexts(TfrmBaseOrderView &page);

    // A row of the persons directory.
    struct TTestPerson
    {
        QString Code;
        QString Name;
        bool Deponent = true;
        bool Client = false;
    };
    // The participants every order starts from, the depository QVT000000000 and the
    // workstation's own depositor DEP000000001 ("Свой депонент"), and the others given.
    void AddParticipants(const QList<TTestPerson> &others = {});
    // AddParticipants with the client DEP000000002, the own depositor's account MS1234567891
    // and the security RU0001: what the registrar, report-request and amount pages start from.
    void AddClientAccountAndSecurity();

    // Makes descriptor the active one of its order type, as an installation switching versions.
    void ActivateDescriptor(int descriptor);
    // Moves the focus on, as leaving the edit with Tab does.
    static void Leave(QLineEdit &edit);
    static void Enter(const TfrmEditOrder &editor, const TOrderEntry &entry);
    static QString Shown(const TfrmEditOrder &editor, const TOrderEntry &entry);
    // The column's text ("dd.MM.yyyy" of a date); null shows as empty.
    QString Stored(int docId, const QString &table, const QString &column,
                   bool isDate = false) const;
    // Makes the case's document (newDocument: on its descriptor), fills it through the controls
    // with a picture of the editor, saves it without errors, and checks the stored columns and
    // the controls of the reopened document.
    void FillSaveReopen(const TOrderCase &c, const std::function<int(const TOrderCase &)> &newDocument);

    std::unique_ptr<ScopedScriptedMessages> m_messages;
};

} // namespace tarn::test
