#include "doc_body_offer_pane.h"

#include "ui_doc_body_offer_pane.h"

#include <documents/manager/desktop_viewer.h>

#include <QFileInfo>

namespace tarn {

TDocBodyOfferPane::TDocBodyOfferPane(const QString &fileName, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TDocBodyOfferPane>())
    , m_fileName(fileName)
{
    ui->setupUi(this);
    ui->lbFileName->setText(QFileInfo(fileName).fileName());
    connect(ui->btnOpen, &QPushButton::clicked, this, &TDocBodyOfferPane::btnOpenClick);
}

TDocBodyOfferPane::~TDocBodyOfferPane() = default;

void TDocBodyOfferPane::btnOpenClick()
{
    HandToDesktopViewer(m_fileName, false);
}

} // namespace tarn
