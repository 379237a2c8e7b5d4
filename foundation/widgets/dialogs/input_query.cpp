/*
 * Asks for one line of text in a modal dialog. The constructor does the set-up that depends on its
 * arguments and the font; Execute then loads the caller's string, centres the window, runs it and
 * writes the string back only on acceptance. InputQueryEx joins the two steps, with a fresh dialog
 * for each question.
 */
#include "input_query.h"

#include "ui_input_query.h"

#include <foundation/widgets/ui_support/control_look.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Multiply, then divide, rounded to the nearest integer.
static int iqMulDiv(int value, int numerator, int denominator)
{
    // The double keeps the product from overflowing an int; halves round away from zero: 50 * 7 /
    // 4 = 87.5 gives 88.
    return int(std::lround(double(value) * numerator / denominator));
}

TfrmInputQuery::TfrmInputQuery(const QString &caption, const QString &prompt, QChar passwordChar,
                               bool highlight, int width, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmInputQuery>())
{
    ui->setupUi(this);
    setWindowTitle(caption);
    ui->lbPrompt->setText(prompt);
    // Only whether the character is null counts: the mask shown is the style's own.
    if (!passwordChar.isNull())
        ui->edValue->setEchoMode(QLineEdit::Password);
    if (highlight)
        SetControlColor(ui->edValue, RequiredColor());

    // Dialog units: the average width of the letters and the height of the font.
    const QFontMetrics metrics(font());
    // Integer division over the 52 letters: 370 pixels give 7.
    const int unitX =
        metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s) / 52;
    const int unitY = metrics.height();
    const int margin = iqMulDiv(8, unitX, 4);
    const int clientWidth = width > 0 ? width : iqMulDiv(180, unitX, 4);
    layout()->setContentsMargins(margin, iqMulDiv(8, unitY, 8), margin, iqMulDiv(8, unitY, 8));
    // The edit fills what the side margins leave: with unitX 7 a margin is 14, so a width of 300
    // leaves 272. The usual width does the same in units, 180 - 2 * 8 = 164.
    ui->edValue->setMinimumWidth(width > 0 ? clientWidth - 2 * margin : iqMulDiv(164, unitX, 4));
    const QSize buttonSize(iqMulDiv(50, unitX, 4), iqMulDiv(14, unitY, 8));
    ui->btOk->setMinimumSize(buttonSize);
    ui->btCancel->setMinimumSize(buttonSize);
    setMinimumWidth(clientWidth);

    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmInputQuery::~TfrmInputQuery() = default;

bool TfrmInputQuery::Execute(QString &value)
{
    ui->edValue->setText(value);
    ui->edValue->selectAll();
    // Sized before the move, which centres by the current rect().
    adjustSize();
    if (const QScreen *where = screen())
        move(where->availableGeometry().center() - rect().center());
    if (exec() != QDialog::Accepted)
        return false;
    value = ui->edValue->text();
    return true;
}

bool InputQueryEx(const QString &caption, const QString &prompt, QString &value, QChar passwordChar,
                  bool highlight, int width)
{
    TfrmInputQuery dialog(caption, prompt, passwordChar, highlight, width,
                          QApplication::activeWindow());
    return dialog.Execute(value);
}

} // namespace tarn
