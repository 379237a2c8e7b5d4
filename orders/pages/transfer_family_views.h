#pragma once

#include "order10_base_view.h"

namespace tarn {

// Order 11 ("11_1"): from the own inter-depository account (type "L") on behalf of an
// investor to a sub-depository for a beneficiary. Opens with the own code, the first own "L"
// account and zero sections; a receiving sub-depository found in its lookup fills an empty
// receiving account with its "L" account. GUI thread.
class TfrmOrder11View final : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder11View)

public:
    explicit TfrmOrder11View(QWidget *parent = nullptr);
    ~TfrmOrder11View() override;

    void Activate() override;
};

// Order 16 ("16_1") and, with the sides swapped, order 161: a transfer between an entrustor
// and a depositor with the account of the depositor's client. A depositor found in its lookup
// fills an empty account of its side with its "L" account. GUI thread.
class TfrmOrder16View : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder16View)

public:
    explicit TfrmOrder16View(QWidget *parent = nullptr);
    ~TfrmOrder16View() override;

    void Activate() override;

protected:
    // What tells 16 and 161 apart.
    struct TSides
    {
        const char16_t *SendingPersons;   // the sending depositor's view
        const char16_t *ReceivingPersons; // the receiving depositor's view
        const char16_t *InitiatorField;   // the depositor that defaults to the initiator
        bool ClientLookup;                // the client account looks clients up
    };
    TfrmOrder16View(QWidget *parent, const TSides &sides);

private:
    QString m_initiatorField;
};

class TfrmOrder161View final : public TfrmOrder16View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder161View)

public:
    explicit TfrmOrder161View(QWidget *parent = nullptr);
    ~TfrmOrder161View() override;
};

// Order 20 ("20_1") and its variants 201 and 202: a transfer between sections of one account.
// Only the sending side is entered; Save makes the receiving account and depositor the
// sending ones. The receiving section looks up the sections of the sending depositor's
// account. GUI thread.
class TfrmOrder20View : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder20View)

public:
    explicit TfrmOrder20View(QWidget *parent = nullptr);
    ~TfrmOrder20View() override;

    void Activate() override;
    void Save() override;

protected:
    // withCaptions: Activate names the kind of depositor in the lookup's dialog caption.
    TfrmOrder20View(QWidget *parent, bool withCaptions);

private:
    bool m_withCaptions = true;
};

class TfrmOrder201View final : public TfrmOrder20View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder201View)

public:
    explicit TfrmOrder201View(QWidget *parent = nullptr);
    ~TfrmOrder201View() override;
};

class TfrmOrder202View final : public TfrmOrder20View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder202View)

public:
    explicit TfrmOrder202View(QWidget *parent = nullptr);
    ~TfrmOrder202View() override;
};

// Order 85 ("85_1"): the sending side, the basis and the securities only. GUI thread.
class TfrmOrder85View final : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder85View)

public:
    explicit TfrmOrder85View(QWidget *parent = nullptr);
    ~TfrmOrder85View() override;
};

} // namespace tarn
