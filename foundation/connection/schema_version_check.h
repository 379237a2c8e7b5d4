#pragma once

namespace tarn {

// The schema check at login: true when the database's schema version (system parameter
// SYS/SCHEMA_VERSION; missing or not a number counts as 1) is at least the one the program
// needs. An older database is refused with a logged warning that it needs updating. On the
// calling thread's data module; throws the database errors.
bool CheckSchemaVersion();

} // namespace tarn
