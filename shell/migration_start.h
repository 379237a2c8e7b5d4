#pragma once

#include <QString>

namespace tarn {

// The migration wizard's program file in the program folder.
QString MigrationWizardPath();

// Starts the migration wizard as a process of its own: the program file of the program folder
// alone, with no arguments and no shell between, so nothing of the settings or the
// environment can choose another program. False when the file is missing or did not start.
bool StartMigrationWizard();

} // namespace tarn
