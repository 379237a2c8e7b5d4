#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;

namespace Ui {
class TTrztDBCodeEditFrame;
}

namespace tarn {

class TDBCodeEdit;
class TFieldBinder;

// A labelled directory code bound to a field of a page's row, its name shown beside it: the
// common layout of the agreement pages' lookups. The page binds it to its field and may relabel
// it. Owned by its page; GUI thread.
class TTrztDBCodeEditFrame : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrztDBCodeEditFrame)

public:
    ~TTrztDBCodeEditFrame() override;

    // The code edit shows and writes fieldName of the binder's dataset.
    void Bind(TFieldBinder &binder, const QString &fieldName);
    void SetCaption(const QString &caption);
    // Read-only codes are painted as locked.
    void SetReadOnly(bool readOnly);

    QLabel *Label() const;
    TDBCodeEdit *CodeEdit() const;
    QLineEdit *NameEdit() const;

protected:
    explicit TTrztDBCodeEditFrame(QWidget *parent);

private:
    std::unique_ptr<Ui::TTrztDBCodeEditFrame> ui;
};

// The depository code of a security (securities: security_c, short_name), at most 12
// characters, labelled "3.1 Депозитарный код ценных бумаг".
class TFrame_SecurDBCodeEditF final : public TTrztDBCodeEditFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrame_SecurDBCodeEditF)

public:
    explicit TFrame_SecurDBCodeEditF(QWidget *parent = nullptr);
    ~TFrame_SecurDBCodeEditF() override;
};

// A currency code (currencies: currency_code, name), at most 3 characters, labelled
// "Код валюты".
class TFrame_CurrencyDBCodeEditF final : public TTrztDBCodeEditFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrame_CurrencyDBCodeEditF)

public:
    explicit TFrame_CurrencyDBCodeEditF(QWidget *parent = nullptr);
    ~TFrame_CurrencyDBCodeEditF() override;
};

} // namespace tarn
