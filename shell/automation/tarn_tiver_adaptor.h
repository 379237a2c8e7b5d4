#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>

namespace tarn {

class TAutomationServer;

// The bus interface "tarn.ITARNTiver" of the automation service, methods in the order of their
// dispatch numbers 1 to 5. Each hands its call to the server, which answers it later; the
// return values only tell the bus the output arguments. Child of the server; GUI thread.
class TTARNTiverAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "tarn.ITARNTiver")
    Q_DISABLE_COPY_MOVE(TTARNTiverAdaptor)

public:
    explicit TTARNTiverAdaptor(TAutomationServer *server);

public Q_SLOTS:
    void ShowDoc(int DocID, const QDBusMessage &message);
    int ImportDoc(const QString &FileName, const QDBusMessage &message);
    void ImportAndShowDoc(const QString &FileName, bool MoveOrderToDeleted,
                          const QDBusMessage &message);
    void ShowOrderPrintForm(int DocID, const QDBusMessage &message);
    void ImportAndShowOrderPrintForm(const QString &FileName, bool MoveOrderToDeleted,
                                     const QDBusMessage &message);

private:
    TAutomationServer *m_server; // not owned: the parent
};

} // namespace tarn
