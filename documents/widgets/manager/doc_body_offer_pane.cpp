/*
 * Shows a document's file name, without its folder, and passes a click on the open button to the
 * caller's callback.
 */
#include "doc_body_offer_pane.h"

#include "ui_doc_body_offer_pane.h"

#include <QFileInfo>

namespace tarn {

TDocBodyOfferPane::TDocBodyOfferPane(const QString &fileName, std::function<void()> handOver,
                                     QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TDocBodyOfferPane>())
    , m_handOver(std::move(handOver))
{
    ui->setupUi(this);
    ui->lbFileName->setText(QFileInfo(fileName).fileName());
    connect(ui->btnOpen, &QPushButton::clicked, this, &TDocBodyOfferPane::btnOpenClick);
}

// Defined here, where the generated form class is complete, because unique_ptr needs that to
// delete it.
TDocBodyOfferPane::~TDocBodyOfferPane() = default;

void TDocBodyOfferPane::btnOpenClick()
{
    if (m_handOver)
        m_handOver();
}

} // namespace tarn
