#pragma once

#include "member_lists.h"

#include <QWidget>

#include <memory>

class QListWidget;

namespace Ui {
class TMemberListsFrame;
}

namespace tarn {

// The two lists of a membership editor with the buttons between them: the members on the left,
// the others on the right. "<" or a double click on the right moves the selected entry to the
// left, ">" or a double click on the left moves it back; each button is enabled only while its
// source list has a selection. Entries carry their id. Owned by its parent; GUI thread.
class TMemberListsFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMemberListsFrame)

public:
    explicit TMemberListsFrame(QWidget *parent = nullptr);
    ~TMemberListsFrame() override;

    // The titles over the members and over the others.
    void SetCaptions(const QString &members, const QString &others);
    void SetLists(const TMemberLists &lists);
    // The entries now on the left, in their order.
    TIdTexts Members() const;

Q_SIGNALS:
    // An entry changed sides.
    void Moved();

private:
    void btnIncludeClick();
    void btnExcludeClick();
    void moveSelected(QListWidget &from, QListWidget &to);
    void updateButtons();

    std::unique_ptr<Ui::TMemberListsFrame> ui;
};

} // namespace tarn
