#pragma once

#include <QString>

namespace tarn {

// The activation file through which the session bus starts the program for the automation
// service: "tarn.TARNTiver.service" in the user's bus services folder
// ($XDG_DATA_HOME/dbus-1/services, by default ~/.local/share/dbus-1/services).
QString AutomationServiceFilePath();

// Writes the activation file naming programPath (absolute) with the switch "-automation",
// folders created. Throws Exception naming the file when it cannot be written.
void WriteAutomationServiceFile(const QString &programPath);

// Removes the activation file; a missing one is fine. Throws Exception naming the file when it
// stays.
void RemoveAutomationServiceFile();

} // namespace tarn
