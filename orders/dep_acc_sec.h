#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmDepAccSec;
}

namespace tarn {

class TDBCodeEdit;

// The chain of a person (depositor, client, branch or the depository), one of that person's
// depo accounts and one section of that account, as page layouts embed it. The page binds the
// three code edits to fields of its own body table; the frame keeps each lookup narrowed to the
// code chosen before it (the codes are bound into the lookups, never pasted) and sets the
// captions. Owned by the page; GUI thread.
class TfrmDepAccSec final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDepAccSec)

public:
    explicit TfrmDepAccSec(QWidget *parent = nullptr);
    ~TfrmDepAccSec() override;

    // The person lookup of mode 0 (depositors), 1 (clients and investors), 2 (branches and
    // entrustors) or 3 (the depository and the own depositor); another mode changes only the
    // captions of the three labels.
    void SetMode(int mode, const QString &deponentCaption, const QString &accountCaption,
                 const QString &sectionCaption);

    // Entering the account edit: the accounts of the chosen person.
    void ceAccountEnter();
    // Entering the section edit: the sections of the chosen person's chosen account.
    void ceSectionEnter();

    TDBCodeEdit *ceDeponent() const;
    TDBCodeEdit *ceAccount() const;
    TDBCodeEdit *ceSection() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmDepAccSec> ui;
};

} // namespace tarn
