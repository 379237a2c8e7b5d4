#pragma once

#include <QFrame>
#include <QString>

#include <memory>

class QToolButton;

namespace Ui {
class TfrmPgClientInfo;
}

namespace tarn {

class TFiltereddxDBGrid;
class TQVTADOClientDataSet;

// The clients of the sender ("S") or of the receiver ("R") of a registrar instruction in its
// first page version: rows of pg_client_info of a transit document version, each edited in
// TClientInfoF and written as soon as it is posted. New rows carry temporary numbers from 500,
// above every number the list holds; saving the list numbers the sender's clients 1, 2, ...
// and the receiver's 201, 202, ... in the order shown. A row the database refuses is dropped
// and the refusal said. Owned by its page; GUI thread.
class TfrmPgClientInfo final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPgClientInfo)

public:
    explicit TfrmPgClientInfo(QWidget *parent = nullptr);
    ~TfrmPgClientInfo() override;

    void Open(int tranzitDocId, bool readOnly, const QString &clientType);
    // Numbers the rows and writes them; a client type other than "S" and "R" throws Exception
    // and leaves the rows as they are.
    void UpdateEdit();
    bool IsModified() const;

    // The user's commands; nothing on a read-only list, edit and delete nothing without a row.
    void bt_AddClick();
    void bt_EditClick();
    void bt_DelClick();
    void AddRow();
    void EditRow();
    void DeleteRow();

    QToolButton *bt_Add() const;
    QToolButton *bt_Edit() const;
    QToolButton *bt_Del() const;
    TFiltereddxDBGrid *grid() const;
    TQVTADOClientDataSet &qrClientInfo() const { return *m_clients; }

    bool ReadOnly() const { return m_readOnly; }
    int TranzitDocId() const { return m_tranzitDocId; }
    const QString &ClientType() const { return m_clientType; }
    int NextClientId() const { return m_nextClientId; }

private:
    void showColumns();

    std::unique_ptr<Ui::TfrmPgClientInfo> ui;
    TQVTADOClientDataSet *m_clients; // child
    int m_tranzitDocId = 0;
    QString m_clientType;
    int m_nextClientId = 500;
    bool m_readOnly = false;
};

} // namespace tarn
