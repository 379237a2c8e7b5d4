#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmEditSecLine;
}

namespace tarn {

class TDataSet;
class TFieldBinder;

// The dialog of one securities line: the security code with its name, the depo account, the
// pledge values, the quantity, the section or the certificate, as the list's mode shows them,
// bound to the list's current row. OK checks what the shown panels require and keeps the
// dialog open until the line is valid; the quantity is stored as its exact decimal text with
// "." (typed with "." or ","). The list posts or cancels the row afterwards. Owned by the list
// for one showing; GUI thread.
class TfrmEditSecLine final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmEditSecLine)

public:
    explicit TfrmEditSecLine(QWidget *parent = nullptr);
    ~TfrmEditSecLine() override;

    // Binds the dialog to the table's current row and shows the panels of the list's mode
    // (see TfrmSecList); table not owned.
    void Setup(TDataSet &table, int mode, int quantitySign);

    // OK: the checks of the shown panels, then closes with Accepted.
    void BitBtn1Click();

    QLineEdit *Edit(const QString &objectName) const;

private:
    // A change of a pledge edit that its rule refuses is undone with the warning.
    void discountChanged(QLineEdit *edit);
    void maxCostChanged();
    void undoChange(QLineEdit *edit, const QString &warning);
    // Warns and puts the focus on control; the dialog stays open.
    void refuse(const QString &warning, QWidget *control);

    std::unique_ptr<Ui::TfrmEditSecLine> ui;
    TFieldBinder *dsSecLine = nullptr; // child
    TDataSet *m_table = nullptr;       // not owned
    int m_quantitySign = 0;
    // The last accepted text of each pledge edit, which an undone change brings back.
    QHash<const QLineEdit *, QString> m_accepted;
};

// The exact decimal text with "." of a quantity typed with "." or "," before its decimals;
// empty when the text is no such number. Never read through a floating-point number.
QString SecQuantityText(const QString &typed);

} // namespace tarn
