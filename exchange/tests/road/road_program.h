#pragma once

#include <QtGlobal>

namespace tarn {
class TCryptoManager;
class TOrderSender;
} // namespace tarn

namespace tarn::test {

// What the program entry registers, once per process and in its order: the typed document kinds
// (the owner register's among them), the XML template writer,
// the document manager, the workflow over the workstation's parts (sending through the send
// run), the document widgets, the exchange services and widgets, the order pages.
void RegisterProgramServices();

// The program registry's folder transport, added once per process (the "CommFolders" exchange
// method makes it the active one), quiet and signing and encrypting with crypto while this
// object lives.
class TProgramFolderSender
{
public:
    explicit TProgramFolderSender(TCryptoManager &crypto);
    ~TProgramFolderSender();
    Q_DISABLE_COPY_MOVE(TProgramFolderSender)

    TOrderSender &Sender() const { return m_sender; }

private:
    TOrderSender &m_sender;
};

// What the main window's actions run with no editor open: the order's check, end of input, the
// check again, end of checking, signing. False when a step refused (the manager's last error
// says why).
bool FinishAndSignOrder(int docId);

} // namespace tarn::test
