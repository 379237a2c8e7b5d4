#pragma once

#include "order_receiver.h"

#include <exchange/webservice/package_list.h>

#include <memory>

namespace tarn {

class TWebService;

// Packages from the depository's web service: the lists of the days since the last import
// (at most two weeks back), less every package whose hash a stored package already has. Its
// client lives with the receiver; nothing is marked at the service.
class TWSReceiver final : public TOrderReceiver
{
public:
    TWSReceiver();
    ~TWSReceiver() override;

    bool Initialize() override;
    void ListMessages() override;
    int GetMessageCount() override { return m_packages.Count(); }
    int GetAttachmentCount(int) override { return 1; }
    QString GetAttachmentName(int index, int attachment) override;
    void SaveAttachment(int index, int attachment, const QString &fileName) override;
    void MarkMessageRead(int) override {}
    void CommitMarks() override {}
    void RollbackMarks() override {}
    void CloseMessages() override { m_packages = TPackageCollection(); }

    TWebService &WebService() const { return *m_ws; }

private:
    std::unique_ptr<TWebService> m_ws;
    TPackageCollection m_packages;
};

} // namespace tarn
