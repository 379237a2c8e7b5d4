#pragma once

#include <orders/base_order_view.h>

#include <QString>

#include <array>
#include <memory>

class QPushButton;

namespace Ui {
class TFileFilesFrame;
}

namespace tarn {

// The page "filefiles" of a plain file document: the document's file ("Файл с ЭД:") and the
// package it travelled in ("Пакет с ЭД:"), each saved with its signature through
// "Сохранить как ...". A missing one shows "<нет данных>" with its button disabled. Never
// writes to the database. GUI thread.
class TFileFilesFrame final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFileFilesFrame)

public:
    enum TEntry { feFile, fePacket };
    struct TFileEntry
    {
        qint64 FileId = -1;
        QString Name;
    };

    explicit TFileFilesFrame(QWidget *parent = nullptr);
    ~TFileFilesFrame() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;

    const TFileEntry &Entry(TEntry entry) const { return m_entries[size_t(entry)]; }
    // Writes the entry (with its signature) as target.
    void SaveEntryAs(TEntry entry, const QString &target) const;

private:
    void askSaveTarget(TEntry entry);

    std::unique_ptr<Ui::TFileFilesFrame> ui;
    std::array<TFileEntry, 2> m_entries;
};

} // namespace tarn
