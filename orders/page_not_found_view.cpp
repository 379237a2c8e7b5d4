/*
 * Shows an error label in place of a page that cannot be made. SetMissingUID has to come before
 * Open, because Open copies the UID into the caption and the text.
 */
#include "page_not_found_view.h"

#include "ui_page_not_found_view.h"

#include <ui/checks/order_syntax_checker.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmPageNotFoundView::TfrmPageNotFoundView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmPageNotFoundView>())
{
    ui->setupUi(RzPanel1());
    // The design's font height is given in pixels.
    QFont font = ui->lbError->font();
    font.setPixelSize(27);
    ui->lbError->setFont(font);
}

TfrmPageNotFoundView::~TfrmPageNotFoundView() = default;

// The base class's Open is not called and the document's number is not used.
void TfrmPageNotFoundView::Open(int)
{
    SetCaption(m_missingUid);
    ui->lbError->setText(u"Программная ошибка: закладка «"_s + m_missingUid + u"» недоступна"_s);
}

void TfrmPageNotFoundView::Save() {}

quint8 TfrmPageNotFoundView::SyntaxCheck(int)
{
    return 0;
}

bool TfrmPageNotFoundView::IsModified() const
{
    return false;
}

} // namespace tarn
