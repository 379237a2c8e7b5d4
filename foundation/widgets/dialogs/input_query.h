#pragma once

#include <QChar>
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TfrmInputQuery;
}

namespace tarn {

// The small dialog that asks for one line of text: a caption, a word-wrapped prompt, the edit
// and OK / Cancel. Sized in dialog units of its font (a quarter of the letters' average width,
// an eighth of the font's height) and shown centred on the screen. Owned by its caller, lives
// for one question; GUI thread only.
class TfrmInputQuery final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmInputQuery)

public:
    // passwordChar: when not null, the edit hides what is typed. highlight paints the edit as a
    // required field. width: the dialog's client width in pixels; 0 for the usual width.
    TfrmInputQuery(const QString &caption, const QString &prompt, QChar passwordChar,
                   bool highlight, int width, QWidget *parent = nullptr);
    ~TfrmInputQuery() override;

    // Shows the dialog modally with value (all selected). OK: true, and value takes the entered
    // text; Cancel: false, value left as it was.
    bool Execute(QString &value);

private:
    std::unique_ptr<Ui::TfrmInputQuery> ui;
};

// Asks for a text with TfrmInputQuery over the active window.
bool InputQueryEx(const QString &caption, const QString &prompt, QString &value,
                  QChar passwordChar = {}, bool highlight = false, int width = 0);

} // namespace tarn
