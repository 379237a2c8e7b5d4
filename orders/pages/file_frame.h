#pragma once

#include <orders/base_order_view.h>

#include <QString>

#include <array>
#include <memory>

class QFileDialog;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFileFrame;
}

namespace tarn {

// The page "files": the electronic document's file that was sent, the package that carried
// it, the depository's acceptance notice and the package it came in, each with a button that
// saves it as a file. The entries are read once per page. It has no body table: it is never
// modified, checks and saves nothing. Not for order templates. GUI thread.
class TFileFrame final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFileFrame)

public:
    // The four entries in the order of the page.
    enum TEntry { feFile, fePacket, feAnsFile, feAnsPacket };
    struct TFileEntry
    {
        qint64 FileId = -1; // -1: none
        QString Name;
    };

    explicit TFileFrame(QWidget *parent = nullptr);
    ~TFileFrame() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;

    // "Сохранить как ..." of any of the four buttons: asks for the target (the button's Tag
    // chooses the filter) and writes the entry's file there.
    void btnSaveAsFileClick(QPushButton *button);

    const TFileEntry &Entry(TEntry entry) const { return m_entries[size_t(entry)]; }
    bool Loaded() const { return m_loaded; }
    // The save dialog; Qt's own, asking before it replaces a file.
    QFileDialog *SD() const { return m_saveDialog; }

private:
    void readEntries(int docId);
    // The first row of the statement as an entry of file id and name; none when empty.
    static TFileEntry readEntry(const QString &sql, const QVariantMap &args);

    std::unique_ptr<Ui::TFileFrame> ui;
    std::array<TFileEntry, 4> m_entries;
    bool m_loaded = false;
    QFileDialog *m_saveDialog = nullptr; // child
};

} // namespace tarn
