#pragma once

#include <ui/forms/directory_item_base.h>

#include <QString>

#include <memory>

class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class TClientInfoF;
}

namespace tarn {

class TDBCodeEdit;

// The editor of one client of a registrar instruction's sender or receiver: the client's code
// from the depositor's clients, the agreement number and the depo account. Made by the client
// list; GUI thread.
class TClientInfoF final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TClientInfoF)

public:
    explicit TClientInfoF(QWidget *parent = nullptr);
    ~TClientInfoF() override;

    TDBCodeEdit *ceClientCode() const;
    QPlainTextEdit *Memo1() const;
    QLineEdit *edAgrNum() const;
    QLineEdit *edAccount() const;

    // The full name of the client the code box found last.
    const QString &FoundClientName() const { return m_foundClientName; }
    bool ClientFound() const;

private:
    void ceClientCodeCodeChange();

    std::unique_ptr<Ui::TClientInfoF> ui;
    QString m_foundClientName;
};

} // namespace tarn
