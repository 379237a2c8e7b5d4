#pragma once

#include <documents/codes/doc_codes.h>

#include <QColor>
#include <QList>

class QAction;
class QMenu;

namespace tarn {

// The main window's actions a document list shows in its pop-up menu or follows. Any of them
// may be null (a window without it); none is owned.
struct TMainViewActions
{
    QList<QAction *> Documents; // the document actions of the pop-up's "Документы"
    QMenu *NewDocument = nullptr;   // ppm_New, copied into the pop-up's "Создать"
    QAction *CreateDoc = nullptr;   // acCreateDoc
    QAction *OpenDoc = nullptr;     // "Открыть"
    QAction *PrintPreview = nullptr; // "Предварительный просмотр"
    QAction *FilterWindow = nullptr; // "Окно фильтра", checkable
    QAction *PreviewPane = nullptr;  // "Область просмотра", checkable
};

// What a document list needs of the main window that holds it. The main window implements it
// and outlives its lists; a list without a host (tests, benchmarks) does without. GUI thread.
class IMainViewHost
{
public:
    virtual ~IMainViewHost() = default;

    // StatusColors[status].
    virtual QColor StatusColor(TDocStatus status) const = 0;
    // Reloads StatusColors from the user's property; refreshes every document list.
    virtual void LoadStatusColors() = 0;
    virtual void UpdateActionAvailability(int docId, bool useSelection) = 0;
    // Status panel 3.
    virtual void ShowDocCount(const QString &text) = 0;
    // Whether the main window has an active MDI child.
    virtual bool HasActiveMdiChild() const = 0;
    virtual TMainViewActions Actions() const = 0;
};

} // namespace tarn
