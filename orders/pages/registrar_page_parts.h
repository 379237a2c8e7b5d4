#pragma once

#include <QList>
#include <QString>

class QCheckBox;
class QEvent;
class QLineEdit;
class QObject;

namespace tarn {

class TCustomCodeEdit;
class TDataSet;
class TQVTADOLookupCombo;
class TfrmBaseOrderView;

// The lookups the receive and deliver pages share, each with the edit showing its name.
struct TRegistrarLookups
{
    TCustomCodeEdit *Deponent;
    QLineEdit *DeponentName;
    TCustomCodeEdit *Client;
    QLineEdit *ClientName;
    TCustomCodeEdit *Registrar;
    QLineEdit *RegistrarName;
    TCustomCodeEdit *Security;
    QLineEdit *SecurityName;
    TCustomCodeEdit *Currency;
    QLineEdit *CurrencyName;
    TCustomCodeEdit *Section; // takes the 17 characters of a section code
};
void SetupRegistrarLookups(const TRegistrarLookups &edits);

// Check boxes that stand for "Y"/"N" columns of a page's body row and are not bound to it: the
// page shows them after its Open and writes them at its Save, and a click marks the page
// modified. A box is shown ticked only for "Y" (null and anything else unticked). Owned by
// its page; GUI thread.
class TYesNoBoxes
{
public:
    // page: the page whose Modified a click sets; it outlives the boxes' connections.
    void Add(TfrmBaseOrderView &page, QCheckBox *box, const QString &fieldName);
    void Show(const TDataSet &row) const;
    // Writes "Y" or "N" of every enabled box into its field when the text differs; the row must
    // be in edit state.
    void Write(TDataSet &row) const;

private:
    struct TBox
    {
        QCheckBox *Box;
        QString Field;
    };
    QList<TBox> m_boxes;
};

// What the version-2 receive and deliver pages share.
// Clears a stored operation mode of an editable page's row and tells the user once; true when
// it did.
bool ClearOperationMode(const TfrmBaseOrderView &page, TDataSet &row);
// The amount and the currency go together: both required while either holds a text.
void PaintAmountAndCurrency(QLineEdit *amount, QLineEdit *currency);
// One error on the empty one of the two when only one is given.
void CheckAmountAndCurrency(QLineEdit *amount, QLineEdit *currency, int pageIndex);
// The securities lookup of an entered security code: to another participant than the
// depository only securities without an income-payment group or of groups 8 and N9.
void SetupRegistrarSecurities(TCustomCodeEdit &edit, const QString &receiver);
// The warning for a security code left that the lookup does not know.
void WarnUnknownSecurity(TCustomCodeEdit &edit);
// The information that a stored value was brought in line ("Значение поля ...").
QString ValueAdjustedMessage(const QString &caption);

// What the version-2 receive and deliver pages set up alike on their controls: the operation
// mode's list over o_oper_mode (its stored value cleared on an editable open), the securities
// lookup of the order's receiver with the warning for an unknown code, a quantity that takes
// no sign, and the amount and the currency that go together while armed. Made by the page's
// constructor, which passes its controls' events through Filter; owned by the page. GUI thread.
class TRegistrarVersion2Parts
{
public:
    struct TControls
    {
        TQVTADOLookupCombo *OperMode;
        TCustomCodeEdit *Security;
        QLineEdit *Quantity;
        QLineEdit *Amount;
        QLineEdit *Currency;
    };
    TRegistrarVersion2Parts(TfrmBaseOrderView &page, const TControls &controls);

    // After the page's Open: the list shows the row's operation mode, which goes.
    void Open(TDataSet &row);
    void Close();
    // The security entered (its lookup) or left (the warning).
    void SecurityEntered();
    void SecurityLeft();
    // Paints the amount and the currency required while either holds a text, once armed.
    void AmountChanged();
    // One error for the one of the two given alone, once armed.
    void CheckAmount(int pageIndex) const;
    bool Armed() const { return m_armed; }
    void SetArmed(bool armed) { m_armed = armed; }
    // For the page's eventFilter: true when the event is taken (a minus in the quantity).
    bool Filter(QObject *watched, QEvent *event);

private:
    TfrmBaseOrderView &m_page;
    TControls m_controls;
    bool m_armed = false;
};

// "Y" or "N" of a ticked state.
QString YesNo(bool ticked);

} // namespace tarn
