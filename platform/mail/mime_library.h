#pragma once

namespace tarn {

// Initialises GMime once per process (any thread, any number of calls); every user of GMime
// calls it before its first GMime call. GMime is never shut down: it lives until the process
// ends.
void EnsureMimeLibrary();

} // namespace tarn
